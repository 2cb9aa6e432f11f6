#pragma once

#include "authblocs.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace zelu::session
{

// Terminal enrolment by PIN: the PIN is registered as a waiting row of the online-ordering
// service's PIN list and polled every second once the re-registration countdown has run out. On
// approval the terminal stores the credentials of the row, fetches the cloud user, selects the
// shop, loads its profile and announces completed().
class Enrolment : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int tickMs = 1000;
        int countdownStart = 15;
    };

    explicit Enrolment(AuthenticationBloc *auth, QObject *parent = nullptr);
    Enrolment(AuthenticationBloc *auth, Timing timing, QObject *parent = nullptr);

    // Makes or checks the PIN and starts both timers.
    void open();

    QString pin() const;
    int countdown() const { return m_countdown; }
    bool countdownRunning() const { return m_countdownTimer.isActive(); }
    int ticks() const { return m_ticks; }
    bool busy() const { return m_busy; }

    // Re-registration. begin stops both timers. confirm refuses while bills or shifts wait to be
    // uploaded (the error tells how many), since it deletes every local record; otherwise it
    // empties the store, makes and registers a new PIN and polls again without the countdown.
    void beginReRegistration();
    void cancelReRegistration();
    VoidResult confirmReRegistration();
    // Bills and shift rows of the local store that the back office has not received yet.
    static int unsentRecordCount();

    // One poll; public so a test can run it without waiting for the timer.
    void recheck();

Q_SIGNALS:
    void changed();
    // Enrolment done: the network address page opens, which starts the local server.
    void completed();
    // A short message for the cashier ("Failed Not Selected Shop").
    void snack(const QString &text);

private:
    void initPinCode(std::function<void()> then = {});
    void checkPinCode();
    void onTick();
    void complete(const Json &row);
    void endPoll() { m_busy = false; }

    AuthenticationBloc *m_auth;
    Timing m_timing;
    int m_countdown;
    int m_ticks = 0;
    bool m_busy = false;
    QTimer m_countdownTimer;
    QTimer m_findTerminalTimer;
};

} // namespace zelu::session
