/*
 * Builds the transfer tab of the payment screen: one button per receiving account from the POS
 * setting, an amount field button, a bank button, and a save button that adds the form as a
 * transfer line to the session. Choosing an account stores its code and calls refreshAfterChange.
 * The amount and bank buttons hand pointers to this tab's own fields to askAmount and askBank,
 * which fill them in. The overrides give the base tab the line count, the add and remove actions,
 * the card for each saved line and the form redraw. Saved lines are read back from the session's
 * transfer list, while the unsaved form lives in this tab's fields until addLine copies them.
 */
#include "paytransfertab.h"

#include "paywidgets.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "payment/screen/paymentsession.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{

// The code a transfer line carries for a receiving account: the account's own code, and its
// bank's code only when the setting gives the account none.
QString accountCodeOf(const ProfileTransferModel &account)
{
    // An account code that is set but empty counts as none, so the bank code takes its place; with
    // neither, the result is an empty string.
    if (account.bookbank.accountcode && !account.bookbank.accountcode->isEmpty())
        return *account.bookbank.accountcode;
    return account.bookbank.bankcode.value_or(QString());
}

} // namespace

PayTransferTab::PayTransferTab(PaymentSession &session, QWidget *parent)
    : PayLineTab(session, parent),
      m_amountButton(new PayFieldButton(language(QStringLiteral("amount")), this, 24)),
      m_bankButton(new BankButton(this))
{
    // The first configured account starts out chosen, so a save without touching an account button
    // still carries a code; with no accounts the code stays empty.
    const QList<ProfileTransferModel> &accounts = posConfig().transfers;
    if (!accounts.isEmpty())
        m_accountCode = accountCodeOf(accounts.front());

    auto *accountRow = new QHBoxLayout;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        const ProfileTransferModel &account = accounts[i];
        auto *b = new QPushButton(this);
        // The index keeps each button's object name apart, e.g. account_0, account_1.
        b->setObjectName(QStringLiteral("account_%1").arg(i));
        b->setMinimumSize(200, 80);
        auto *v = new QVBoxLayout(b);
        QLabel *logo = bankLogoLabel(account.bookbank.bankcode.value_or(QString()), b);
        // The logo and name labels pass mouse events through, so a click anywhere on the button
        // reaches the button.
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *name = new QLabel(
            getNameFromLanguage(account.names.value_or(QList<LanguageDataModel>{}), appState().userLanguage) +
                QLatin1Char(' '),
            b);
        name->setStyleSheet(QStringLiteral("font-weight:bold"));
        name->setAlignment(Qt::AlignCenter);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(logo, 0, Qt::AlignHCenter);
        v->addWidget(name);
        // The code is captured by value and stored at the same index as its button, which is how
        // showForm finds the button to mark.
        const QString code = accountCodeOf(account);
        connect(b, &QPushButton::clicked, this, [this, code] {
            m_accountCode = code;
            refreshAfterChange();
        });
        m_accountButtons.append(b);
        m_accountCodes.append(code);
        accountRow->addWidget(b);
    }
    accountRow->addStretch(1);

    m_amountButton->setObjectName(QStringLiteral("amountButton"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_amountButton, 1);
    row->addWidget(m_bankButton, 1);
    formLayout()->addLayout(accountRow);
    formLayout()->addLayout(row);
    formLayout()->addWidget(makeSaveButton(language(QStringLiteral("money_transfer"))));

    // The asks get pointers to this tab's fields, so what they collect lands straight in the state
    // that addLine reads.
    connect(m_amountButton, &QPushButton::clicked, this, [this] { askAmount(&m_amountValue); });
    connect(m_bankButton, &QPushButton::clicked, this, [this] { askBank(&m_bankCode, &m_bankName); });
    // showForm runs before the first rebuildCards, so the amount starts at the session's remaining
    // difference.
    showForm();
    rebuildCards();
}

int PayTransferTab::lineCount() const
{
    return int(m_session.pay().transfer.size());
}

VoidResult PayTransferTab::addLine()
{
    // The line is built from the current form fields, and the session's result is handed back
    // unchanged.
    return m_session.addTransfer(PayTransferModel{m_accountCode, m_bankCode, m_bankName, m_amountValue});
}

void PayTransferTab::clearForm()
{
    // Only the bank code and the amount are reset; the chosen account stays chosen for the next
    // line, and the zero amount makes the next showForm refill it.
    m_bankCode.clear();
    m_amountValue = 0.0;
}

void PayTransferTab::removeLine(int index)
{
    m_session.removeTransfer(index);
}

QWidget *PayTransferTab::buildCard(int index, QWidget *parent)
{
    // The index is cast without a check, so it must lie in 0 to lineCount() - 1.
    const PayTransferModel &line = m_session.pay().transfer[std::size_t(index)];
    auto *details = new QWidget;
    auto *h = new QHBoxLayout(details);
    h->addWidget(bankLogoLabel(line.bank_code, details));
    h->addWidget(detailsBlock(line.bank_name, line.book_bank_code, details), 1);
    h->addWidget(
        detailsBlock(language(QStringLiteral("total_amount")), moneyFormat().format(line.amount), details),
        1);
    return cardFrame(details, language(QStringLiteral("delete_confirm")), index, parent);
}

void PayTransferTab::showForm()
{
    // Zero means nothing typed, so the session's diffAmount fills it; a typed amount is kept
    // across redraws. E.g. after clearForm with 350.00 still due, the field shows 350.00 in the
    // money format.
    if (m_amountValue == 0.0)
        m_amountValue = m_session.diffAmount();
    m_amountButton->setValue(moneyFormat().format(m_amountValue));
    m_bankButton->showBank(m_bankCode, m_bankName);
    for (qsizetype i = 0; i < m_accountButtons.size(); ++i) {
        // Marking goes by code, so two accounts with the same code are both marked.
        const bool chosen = m_accountCodes[i] == m_accountCode;
        m_accountButtons[i]->setStyleSheet(chosen ? QStringLiteral("QPushButton{border:3px solid #2e7d32}")
                                                  : QString());
    }
}

} // namespace zelu::ui
