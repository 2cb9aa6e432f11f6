#pragma once

#include "paylinetab.h"

#include "common/timestamp.h"

namespace zelu::ui
{

class BankButton;
class PayFieldButton;

// The cheque tab: bank, cheque number, branch number, due date and amount; "save" adds one
// cheque line. The fields after the bank stay inert until a bank is picked.
class PayChequeTab : public PayLineTab
{
    Q_OBJECT
public:
    explicit PayChequeTab(PaymentSession &session, QWidget *parent = nullptr);

    // The form, for the screen's tests.
    struct Form {
        QString bankCode;
        QString bankName;
        QString chequeNumber;
        QString branchNumber;
        Timestamp dueDate;
        double amount = 0.0;
    };
    const Form &form() const { return m_form; }

protected:
    int lineCount() const override;
    VoidResult addLine() override;
    void clearForm() override;
    void removeLine(int index) override;
    QWidget *buildCard(int index, QWidget *parent) override;
    void showForm() override;

private:
    Form m_form;
    BankButton *m_bankButton;
    PayFieldButton *m_number;
    PayFieldButton *m_branch;
    PayFieldButton *m_due;
    PayFieldButton *m_amount;
};

} // namespace zelu::ui
