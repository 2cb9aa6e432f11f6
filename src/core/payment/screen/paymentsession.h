#pragma once

#include "payfigures.h"
#include "paymenthooks.h"
#include "payscreenbloc.h"

#include "common/appstate.h"
#include "common/result.h"
#include "payment/pospaymodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

namespace zelu
{

struct PosHoldProcessModel;

// What a finished completion hands to the success dialog.
struct PayCompletionResult {
    QString docNumber;
    Timestamp docDate;
    PayFigures figures;              // as the bill was saved
    std::optional<Error> printError; // the bill is saved; only its print failed
};

// The state behind one payment page: the open order being paid, its payment record (the working
// record, linked to the order's own record, so both are one object), the derived figures and
// the completion. Tabs edit the record through it and it tells the page through PayScreenBloc.
// One session completes at most one bill.
class PaymentSession : public QObject
{
    Q_OBJECT
public:
    // The error codes of refused edits. An incomplete form is refused without a message; an
    // amount that would make payments other than cash exceed the amount due is refused with one.
    static inline const QString kIncomplete = QStringLiteral("pay.incomplete");
    static inline const QString kOverDue = QStringLiteral("pay.over_due");
    // Completion refused to save a bill whose payments do not cover its total.
    static inline const QString kNotCovered = QStringLiteral("pay.not_covered");

    // `bloc` is the holder through which the tabs tell the screen that the payments changed:
    // the root view's; a session without one has its own.
    PaymentSession(const QString &holdCode, int docMode, PosScreenModeEnum screenMode,
                   PayScreenBloc *bloc = nullptr, QObject *parent = nullptr);
    PayScreenBloc *bloc() const { return m_bloc; }

    const QString &holdCode() const { return m_holdCode; }
    int docMode() const { return m_docMode; }
    PosScreenModeEnum screenMode() const { return m_screenMode; }
    // The open order, or none when the hold results have no entry of the code.
    PosHoldProcessModel *hold() const;
    double orderTotal() const;
    QString customerCode() const;
    QString customerName() const;
    PosPayModel &pay() const { return payScreenData(); }

    // Starts the page: the "pay_screen" push to the customer displays.
    void open();

    // The recalculation: derives the record's totals, the paid total and the amount still due
    // from the record as it is, copies the per-kind sums into the order's computed order and
    // returns the figures. Does nothing after completion has saved the bill.
    const PayFigures &reCalc();
    const PayFigures &figures() const { return m_figures; }
    // What is still due now (recomputed), in baht.
    double diffAmount() const;

    // Keeps the payments taken so far in the store with the open order (see keepTakenTenders)
    // and posts the PayScreenRefresh event. Every edit of the record ends here, the tabs' too.
    void refresh();
    // Makes the tenders kept in the store for the open order its record's payment lines as they
    // are now: a card approved or a QR confirmed is in the store before the turn that took it
    // ends. Writes only when the lines changed since the last time; a failed write is logged,
    // the cashier is told (entryRefused) and the next edit tries again.
    void keepTakenTenders();

    // Cash tab.
    // A digit; a third decimal is not taken, and a digit that takes the cash past the amount
    // bound empties the cash and marks it cut (entryRefused tells why).
    void cashTextAdd(const QString &digit);
    void cashPoint();
    void cashBackspace();
    void cashClear();
    void cashAddNote(int baht); // past the amount bound not added; the cash stays as it was
    // Whether a digit went past the bound since the cash was last taken back (backspace),
    // cleared, set exact or begun afresh with a note: the cash was emptied, further digits are
    // refused, and nothing is paid (canPay is false) until it is put right.
    bool cashCut() const { return m_cashCut; }
    // Puts back the cash as it was typed before a scanned code the screen refused, with the cut
    // mark it had then.
    void cashRestoreText(const QString &text, bool cut);
    // The cash that leaves nothing due with the other payments as they are.
    double exactCash() const;
    void cashExact();

