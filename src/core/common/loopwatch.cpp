#include "loopwatch.h"

#include "log.h"

#include <time.h>

namespace zelu
{

namespace
{

constexpr int kBeatMs = 1;
// A turn longer than this is logged on its own, with when it ended.
constexpr qint64 kLongTurnMs = 50;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

LoopWatch *&instance()
{
    static LoopWatch *watch = nullptr;
    return watch;
}

} // namespace

LoopWatch::LoopWatch()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kBeatMs);
    connect(&m_timer, &QTimer::timeout, this, &LoopWatch::beat);
    m_cpuAtBeat = threadCpuMs();
    m_sinceBeat.start();
    m_sinceStart.start();
    m_timer.start();
}

LoopWatch *LoopWatch::startIfAsked()
{
    if (!instance() && !qEnvironmentVariableIsEmpty("ZELUPOS_LOOP_WATCH"))
        instance() = new LoopWatch; // lives as long as the process
    return instance();
}

LoopWatch *LoopWatch::running()
{
    return instance();
}

void LoopWatch::beat()
{
    const qint64 held = m_sinceBeat.restart() - kBeatMs;
    const double now = threadCpuMs();
    const double cpu = now - m_cpuAtBeat;
    m_cpuAtBeat = now;
    m_longestMs = std::max(m_longestMs, held);
    m_longestCpuMs = std::max(m_longestCpuMs, cpu);
    if (held > kLongTurnMs)
        qCInfo(lcStartup).noquote() << "event loop held" << held << "ms," << QString::number(cpu, 'f', 1)
                                    << "ms of processor time, until" << m_sinceStart.elapsed()
                                    << "ms after the start";
}

void LoopWatch::report(const char *moment)
{
    // Once the turn under way (the one that reports) has ended, so that it counts too.
    QTimer::singleShot(0, this, [this, moment] {
        beat();
        qCInfo(lcStartup).noquote() << "longest turn of the event loop until" << moment << m_longestMs
                                    << "ms," << QString::number(m_longestCpuMs, 'f', 1)
                                    << "ms of processor time";
    });
}

} // namespace zelu
