#pragma once

#include "common/result.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zelu
{
class PaymentSession;
} // namespace zelu

namespace zelu::ui
{

// The common frame of the tabs that enter payment lines (cheque, coupon, transfer): a form on
// top, a line for a refusal message, and one card per line already entered below it, the whole
// tab scrolling. A tab fills the form and the cards; the frame rebuilds the cards after every
// change.
class PayLineTab : public QWidget
{
    Q_OBJECT
public:
    explicit PayLineTab(PaymentSession &session, QWidget *parent = nullptr);

    // The message of the last refused save ("" when none).
    QString message() const;
    // The save button: true when the form became a line. A refused form stays as it was typed
    // and the refusal shows under it.
    bool saveData();

protected:
    // Lays the form out in formLayout() and returns nothing; called once by the tab.
    QVBoxLayout *formLayout() const { return m_form; }
    // Rebuilds the cards from the payment record.
    void rebuildCards();
    // The tab's lines in the payment record: their number, adding the form as one, and
    // removing one. A tab empties the fields that do not carry over to its next line.
    virtual int lineCount() const = 0;
    virtual VoidResult addLine() = 0;
    virtual void clearForm() = 0;
    virtual void removeLine(int index) = 0;
    virtual QWidget *buildCard(int index, QWidget *parent) = 0;
    // Shows the form's values; an empty amount follows what is still due.
    virtual void showForm() = 0;
    // After any change: the payment record's sums, the form and the cards.
    void refreshAfterChange();
    // The green button under the form that calls saveData().
    QPushButton *makeSaveButton(const QString &text);
    // Keypads and the bank picker that set a field of the form and then refresh the tab.
    void askAmount(double *amount);
    void askDigits(const QString &title, QString *text);
    void askBank(QString *code, QString *name);
    // Shows why a save was refused; an incomplete form is refused without a word.
    void showRefusal(const Error &error);
    void clearMessage();
    // The row of card `index` with its details and a red delete button that asks first.
    QWidget *cardFrame(QWidget *details, const QString &question, int index, QWidget *parent);

    PaymentSession &m_session;

private:
    QVBoxLayout *m_form;
    QLabel *m_message;
    QVBoxLayout *m_cards;
};

} // namespace zelu::ui
