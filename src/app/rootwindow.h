#pragma once

#include "common/servicelocator.h"
#include "ui/signin/navigator.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

class QStackedWidget;

namespace zelu::app {

// The root view: the application window, navigation by route name and the application-wide
// state holders, each made when a screen first asks for it.
class RootWindow : public QMainWindow, public ui::Navigator
{
    Q_OBJECT
public:
    explicit RootWindow(QWidget *parent = nullptr);
    ~RootWindow() override;

    void pushNamed(const QString &name);
    // Opens a route after removing every earlier page, so "back" cannot return past it.
    void pushNamedAndRemoveAll(const QString &name);
    void pop() override;

    // Navigation of the screens that are opened directly, not by route name.
    void replaceAllWithRoute(const QString &route) override { pushNamedAndRemoveAll(route); }
    void replaceAll(QWidget *page) override;
    void push(QWidget *page) override;

    QWidget *currentPage() const;
    QStringList routeStack() const { return m_names; }
    ServiceLocator &stateHolders() override { return m_stateHolders; }

private:
    void clear();
    void showPage(QWidget *page, const QString &name);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QStackedWidget *m_stack;
    QStringList m_names;
    ServiceLocator m_stateHolders;
    // From the window's making to the main menu's first paint, logged once: how long a start
    // takes at this shop, waits of the sign-in road included.
    QElapsedTimer m_sinceStart;
    bool m_menuTimed = false;
};

} // namespace zelu::app
