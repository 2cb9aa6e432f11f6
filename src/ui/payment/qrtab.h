#pragma once

#include "edcsalepage.h"
#include "paymenttab.h"
#include "qrpaymentdialog.h"

#include "model/profileqrpaymentmodel.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace zelu::ui
{

// The QR tab of the payment screen: the shop's QR providers, for the whole amount still due (while
// no QR line exists) or for a part the cashier types, and a QR sale on the card terminal when one
// is connected. A confirmed payment becomes one QR line of the working payment record; when it
// leaves nothing due the sale is completed at once.
class QrTab : public QWidget
{
    Q_OBJECT
public:
    QrTab(const PaymentTabContext &ctx, QWidget *parent = nullptr);

    // The provider QR flow for an amount; nullptr when no QR is shown (a return, an amount not
    // above 0, or beyond what payments other than cash may still cover).
    QrPaymentDialog *promptPay(qint64 satang, const ProfileQrPaymentModel &provider);
    // The QR sale on the card terminal for an amount; nullptr when it is refused (a return, an
    // amount not above 0 or beyond what is due).
    EdcSalePage *payOnTerminal(qint64 satang);
    // Appends a QR line with the description typed; false for an amount not above 0.
    bool savePayData(const QString &logo, qint64 satang, const QString &providerCode,
                     const QString &providerName);
    // The split amount as typed; an amount beyond what is due is refused with a message.
    void setSplitAmountText(const QString &text);
    void deleteLine(int index); // asks first

    qint64 splitAmount() const { return m_split; }
    QLineEdit *descriptionField() const { return m_description; }
    bool fullAmountBlockShown() const { return m_fullBlockShown; }
    bool terminalButtonShown() const { return m_terminalShown; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void changed();
    QWidget *providerButtons(qint64 satang);
    QWidget *buildLine(int index);
    void afterPayment(bool lineAdded);
    VoidResult fitsDue(qint64 satang) const;

    PaymentTabContext m_ctx;
    qint64 m_split = 0;
    QLineEdit *m_description;
    QVBoxLayout *m_content;
    bool m_fullBlockShown = false;
    bool m_terminalShown = false;
    QPointer<QrPaymentDialog> m_dialog;
    QPointer<EdcSalePage> m_page;
};

} // namespace zelu::ui
