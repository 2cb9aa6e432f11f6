#include "scanburst.h"

#include <QKeyEvent>

namespace zelu::ui
{

ScanCollector::Clock &keypadClock()
{
    static ScanCollector::Clock clock;
    return clock;
}

ScanBurst::ScanBurst() : m_collector(keypadClock()) {}

bool ScanBurst::key(const QKeyEvent *event, const QString &shown)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return false;
    const QString text = event->text();
    if ((event->modifiers() & Qt::KeypadModifier) || text.size() != 1 || !text.at(0).isPrint()) {
        m_collector.reset();
        return false;
    }
    if (!m_collector.addCharacter(text))
        return false;
    m_before = shown; // the first key after a pause starts a burst
    return true;
}

std::optional<QString> ScanBurst::enter()
{
    const QString burst = m_collector.enter();
    if (burst.size() < minScanLength)
        return std::nullopt;
    return m_before;
}

} // namespace zelu::ui
