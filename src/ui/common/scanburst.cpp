/*
 * Tells a scanner's burst from a person's typing, for keypads and for text fields. ScanBurst feeds
 * each printable key with its timestamp to a ScanCollector whose clock is the test clock when one
 * is set, or else a shared steady timer, and sorts the key into typed, scanFound or inScan.
 * keepOut applies that verdict to a pad's held text, and ScanRefusal applies it to a QLineEdit
 * through an event filter. Both put back the text noted when the burst began and swallow the rest
 * of the scan.
 */
#include "scanburst.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

namespace zelu::ui
{

ScanCollector::Clock &keypadClock()
{
    // A function-local static, so every keypad shares one clock, and it stays empty until a test
    // sets it.
    static ScanCollector::Clock clock;
    return clock;
}

ScanBurst::ScanBurst()
    : m_collector(
          []() -> std::int64_t {
              if (keypadClock())
                  return keypadClock()();
              // Started on first use and shared by every ScanBurst, so all of them read the same
              // steady time.
              static QElapsedTimer steady;
              if (!steady.isValid())
                  steady.start();
              return steady.elapsed();
          },
          ScanCollector::scannerPaceMs)
{
}

bool ScanBurst::keepOut(QKeyEvent *event, QString &held, const std::function<void()> &refused)
{
    switch (key(event, held)) {
    case Key::scanFound:
        event->accept();
        held = m_before;
        // Called without a check, unlike ScanRefusal's callback, so a pad using keepOut must pass
        // a callable.
        refused();
        return true;
    case Key::inScan:
        event->accept();
        return true;
    case Key::typed:
        break;
    }
    return false;
}

ScanBurst::Key ScanBurst::key(const QKeyEvent *event, const QString &shown)
{
    // Cleared on every key, so began() speaks only of the latest key.
    m_began = false;
    const std::uint64_t stamp = event->timestamp();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The Enter a scanner sends after its code, at its pace, ends the scan; any other
        // Enter is the pad's.
        const bool endsScan = m_scanning && !m_collector.enter(stamp).isEmpty();
        // Any Enter ends the scanning state, whether it belonged to the scan or to the pad.
        m_scanning = false;
        return endsScan ? Key::inScan : Key::typed;
    }
    const QString text = event->text();
    // A number-block key, or anything that is not one printable character, breaks any burst and
    // stays the pad's.
    if ((event->modifiers() & Qt::KeypadModifier) || text.size() != 1 || !text.at(0).isPrint()) {
        m_collector.reset();
        m_scanning = false;
        return Key::typed;
    }
    if (m_collector.addCharacter(text, stamp)) {
        m_scanning = false;
        m_began = true;
        // The text from before this key is what a scan found later in this burst puts back.
        m_before = shown;
        return Key::typed;
    }
    if (m_scanning)
        return Key::inScan;
    // With minScanLength at 2, the second character arriving at a scanner's pace is the first that
    // can mark the burst as a scan.
    if (m_collector.collected().size() < minScanLength)
        return Key::typed;
    m_scanning = true;
    return Key::scanFound;
}

ScanRefusal::ScanRefusal(QLineEdit *field, std::function<void()> refused)
    : QObject(field), m_field(field), m_refused(std::move(refused))
{
    // ScanRefusal is a child of the field, so it is destroyed along with the field it filters.
    field->installEventFilter(this);
}

bool ScanRefusal::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the watched field are examined; every other event passes through
    // untouched.
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    switch (m_burst.key(static_cast<QKeyEvent *>(event), m_field->text())) {
    case ScanBurst::Key::scanFound:
        m_field->setText(m_burst.before());
        if (m_refused)
            m_refused();
        return true;
    case ScanBurst::Key::inScan:
        return true;
    case ScanBurst::Key::typed:
        break;
    }
    return false;
}

} // namespace zelu::ui
