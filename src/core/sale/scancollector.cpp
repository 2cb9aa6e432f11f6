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

void ScanCollector::dropIfStale()
{
    const std::int64_t now = m_clock();
    if (m_lastKeyMs && now - *m_lastKeyMs > m_gapMs)
        m_buffer.clear();
    m_lastKeyMs = now;
}

bool ScanCollector::addCharacter(const QString &character)
{
    dropIfStale();
    const bool first = m_buffer.isEmpty();
    m_buffer += character;
    return first;
}

QString ScanCollector::enter()
{
    dropIfStale();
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
