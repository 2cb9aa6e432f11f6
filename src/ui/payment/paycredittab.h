#pragma once

#include <QWidget>

class QLabel;

namespace zelu
{
class PaymentSession;
}

namespace zelu::ui
{

class PayFieldButton;

// The on-account tab: for an order with a customer, the one amount put on that customer's
// account; without a customer only a message.
class PayCreditTab : public QWidget
{
    Q_OBJECT
public:
    explicit PayCreditTab(PaymentSession &session, QWidget *parent = nullptr);

    // The amount as typed on the keypad (kept in the payment record when it fits).
    void enterAmount(const QString &typed);
    QString message() const;

private:
    PaymentSession &m_session;
    PayFieldButton *m_amount = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace zelu::ui
