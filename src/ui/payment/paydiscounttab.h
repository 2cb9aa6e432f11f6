#pragma once

#include <QWidget>

class QLabel;

namespace zelu
{
class PaymentSession;
}

namespace zelu::ui
{

// The discount tab: a discount formula typed on its keypad ("10%,50"); after every key the
// formula is applied to the order total and the screen recalculates. A key that makes a formula
// the sale screen's discount pad would refuse is not taken, and a formula worth more than the
// bill grants nothing; the tab says why and the record holds no discount meanwhile.
class PayDiscountTab : public QWidget
{
    Q_OBJECT
public:
    PayDiscountTab(PaymentSession &session, QWidget *parent = nullptr);

    QString formula() const { return m_formula; }
    // Why the formula grants no discount now, empty when it does.
    QString notice() const;
    void press(const QString &key); // "0"-"9", "%", ",", ".", "back", "C"

private:
    void apply(const QString &typed);
    void showFormula();

    PaymentSession &m_session;
    QString m_formula; // starts empty each time the tab is shown
    QLabel *m_formulaLabel;
    QLabel *m_discountLabel;
    QLabel *m_notice;
};

} // namespace zelu::ui
