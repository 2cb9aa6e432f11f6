#pragma once

#include "common/servicelocator.h"

#include <QMainWindow>
#include <QStringList>

class QStackedWidget;

namespace zelu::app {

// The root view: the application window, navigation by route name and the application-wide
// state holders, each made when a screen first asks for it.
class RootWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RootWindow(QWidget *parent = nullptr);

    void pushNamed(const QString &name);
    // Opens a route after removing every earlier page, so "back" cannot return past it.
    void pushNamedAndRemoveAll(const QString &name);
    void pop();

    QWidget *currentPage() const;
    QStringList routeStack() const { return m_names; }
    ServiceLocator &stateHolders() { return m_stateHolders; }

private:
    QStackedWidget *m_stack;
    QStringList m_names;
    ServiceLocator m_stateHolders;
};

} // namespace zelu::app
