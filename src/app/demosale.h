#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace zelu::app
{

class RootWindow;

// The unattended demo sale (scripts/run --demo-sale, environment ZELUPOS_DEMO_SALE): the terminal
// goes through its own screens as a cashier would, from enrolment or the address page: signs in
// as the sample cashier, opens a shift, scans one item, takes the exact amount in cash, and quits
// once the receipt has left the print queue. The local server listens on the loopback address
// only. The exit code is 0 when the receipt was sent, 1 when a step did not happen in time (the
// step is named on the console).
class DemoSale : public QObject
{
    Q_OBJECT
public:
    explicit DemoSale(RootWindow &window, QObject *parent = nullptr);

    // The environment asks for a demo sale.
    static bool requested();
    // Sets the terminal up for it (before the first page) and starts watching the screens.
    void start();

private:
    enum class Step { signIn, openShift, shiftOpened, openSale, scan, pay, paid, printed };

    void tick();
    void advance(Step next, const char *what);
    void fail(const QString &why);

    RootWindow &m_window;
    QTimer m_poll;
    QElapsedTimer m_stepClock;
    Step m_step = Step::signIn;
    bool m_acted = false; // the step's action was taken; it waits for its outcome
};

} // namespace zelu::app
