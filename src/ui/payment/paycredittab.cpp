/*
 * Builds the on-account tab. With no customer on the order it shows only a message and creates no
 * field. Otherwise it shows the customer's code and name and one amount button. Keypad input goes
 * through enterAmount to the session, and the button always shows the credit amount held in the
 * payment record.
 */
#include "paycredittab.h"

#include "paywidgets.h"

#include "common/numberformat.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zelu::ui
{

PayCreditTab::PayCreditTab(PaymentSession &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    auto *layout = new QVBoxLayout(this);
    // The early return leaves m_amount and m_message null; message() checks for that.
    if (session.customerCode().isEmpty()) {
        auto *text = new QLabel(language(QStringLiteral("please_select_customer_code_first")), this);
        text->setObjectName(QStringLiteral("noCustomer"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        return;
    }
    layout->addWidget(detailsBlock(language(QStringLiteral("customer_code")), session.customerCode(), this));
    layout->addWidget(detailsBlock(language(QStringLiteral("customer_name")), session.customerName(), this));
    m_amount = new PayFieldButton(language(QStringLiteral("amount")), this, 24);
    m_amount->setObjectName(QStringLiteral("amountButton"));
    m_amount->setValue(moneyFormat().format(session.pay().credit_amount));
    layout->addWidget(m_amount);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("refusalMessage"));
    m_message->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_message->hide();
    layout->addWidget(m_message);
    layout->addStretch(1);
    connect(m_amount, &QPushButton::clicked, this, [this] {
        PayNumberPad::ask(this, language(QStringLiteral("amount")), PayNumberPad::Mode::Amount,
                          [this](const QString &text) { enterAmount(text); });
    });
}

void PayCreditTab::enterAmount(const QString &typed)
{
    // Only a kOverDue refusal is explained on screen. Success and any other error both hide the
    // message.
    const VoidResult set = m_session.setCreditAmount(typedAmount(typed));
    if (!set && set.error().code == PaymentSession::kOverDue) {
        m_message->setText(language(QStringLiteral("pay_amount_over_due")));
        m_message->show();
    } else {
        m_message->hide();
    }
    // The button shows what the record holds, not the typed text, so a refused amount leaves the
    // previous value on show.
    m_amount->setValue(moneyFormat().format(m_session.pay().credit_amount));
}

QString PayCreditTab::message() const
{
    return m_message && !m_message->isHidden() ? m_message->text() : QString();
}

} // namespace zelu::ui
