#pragma once

#include "payment/screen/paymentsession.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace zelu::ui
{

// Shown once the bill is saved: the total, what was paid and the change. A failed print shows a
// warning with a reprint button; the bill is saved either way. "ok", or the time running out,
// pushes the (now empty) active order to the customer displays and closes the dialog.
class PaySuccessDialog : public QDialog
{
    Q_OBJECT
public:
    PaySuccessDialog(const PayCompletionResult &result, PaymentSession &session, int autoCloseMs,
                     QWidget *parent = nullptr);

    QString totalText() const;
    QString paidText() const;
    QString changeText() const;
    QString warningText() const;
    QPushButton *reprintButton() const { return m_reprint; }
    QPushButton *okButton() const { return m_ok; }

    // Escape closes it like "ok".
    void reject() override { closeWithPush(); }

private:
    void closeWithPush();
    void showPrintOutcome(const VoidResult &outcome);

    PaymentSession &m_session;
    QTimer m_autoClose;
    QLabel *m_total;
    QLabel *m_paid;
    QLabel *m_change;
    QLabel *m_warning;
    QPushButton *m_reprint;
    QPushButton *m_ok;
    bool m_closed = false;
};

} // namespace zelu::ui
