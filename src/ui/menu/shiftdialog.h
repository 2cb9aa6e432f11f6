#pragma once

#include "ui/common/scanburst.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelu::ui
{

// The shift and cash-movement panel for one kind (1 open shift, 2 close shift, 3 change added,
// 4 money taken out): the signed-in employee, a remark for kinds 2 and 3, and a number pad for
// the amount. "confirm" closes the dialog and hands the typed amount on through confirmed().
// Digits typed on the keyboard go to the amount unless the cashier tapped into the remark; an
// amount past the shop's bounds or a scanned code is refused with a reason and the dialog stays;
// a digit past the bound empties the amount, and neither confirm nor Enter takes anything until
// it is cleared or taken back.
class ShiftDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShiftDialog(int kind, QWidget *parent = nullptr);

    QString typed() const { return m_typed; }
    // The reason shown for the last refused amount or scan, empty when none.
    QString notice() const;
    // Presses the pad key with this text ("0"-"9", ".", "⌫", or the translated "cancel",
    // "clear", "confirm" by object name); for tests and for the keyboard.
    void press(const QString &key);

Q_SIGNALS:
    void confirmed(const QString &typedAmount, const QString &remark);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    void showNotice(const QString &text);

    int m_kind;
    QString m_typed;
    QLabel *m_display;
    QLineEdit *m_remark = nullptr;
    QLabel *m_notice;
    QPushButton *m_confirm = nullptr;
    ScanBurst m_burst;
    // A digit went past the bound since the amount was last taken back or cleared: the amount
    // was emptied and nothing is confirmed until then.
    bool m_cut = false;
    bool m_cutBeforeBurst = false;
};

} // namespace zelu::ui
