/*
 * Runs the last callback handed to run() once the single-shot timer expires; each run() restarts
 * the timer.
 */
#include "debounce.h"

namespace zelu
{

Debounce::Debounce(QObject *parent, int delayMs) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Cleared before the call, so a callback that calls run() again keeps its new pending
        // callback.
        auto callback = std::move(m_pending);
        m_pending = nullptr;
        if (callback)
            callback();
    });
}

void Debounce::run(std::function<void()> callback)
{
    m_pending = std::move(callback);
    m_timer.start();
}

} // namespace zelu
