#pragma once

#include "payment/edcsale.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zelu::ui
{

// The full page of one sale on the card terminal (a card sale or a QR sale): it runs the sale and
// shows the waiting, success or error screen. It closes by itself once the sale is over, except
// after an error, whose screen waits for the cashier's "ยกเลิก". Whoever opens it learns the
// outcome from saleFinished(); only Success paid anything.
//
// While the terminal holds the request the page stays: Escape and closing do nothing but say so.
// Only once the terminal has been silent past its time-out may the cashier leave, after agreeing
// that a late approval must be checked on the terminal; the sale then listens on in the
// background, and an approval that still comes is shown to the cashier and logged. When the link
// to the terminal breaks while it holds the request, the error screen says that the terminal may
// have approved and must be checked before the card is taken again; the sale listens for the
// terminal's answer once the link is back, and an approval then still pays while the page is
// open, or is shown to the cashier as above once it was left.
//
// The terminal may also answer a sale left earlier while this page waits: an answer that tells
// whose it is (it echoes the other request) pays nothing here and is shown as that sale's; an
// approval that does not tell (approval code and card only) is put to the cashier, who reads the
// terminal's slip and says whether it is this sale or the earlier one.
class EdcSalePage : public QDialog
{
    Q_OBJECT
public:
    EdcSalePage(edc::SaleKind kind, qint64 satang, QWidget *parent = nullptr);
    EdcSalePage(edc::SaleKind kind, qint64 satang, const edc::Sale::Timing &timing,
                QWidget *parent = nullptr);
    ~EdcSalePage() override;

    // Runs once, when the terminal approves, before the success screen shows.
    void setOnApproved(std::function<void(const edc::Reply &)> onApproved)
    {
        m_onApproved = std::move(onApproved);
    }
    void start();

    edc::Sale *sale() const { return m_sale; }
    QString screenName() const; // "waiting", "success", "error" or "empty"
    QPushButton *cancelButton() const { return m_cancel; }
    // Shown once the terminal has been silent past its time-out; asks before the page goes.
    QPushButton *leaveButton() const { return m_leave; }
    // Closes the page once the sale is approved, before it closes by itself.
    QPushButton *okButton() const { return m_ok; }
    QString hint() const;      // the line under the screen ("" when none)
    QString errorText() const; // what the error screen says ("" on the other screens)
    // Everything the screen shown now says, line by line.
    QString shownText() const;
    // The page was left while the terminal held the request: it may still approve, and the
    // cashier is told if it does.
    bool leftWithoutAnswer() const { return m_leftWithoutAnswer; }

    // Escape and closing: see the class comment.
    void reject() override;

    // The timing every new page takes; tests shorten it.
    static edc::Sale::Timing &defaultTiming();

Q_SIGNALS:
    void saleFinished(zelu::edc::SaleStatus status);

protected:
    void done(int result) override;

private:
    void showStatus(edc::SaleStatus status);
    void showHint(const QString &text);
    void updateLeave();
    // An approval fits this sale and one left earlier: the cashier says whose it is.
    void askWhichSale();
    void closeQuestion();
    // The question whether to leave without the terminal's answer, once the answer came or the
    // page goes.
    void closeLeaveQuestion();

    QPointer<edc::Sale> m_sale;
    std::function<void(const edc::Reply &)> m_onApproved;
    QStackedWidget *m_screens;
    QLabel *m_waitingText;
    QLabel *m_successText;
    QLabel *m_errorText;
    QPushButton *m_cancel;
    QPushButton *m_ok;
    QLabel *m_hint;
    QPushButton *m_leave;
    QPointer<QDialog> m_question;
    QPointer<QDialog> m_leaveQuestion;
    bool m_reported = false;
    bool m_leftWithoutAnswer = false;
};

// `window` shows figures the cashier reads (a sale's approval, a bill's change): from now until
// it hides, the card terminal's notices, which come unasked at any moment, wait rather than
// cover it, and one showing already is taken off; they all show once it has gone.
void keepTerminalNoticesOff(QWidget *window);

} // namespace zelu::ui
