#pragma once

#include "sale/scancollector.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

// The keyboard-wedge scanner and the number block of the sale screen. It listens to the whole
// application but acts only while the sale screen is the page on top, so a scan never lands in
// an order behind another page. Number-block keys type into the number pad (when it is shown)
// and never reach the scan collection; main-keyboard characters are collected and the main
// Enter hands them to the state as one scan. While a text field of the screen has the focus,
// the keys still reach the field, and only a burst at a scanner's pace ended by Enter becomes a
// scan; the field is then left as it was before the burst. A person's typing there stays the
// field's, however quick.
class ScannerListener : public QObject
{
    Q_OBJECT
public:
    ScannerListener(QWidget *screen, PosScreenState &state, ScanCollector::Clock clock = {});
    ~ScannerListener() override;

    // Whether the screen takes keys now; the default asks whether it is visible, in the active
    // window, and not covered by a dialog.
    std::function<bool()> isOnTop;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takesKeys() const;
    bool handleNumberBlock(QKeyEvent *key);

    QPointer<QWidget> m_screen;
    PosScreenState &m_state;
    ScanCollector m_collector;      // keys outside a text field: the screen's scans
    ScanCollector m_fieldCollector; // keys into a text field: only a scanner's pace is a scan
    // The last key taken where it started, at the focus widget of the screen's window while no
    // window was active: on its way up to the window it is not taken again.
    const QEvent *m_startedAtFocus = nullptr;
    // The text field as it was before the burst now being collected began, so that a burst that
    // turns out to be a scan takes its characters back out of the field.
    QPointer<QLineEdit> m_burstField;
    QString m_burstFieldText;
    int m_burstFieldCursor = 0;
};

// Whether a widget takes typed text, so that its keys are no scan.
bool isTextField(const QWidget *widget);

} // namespace zelu::ui
