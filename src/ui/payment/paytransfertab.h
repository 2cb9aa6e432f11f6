#pragma once

#include "paylinetab.h"

class QPushButton;

namespace zelu::ui
{

class BankButton;
class PayFieldButton;

// The transfer tab: the shop's receiving account (buttons from the POS setting), the customer's
// bank and the amount; "save" adds one transfer line.
class PayTransferTab : public PayLineTab
{
    Q_OBJECT
public:
    explicit PayTransferTab(PaymentSession &session, QWidget *parent = nullptr);

    QString accountCode() const { return m_accountCode; }
    QString bankCode() const { return m_bankCode; }
    double amount() const { return m_amountValue; }

protected:
    int lineCount() const override;
    VoidResult addLine() override;
    void clearForm() override;
    void removeLine(int index) override;
    QWidget *buildCard(int index, QWidget *parent) override;
    void showForm() override;

private:
    QString m_accountCode;
    QString m_bankCode;
    QString m_bankName;
    double m_amountValue = 0.0;
    QList<QPushButton *> m_accountButtons;
    QStringList m_accountCodes;
    PayFieldButton *m_amountButton;
    BankButton *m_bankButton;
};

} // namespace zelu::ui
