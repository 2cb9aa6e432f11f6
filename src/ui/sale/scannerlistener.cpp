#include "scannerlistener.h"

#include "sale/posscreenstate.h"
#include "ui/common/scanburst.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace zelu::ui
{

bool isTextField(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

ScannerListener::ScannerListener(QWidget *screen, PosScreenState &state, ScanCollector::Clock clock)
    : QObject(screen), m_screen(screen), m_state(state), m_collector(clock),
      m_fieldCollector(clock, ScanCollector::scannerPaceMs)
{
    qApp->installEventFilter(this);
}

ScannerListener::~ScannerListener()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ScannerListener::takesKeys() const
{
    if (!m_screen || !m_screen->isVisible())
        return false;
    if (isOnTop)
        return isOnTop();
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    QWidget *active = QApplication::activeWindow();
    return !active || active == m_screen->window();
}

bool ScannerListener::handleNumberBlock(QKeyEvent *key)
{
    if (!m_state.numPadPresent())
        return true; // nothing else takes them: the number block never reaches the scan
    switch (key->key()) {
    case Qt::Key_0:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_6:
    case Qt::Key_7:
    case Qt::Key_8:
    case Qt::Key_9:
        m_state.numPad().addValue(QString(QChar('0' + (key->key() - Qt::Key_0))));
        break;
    case Qt::Key_Period:
    case Qt::Key_Comma: // the decimal key of some layouts
        m_state.numPad().addValue(QStringLiteral("."));
        break;
    case Qt::Key_Asterisk:
        m_state.numPad().addValue(QStringLiteral("*"));
        break;
    default:
        break; // plus, minus, divide and the number block's Enter do nothing
    }
    return true;
}

bool ScannerListener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key event travels from the focus widget up to its parents; take it once, where it
    // starts. When no window of the program is active (a dialog over the screen closed and the
    // system gave the activation to none), the screen's window still delivers keys to its own
    // focus widget: that is where they start, and a list there would otherwise keep the
    // characters for itself and let only the Enter through. A key given to the window itself
    // starts there.
    QWidget *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus && m_screen && target->window() == m_screen->window() && target->window()->focusWidget()) {
        if (target == target->window()->focusWidget()) {
            focus = target;
            m_startedAtFocus = event;
        } else if (!target->isWindow() || event == m_startedAtFocus) {
            return false; // on its way up from where it started
        }
    }
    if (focus ? target != focus : !target->isWindow())
        return false;
    if (!takesKeys()) {
        m_collector.reset();
        m_fieldCollector.reset();
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (isTextField(focus)) {
        // A search or member field keeps what is typed into it, and the scanner still adds:
        // characters are collected as they pass on to the field, and an Enter that ends a
        // burst at a scanner's pace adds the item; an Enter after a person's typing, however
        // quick, is the field's, and so is what was typed.
        if (key->modifiers() & Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Return) {
            const QString scanned = m_fieldCollector.enter(key->timestamp());
            if (scanned.trimmed().isEmpty() || scanned.size() < ScanBurst::minScanLength)
                return false;
            // The scanner's characters went into the field on their way; they were a code, not
            // a search, so the field gets back what the cashier had typed.
            if (m_burstField && m_burstField == focus) {
                m_burstField->setText(m_burstFieldText);
                m_burstField->setCursorPosition(m_burstFieldCursor);
            }
            m_burstField.clear();
            m_state.onScan(scanned);
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint() && m_fieldCollector.addCharacter(text, key->timestamp())) {
            m_burstField = qobject_cast<QLineEdit *>(focus);
            if (m_burstField) {
                m_burstFieldText = m_burstField->text();
                m_burstFieldCursor = m_burstField->cursorPosition();
            }
        }
        return false;
    }
    if (key->modifiers() & Qt::KeypadModifier)
        return handleNumberBlock(key);
    if (key->key() == Qt::Key_Backspace && m_state.numPadPresent()) {
        m_state.numPad().backspace();
        return true;
    }
    if (key->key() == Qt::Key_Return) {
        m_state.onScan(m_collector.enter(key->timestamp()));
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text[0].isPrint()) {
        if (m_collector.addCharacter(text, key->timestamp()))
            m_burstField.clear(); // this burst did not start in a field
        return true;
    }
    return false;
}

} // namespace zelu::ui
