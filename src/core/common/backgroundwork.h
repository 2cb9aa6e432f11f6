#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zelu {

// What the print-queue timer owns: a busy flag and the printers whose queue is being drained.
struct PrintQueueTimerState {
    bool busy = false;
    QStringList printerNames;
};

// The bodies of the periodic work. Each subsystem installs its own when it is built; until then
// a tick finds nothing installed and does nothing.
struct BackgroundHooks {
    std::function<void()> startMasterDataPull;                 // cloud synchronisation
    std::function<void()> displayHeartbeat;                    // customer displays
    std::function<void(PrintQueueTimerState &)> printQueueTick; // printing
    std::function<void()> checkOrderOnline;                    // online table orders
};

BackgroundHooks &backgroundHooks();

// The four timers that start-up creates and that run for the life of the process.
class BackgroundTimers : public QObject
{
    Q_OBJECT
public:
    struct Intervals {
        int masterSyncMs = 10000;
        int heartbeatMs = 1000;
        int printQueueMs = 1000;
        int onlineOrderMs = 5000;
    };

    explicit BackgroundTimers(QObject *parent = nullptr);
    void start(const Intervals &intervals);
    void start() { start(Intervals{}); }

    // One tick of each, callable directly by tests.
    void masterSyncTick();
    void displayHeartbeatTick();
    void printQueueTick();
    void onlineOrderTick();

    int masterSyncCounter() const { return m_syncCounter; }
    const PrintQueueTimerState &printQueueState() const { return m_printState; }

private:
    QTimer m_master, m_heartbeat, m_print, m_online;
    int m_syncCounter = 0;
    PrintQueueTimerState m_printState;
};

} // namespace zelu
