#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace zelu
{

// Measures how long the event loop was held: a precise timer beats every millisecond, and the
// longest gap between two beats (less the beat's own interval) is the longest any turn kept the
// screen from answering, together with the processor time this thread spent in that gap. It runs
// only when ZELUPOS_LOOP_WATCH is set, for measurements of the start; the figures go to the log.
class LoopWatch : public QObject
{
public:
    // The process's watch, started when the environment asks for one; null otherwise.
    static LoopWatch *startIfAsked();
    static LoopWatch *running();

    // Logs the longest turn until the end of the present one, naming the moment (a text that
    // lives as long as the program).
    void report(const char *moment);

    qint64 longestMs() const { return m_longestMs; }
    double longestCpuMs() const { return m_longestCpuMs; }

private:
    LoopWatch();
    void beat();

    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
    QElapsedTimer m_sinceStart;
    double m_cpuAtBeat = 0;
    qint64 m_longestMs = 0;
    double m_longestCpuMs = 0;
};

} // namespace zelu