    // Discount tab: stores the formula and the discount it grants (held to its bounds).
    void applyDiscountFormula(const QString &formula);
    // What became of a formula typed on the discount tab.
    struct DiscountEntry {
        bool textTaken = false; // the text stands as typed; otherwise it stays as it was
        QString refusal;        // why no discount is granted now (translated); empty when one is
    };
    // The discount tab's formula after a key. Refused as the sale screen's discount pad refuses
    // it (a percentage over 100, an amount past 9,999,999.99 or finer than a satang, a term that
    // is no number): the text is not taken. A formula worth more than the bill is taken as
    // typed, since the next key may still make it a percentage, but grants nothing. Either way
    // the record then holds no discount until a formula that passes is typed. A formula worth more
    // than the payments other than cash leave is held to what they leave, and says so.
    DiscountEntry typeDiscountFormula(const QString &formula);

    // Line tabs. Each refuses an incomplete form (kIncomplete) and an amount beyond what payments
    // other than cash may still cover (kOverDue); nothing changes then.
    VoidResult addCheque(const PayChequeModel &line);
    VoidResult addCoupon(const PayCouponModel &line);
    VoidResult addTransfer(const PayTransferModel &line);
    // Whether a payment other than cash of this amount would still fit the amount due (kOverDue
    // when not); an amount not above 0 is kIncomplete. The card and QR tabs ask it before a line
    // is typed in and before a customer is charged on the terminal or shown a QR.
    VoidResult fitsNonCash(double amount) const;
    void removeCheque(int index);
    void removeCoupon(int index);
    void removeTransfer(int index);
    // On-account tab: replaces the amount; refused beyond what is due (kOverDue).
    VoidResult setCreditAmount(double amount);

    // The order has a line that is not void: an empty order is never billed.
    bool hasSoldLine() const;
    // "pay" may be pressed: nothing remains due, the order has a sold line and no completion
    // has started.
    bool canPay() const;
    bool saving() const { return m_saving; }
    bool completed() const { return m_completed; }

    // Completion: saves the bill (with the freed table and the order's cleared command log of
    // this document mode, in one transaction), clears the paid order's customer and salesperson,
    // resets the active order, starts the upload and prints the bill and its copy. It works from
    // a copy of the payment record taken now; when those payments do not cover the order's total
    // at the moment of saving, nothing is saved (kNotCovered). Runs at most once per session; a
    // second call while it runs or after it finished does nothing and answers false. A failed
    // save stores nothing and lets "pay" be pressed again.
    bool payProcessSave();
    // Prints the saved bill and its copy again (after a failed print).
    void reprint();

    // The delay of the "process" push after a refresh (500 ms in the program).
    void setProcessPushDelay(int ms) { m_pushTimer.setInterval(ms); }

Q_SIGNALS:
    void savingChanged(bool saving);
    void completionFinished(const zelu::PayCompletionResult &result);
    void completionFailed(const zelu::Error &error);
    void reprintFinished(const zelu::VoidResult &result);
    // An entry of the cashier was refused; `message` is translated.
    void entryRefused(const QString &message);

private:
    void onBlocRefresh();
    VoidResult checkNonCash(double amount, double replaced = 0.0) const;
    // Adds a line of one of the non-cash lists once it is complete and fits the amount due.
    template <typename Line>
    VoidResult addNonCash(std::vector<Line> PosPayModel::*list, const Line &line, bool complete,
                          const QString &incomplete);
    void setCashFromText();
    VoidResult writeCompletion(const struct BillNumberSeed &seed, PayCompletionResult &result);
    void afterSave(PayCompletionResult result);
    void printBoth(std::function<void(std::optional<Error>)> done);

    QString m_holdCode;
    int m_docMode;
    PosScreenModeEnum m_screenMode;
    QPointer<PayScreenBloc> m_bloc;
    PayFigures m_figures;
    PosPayModel m_snapshot;            // the payments completion saves
    std::optional<PosPayModel> m_kept; // the record as its tenders were last kept
    bool m_saving = false;
    bool m_completed = false;
    bool m_cashCut = false;
    QString m_docNumber;
    Timestamp m_docDate;
    QTimer m_pushTimer;
};

} // namespace zelu

Q_DECLARE_METATYPE(zelu::PayCompletionResult)
