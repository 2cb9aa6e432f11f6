/*
 * Builds the cheque tab on top of PayLineTab, which owns saving, messages and the card list. The
 * tab keeps an unsaved cheque in m_form. Every keypad, bank or calendar answer writes into that
 * form and then triggers refreshAfterChange, which recalculates and redraws it. Saving turns the
 * form into one PayChequeModel that the session may accept or refuse. The saved cheques are read
 * back from the session's payment record as cards, one per line, each with its own delete button.
 */
#include "paychequetab.h"

#include "paywidgets.h"

#include "common/dateformat.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

PayChequeTab::PayChequeTab(PaymentSession &session, QWidget *parent)
    : PayLineTab(session, parent), m_bankButton(new BankButton(this)),
      m_number(new PayFieldButton(language(QStringLiteral("cheque_number")), this)),
      m_branch(new PayFieldButton(language(QStringLiteral("chq_branch_number")), this)),
      m_due(new PayFieldButton(language(QStringLiteral("due_date")), this)),
      m_amount(new PayFieldButton(language(QStringLiteral("amount")), this))
{
    // A new cheque's due date starts at the moment the tab is built.
    m_form.dueDate = Timestamp::now();
    m_number->setObjectName(QStringLiteral("chequeNumberButton"));
    m_branch->setObjectName(QStringLiteral("branchButton"));
    m_due->setObjectName(QStringLiteral("dueDateButton"));
    m_amount->setObjectName(QStringLiteral("amountButton"));

    auto *row1 = new QHBoxLayout;
    row1->addWidget(m_bankButton);
    row1->addWidget(m_number, 1);
    row1->addWidget(m_branch, 1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(m_due, 1);
    row2->addWidget(m_amount, 1);
    // The bank button, the number and the branch share the first row. The due date and the amount
    // form the second row, with save under both.
    formLayout()->addLayout(row1);
    formLayout()->addLayout(row2);
    formLayout()->addWidget(makeSaveButton(language(QStringLiteral("cheque_save"))));

    // The fields after the bank answer only once a bank is picked.
    connect(m_bankButton, &QPushButton::clicked, this,
            [this] { askBank(&m_form.bankCode, &m_form.bankName); });
    // The guard repeats what showForm does by disabling the button, so no field can be filled
    // before a bank exists.
    connect(m_number, &QPushButton::clicked, this, [this] {
        if (!m_form.bankCode.isEmpty())
            askDigits(language(QStringLiteral("cheque_number")), &m_form.chequeNumber);
    });
    connect(m_branch, &QPushButton::clicked, this, [this] {
        if (!m_form.bankCode.isEmpty())
            askDigits(language(QStringLiteral("chq_branch_number")), &m_form.branchNumber);
    });
    // The chosen day is stored as the start of that local day, so any time of day is dropped. The
    // refresh runs from the calendar's closing callback.
    connect(m_due, &QPushButton::clicked, this, [this] {
        if (m_form.bankCode.isEmpty())
            return;
        // Dismissing the calendar keeps the date the form had.
        pickDate(
            this, m_form.dueDate.toLocal().date(),
            [this](const QDate &date) { m_form.dueDate = Timestamp::fromDateTime(date.startOfDay()); },
            [this] { refreshAfterChange(); });
    });
    connect(m_amount, &QPushButton::clicked, this, [this] {
        if (!m_form.bankCode.isEmpty())
            askAmount(&m_form.amount);
    });

    // Drawing the form fills an empty amount with what is still due, and rebuildCards shows any
    // cheques already in the record.
    showForm();
    rebuildCards();
}

int PayChequeTab::lineCount() const
{
    return int(m_session.pay().cheque.size());
}

// This copies the form field by field. Whether the cheque is kept is up to addCheque, and saveData
// turns a refusal into the on-screen message.
VoidResult PayChequeTab::addLine()
{
    PayChequeModel line;
    line.due_date = m_form.dueDate;
    line.bank_code = m_form.bankCode;
    line.bank_name = m_form.bankName;
    line.branch_number = m_form.branchNumber;
    line.cheque_number = m_form.chequeNumber;
    line.amount = m_form.amount;
    return m_session.addCheque(line);
}

void PayChequeTab::clearForm()
{
    // The bank name and the due date stay for the next cheque.
    m_form.bankCode.clear();
    // Resetting the amount to 0 lets the next showForm fill it with the new remaining sum.
    // Clearing the bank code disables the other fields again until a bank is picked.
    m_form.amount = 0.0;
    m_form.chequeNumber.clear();
    m_form.branchNumber.clear();
}

void PayChequeTab::removeLine(int index)
{
    m_session.removeCheque(index);
}

QWidget *PayChequeTab::buildCard(int index, QWidget *parent)
{
    // Called only from rebuildCards with index below lineCount, so the index is within the cheque
    // list.
    const PayChequeModel &line = m_session.pay().cheque[std::size_t(index)];
    auto *details = new QWidget;
    auto *grid = new QGridLayout(details);
    // The bank logo spans both rows of column 0. The four details fill columns 1 and 2.
    grid->addWidget(bankLogoLabel(line.bank_code, details), 0, 0, 2, 1);
    grid->addWidget(detailsBlock(language(QStringLiteral("cheque_number")), line.cheque_number, details), 0,
                    1);
    grid->addWidget(detailsBlock(language(QStringLiteral("bank_branch_number")), line.branch_number, details),
                    0, 2);
    grid->addWidget(detailsBlock(language(QStringLiteral("due_date")),
                                 dateTimeFormatFull(line.due_date.toLocal()), details),
                    1, 1);
    grid->addWidget(
        detailsBlock(language(QStringLiteral("amount")), moneyFormat().format(line.amount), details), 1, 2);
    return cardFrame(details, language(QStringLiteral("delete_confirm")), index, parent);
}

void PayChequeTab::showForm()
{
    // An empty amount follows what is still due.
    if (m_form.amount == 0.0)
        m_form.amount = m_session.diffAmount();
    m_bankButton->showBank(m_form.bankCode, m_form.bankName);
    // The same empty-bank test as the click guards, applied to all four field buttons at once.
    const bool enabled = !m_form.bankCode.isEmpty();
    for (PayFieldButton *b : {m_number, m_branch, m_due, m_amount})
        b->setEnabled(enabled);
    m_number->setValue(m_form.chequeNumber);
    m_branch->setValue(m_form.branchNumber);
    m_due->setValue(dateTimeFormatFull(m_form.dueDate.toLocal()));
    m_amount->setValue(moneyFormat().format(m_form.amount));
}

} // namespace zelu::ui
