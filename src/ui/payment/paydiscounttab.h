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
// formula is applied to the order total and the screen recalculates.
class PayDiscountTab : public QWidget
{
    Q_OBJECT
public:
    PayDiscountTab(PaymentSession &session, QWidget *parent = nullptr);

    QString formula() const { return m_formula; }
    void press(const QString &key); // "0"-"9", "%", ",", ".", "back", "C"

private:
    void apply();
    void showFormula();

    PaymentSession &m_session;
    QString m_formula; // starts empty each time the tab is shown
    QLabel *m_formulaLabel;
    QLabel *m_discountLabel;
};

} // namespace zelu::ui
