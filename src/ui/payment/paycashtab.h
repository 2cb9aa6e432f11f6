#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zelu
{
class PaymentSession;
}

namespace zelu::ui
{

// The cash tab: the cash received typed on a keypad, added by banknote buttons, or set to the
// exact amount still needed with one touch. Edits go through the session; the payment screen
// hands the amount still due back through setPayAmount.
class PayCashTab : public QWidget
{
    Q_OBJECT
public:
    PayCashTab(PaymentSession &session, QWidget *parent = nullptr);

    // The amount still due after the last recalculation: the exact-amount button shows it plus
    // the cash already entered. Posts no refresh.
    void setPayAmount(double remaining);
    double exactAmount() const { return m_exact; }

private:
    void showCash();

    PaymentSession &m_session;
    double m_exact = 0.0;
    QPushButton *m_exactButton;
    QLabel *m_cash;
};

// A banknote picture: the note's colour with its value, drawn here.
QPixmap banknotePicture(int baht, const QSize &size);

} // namespace zelu::ui
