/*
 * Drives the terminal's periodic work: four QTimers, wired in the constructor and started by
 * start(), call the tick methods. Each tick checks the sign-in and busy flags of appState(), then
 * runs whatever hook backgroundHooks() holds. A hook that is unset makes its tick do nothing, so
 * the timers may start before the subsystems install their hooks.
 */
#include "backgroundwork.h"

#include "appstate.h"

#include <algorithm>

namespace zelu {

BackgroundHooks &backgroundHooks()
{
    static BackgroundHooks hooks;
    return hooks;
}

BackgroundTimers::BackgroundTimers(QObject *parent) : QObject(parent)
{
    connect(&m_master, &QTimer::timeout, this, [this] { masterSyncTick(); });
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { displayHeartbeatTick(); });
    connect(&m_print, &QTimer::timeout, this, [this] { printQueueTick(); });
    connect(&m_online, &QTimer::timeout, this, [this] { onlineOrderTick(); });
}

void BackgroundTimers::start(const Intervals &intervals)
{
    m_master.start(intervals.masterSyncMs);
    m_heartbeat.start(intervals.heartbeatMs);
    m_print.start(intervals.printQueueMs);
    m_online.start(intervals.onlineOrderMs);
}

void BackgroundTimers::masterSyncTick()
{
    AppState &s = appState();
    if (!s.loginSuccess || s.syncProcessRunning)
        return;
    // Backoff: with syncInterval 1 the pull runs on the 2nd counted tick and the interval becomes
    // 2. It then runs on the 3rd tick, then the 5th and 9th, and once capped at 10, on every 11th
    // tick.
    ++m_syncCounter;
    if (m_syncCounter > s.syncInterval) {
        if (backgroundHooks().startMasterDataPull)
            backgroundHooks().startMasterDataPull();
        s.syncInterval = std::min(s.syncInterval * 2, 10);
        m_syncCounter = 0;
    }
}

void BackgroundTimers::displayHeartbeatTick()
{
    if (appState().loginSuccess && backgroundHooks().displayHeartbeat)
        backgroundHooks().displayHeartbeat();
}

void BackgroundTimers::printQueueTick()
{
    if (m_printState.busy || !appState().loginSuccess || appState().shopId.isEmpty())
        return;
    // The state goes by reference, so the hook can raise busy, and the check above skips ticks
    // until the hook clears it.
    if (backgroundHooks().printQueueTick)
        backgroundHooks().printQueueTick(m_printState);
}

void BackgroundTimers::onlineOrderTick()
{
    const AppState &s = appState();
    if (!s.loginSuccess || s.shopId.isEmpty() || s.orderOnlineRunning)
        return;
    if (backgroundHooks().checkOrderOnline)
        backgroundHooks().checkOrderOnline();
}

} // namespace zelu
