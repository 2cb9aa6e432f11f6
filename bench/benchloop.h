#pragma once

// Waiting on the event loop, for benchmarks that drive child processes or the terminal's own
// timers.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace zelu::bench
{

// Runs the event loop until `done` holds or the time is up; false on time-out.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so that the wait below comes back to look at the clock
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace zelu::bench
