#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace zelu
{

// Runs only the last of a burst of calls, once the calls have paused: search fields hand every
// keystroke to run() and the search starts when typing stops.
class Debounce : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 500;

    explicit Debounce(QObject *parent = nullptr, int delayMs = defaultDelayMs);

    // Drops the callback still pending, if any, and runs this one after the delay.
    void run(std::function<void()> callback);
    bool isPending() const { return m_timer.isActive(); }
    int delayMs() const { return m_timer.interval(); }

private:
    QTimer m_timer;
    std::function<void()> m_pending;
};

} // namespace zelu
