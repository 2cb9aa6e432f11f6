#pragma once

#include "cardentrydialog.h"
#include "edcsalepage.h"
#include "paymenttab.h"

#include "payment/edcframe.h"
#include "payment/edcsale.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zelu::ui
{

// The card tab of the payment screen: a card payment typed from the charge slip (bank, card
// number, approval code, amount), or a sale on the card terminal when one is connected. Each
// payment is one card line of the working payment record; the lines are listed below the form
// and can be deleted. A card number is kept only as its last four digits.
class CardTab : public QWidget
{
    Q_OBJECT
public:
    CardTab(const PaymentTabContext &ctx, QWidget *parent = nullptr);

    // The form, as its buttons and keypads set it.
    void selectAccount(int index);
    void selectBank(const QString &code, const QString &name);
    void setCardNumber(const QString &text);
    void setApprovalCode(const QString &text);
    void setAmountText(const QString &text);
    // Appends the form as a card line; false (and nothing changes) without a card number, with an
    // amount not above 0, or with an amount beyond what payments other than cash may still cover
    // (refused with a message under the form).
    bool saveData();
    void deleteLine(int index); // asks first
    // The terminal button: asks for the amount (the amount still due to start with); an amount
    // beyond what is due is refused before the terminal is asked. On a return it is refused with
    // a message: the refund is made on the terminal and its line typed by hand.
    void payOnTerminal();
    // Opens the card-sale page for an amount; the card line is added only when it is approved.
    // nullptr on a return.
    EdcSalePage *startTerminalSale(qint64 satang);

    QString bookBankCode() const { return m_bookBankCode; }
    QString bankCode() const { return m_bankCode; }
    qint64 amountSatang() const { return m_amount; }
    bool terminalButtonShown() const;
    QString refusal() const { return m_refusal; } // why the last save was refused, "" if none
    CardEntryDialog *terminalAmountDialog() const { return m_terminalAmount; }

    // "XXXXXXXX" and the last four characters of the number.
    static QString maskedCardNumber(const QString &lastFour);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void changed();
    QWidget *buildForm();
    QWidget *buildLine(int index);
    void openEntry(const QString &titleKey, bool amount, std::function<void(const QString &)> apply);
    void pickBank();
    VoidResult fitsDue(qint64 satang) const;

    PaymentTabContext m_ctx;
    QString m_bookBankCode;
    QString m_bankCode;
    QString m_bankName;
    QString m_cardNumber;
    QString m_approvalCode;
    qint64 m_amount = 0;
    QString m_refusal;
    QVBoxLayout *m_content;
    QPushButton *m_terminalButton = nullptr;
    QPointer<CardEntryDialog> m_terminalAmount;
    QPointer<EdcSalePage> m_page;
};

} // namespace zelu::ui
