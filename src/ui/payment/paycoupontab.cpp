/*
 * Builds the coupon tab on top of PayLineTab. The coupon number and amount are held as members and
 * set through keypads. The description is read straight from its edit box when saving. Saving
 * sends one PayCouponModel to the session, and the saved coupons come back from the payment record
 * as deletable cards.
 */
#include "paycoupontab.h"

#include "paywidgets.h"

#include "common/numberformat.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zelu::ui
{

PayCouponTab::PayCouponTab(PaymentSession &session, QWidget *parent)
    : PayLineTab(session, parent),
      m_numberButton(new PayFieldButton(language(QStringLiteral("coupon_number")), this, 24)),
      m_amountButton(new PayFieldButton(language(QStringLiteral("amount")), this, 24)),
      m_description(new QLineEdit(this))
{
    m_numberButton->setObjectName(QStringLiteral("couponNumberButton"));
    m_amountButton->setObjectName(QStringLiteral("amountButton"));
    m_description->setObjectName(QStringLiteral("descriptionEdit"));
    m_description->setPlaceholderText(language(QStringLiteral("coupon_description")));
    m_description->setMinimumHeight(40);
    auto *row = new QHBoxLayout;
    row->addWidget(m_numberButton, 1);
    row->addWidget(m_amountButton, 1);
    formLayout()->addLayout(row);
    formLayout()->addWidget(m_description);
    formLayout()->addWidget(makeSaveButton(language(QStringLiteral("coupon_save"))));

    connect(m_numberButton, &QPushButton::clicked, this,
            [this] { askDigits(language(QStringLiteral("coupon_number")), &m_number); });
    // The amount keypad writes m_amountValue and then refreshes, which redraws the form.
    connect(m_amountButton, &QPushButton::clicked, this, [this] { askAmount(&m_amountValue); });
    showForm();
    rebuildCards();
}

int PayCouponTab::lineCount() const
{
    return int(m_session.pay().coupon.size());
}

VoidResult PayCouponTab::addLine()
{
    // The description is taken from the edit box at save time; it is never copied into a member.
    return m_session.addCoupon(PayCouponModel{m_number, m_description->text(), m_amountValue});
}

void PayCouponTab::clearForm()
{
    // A zero amount is refilled from what is still due by the showForm that follows the save's
    // refresh.
    m_amountValue = 0.0;
    m_number.clear();
    m_description->clear();
}

void PayCouponTab::removeLine(int index)
{
    m_session.removeCoupon(index);
}

QWidget *PayCouponTab::buildCard(int index, QWidget *parent)
{
    const PayCouponModel &line = m_session.pay().coupon[std::size_t(index)];
    auto *details = new QWidget;
    auto *grid = new QGridLayout(details);
    grid->addWidget(detailsBlock(language(QStringLiteral("coupon_number")), line.number, details), 0, 0);
    grid->addWidget(detailsBlock(language(QStringLiteral("coupon_description")), line.description, details),
                    0, 1);
    grid->addWidget(
        detailsBlock(language(QStringLiteral("coupon_amount")), moneyFormat().format(line.amount), details),
        1, 0);
    return cardFrame(details, language(QStringLiteral("do_you_want_to_cancel_this_item")), index, parent);
}

void PayCouponTab::showForm()
{
    // For example, with 80.00 still due and no amount typed, the button shows 80.00. A typed
    // amount stays until the form is cleared.
    if (m_amountValue == 0.0)
        m_amountValue = m_session.diffAmount();
    m_numberButton->setValue(m_number);
    m_amountButton->setValue(moneyFormat().format(m_amountValue));
}

} // namespace zelu::ui
