#include "scancollector.h"

#include <QElapsedTimer>

namespace zelu
{

ScanCollector::ScanCollector(Clock clock, int gapMs) : m_clock(std::move(clock)), m_gapMs(gapMs)
{
    if (!m_clock) {
        m_clock = [] {
            static QElapsedTimer timer;
            if (!timer.isValid())
                timer.start();
            return timer.elapsed();
        };
    }
}

void ScanCollector::dropIfStale(std::uint64_t stampMs)
{
    const bool stamped = stampMs != 0;
    const std::int64_t arrival = m_clock();
    const std::int64_t now = stamped ? std::int64_t(stampMs) : arrival;
    if (m_lastKeyMs) {
        // Moments of two sources cannot be compared, and a stamp that went back (the system's
        // counter wrapped, or the window system's stamps are not steady) measures nothing: the
        // gap is then the one between the two keys' arrivals, so a scanner's burst is still
        // told by its pace rather than each of its keys starting afresh.
        const bool comparable = stamped && m_lastStamped && now >= *m_lastKeyMs;
        const std::int64_t gap = comparable ? now - *m_lastKeyMs : arrival - m_lastArrivalMs;
        if (gap < 0 || gap > m_gapMs)
            m_buffer.clear();
    }
    m_lastKeyMs = now;
    m_lastStamped = stamped;
    m_lastArrivalMs = arrival;
}

bool ScanCollector::addCharacter(const QString &character, std::uint64_t stampMs)
{
    dropIfStale(stampMs);
    const bool first = m_buffer.isEmpty();
    m_buffer += character;
    return first;
}

QString ScanCollector::enter(std::uint64_t stampMs)
{
    dropIfStale(stampMs);
    QString text = m_buffer;
    m_buffer.clear();
    m_lastKeyMs.reset();
    return text;
}

void ScanCollector::reset()
{
    m_buffer.clear();
    m_lastKeyMs.reset();
}

} // namespace zelu
