#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QScreen;
class QWidget;

namespace zelu::app
{

// Keeps the customer display (the page of the route "internal_customer_display") full screen on
// a second monitor: opened at start when one is attached, moved when screens change, closed when
// the last monitor besides the terminal's own goes. The messages the terminal passes to the
// second-display service reach the page while it is open.
class SecondMonitor : public QObject
{
    Q_OBJECT
public:
    explicit SecondMonitor(QObject *parent = nullptr);
    ~SecondMonitor() override;

    // The screen the display belongs on: the first one that is not the primary screen, null
    // when there is none.
    static QScreen *chooseScreen(const QList<QScreen *> &screens, const QScreen *primary);

    // Opens the display if a second screen is attached and follows screens added and removed.
    void start();
    // Opens, moves or closes the display for these screens.
    void follow(const QList<QScreen *> &screens, const QScreen *primary);

    QWidget *display() const { return m_display; }

private:
    QPointer<QWidget> m_display;
};

} // namespace zelu::app
