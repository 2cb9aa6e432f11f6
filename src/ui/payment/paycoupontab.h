#pragma once

#include "paylinetab.h"

class QLineEdit;

namespace zelu::ui
{

class PayFieldButton;

// The coupon tab: coupon number, amount and a free description; "save" adds one coupon line.
class PayCouponTab : public PayLineTab
{
    Q_OBJECT
public:
    explicit PayCouponTab(PaymentSession &session, QWidget *parent = nullptr);

    QString couponNumber() const { return m_number; }
    double amount() const { return m_amountValue; }

protected:
    int lineCount() const override;
    VoidResult addLine() override;
    void clearForm() override;
    void removeLine(int index) override;
    QWidget *buildCard(int index, QWidget *parent) override;
    void showForm() override;

private:
    QString m_number;
    double m_amountValue = 0.0;
    PayFieldButton *m_numberButton;
    PayFieldButton *m_amountButton;
    QLineEdit *m_description;
};

} // namespace zelu::ui
