/*
 * Drives PaymentSession against the fixture's five-line order of 411.13. The session edits the
 * hold's own payment record, takes cash from keypad keys, checks which non-cash lines may be
 * added, fills the order's totals and, on pay, completes the bill. Completion runs on the event
 * loop: payProcessSave starts it, the bill number arrives through lastDocNumberSource, and
 * completionFinished or completionFailed ends it. Each test begins with resetOrder, which empties
 * the store, the recorded hook calls and every hold's payments. openShop and closeShop set up and
 * take down the shared shop once for the whole run.
 */
#include "payfixture.h"

#include "payment/screen/paymentsession.h"
#include "store/entities/bankobjectboxstruct.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::paytest;
using namespace Qt::StringLiterals;

namespace
{

using Edit = std::function<void(PaymentSession &)>;

// The cheque is dated kNow at a fixed bank. Only its number and amount vary, so a blank number can
// be tested on its own.
PayChequeModel cheque(const QString &number, double amount)
{
    return {kNow, QStringLiteral("KTB"), QStringLiteral("กรุงไทย"), QStringLiteral("0012"), number, amount};
}

// Runs completion and waits for its end; the finished result, or none when it failed.
std::optional<PayCompletionResult> complete(PaymentSession &session)
{
    // The spies are attached before the press, so an emission during payProcessSave is not missed.
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QSignalSpy failed(&session, &PaymentSession::completionFailed);
    // false means completion was refused at the start, for example while the order is unpaid or a
    // completion is already running.
    if (!session.payProcessSave())
        return std::nullopt;
    // The wait ends on either signal or after five seconds. A failure and a timeout both give no
    // result.
    if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 5000) || finished.isEmpty())
        return std::nullopt;
    // The finished signal's first argument carries the PayCompletionResult.
    return finished.front().front().value<PayCompletionResult>();
}

} // namespace

// Edit must be a registered metatype for QTest to hold it in a data column.
Q_DECLARE_METATYPE(Edit)

class TestPaymentSession : public QObject
{
    Q_OBJECT

private:
    // The temporary directory holds the shop's data for the whole run and is removed with the test
    // object.
    QTemporaryDir m_docs;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void workingRecordIsTheOrdersOwn();
    void findBankLogoTakesTheFirstBank();
    void cashKeys_data();
    void cashKeys();
    void lineRules_data();
    void lineRules();
    void recalculationFillsTheOrder();
    void completion_data();
    void completion();
    void printFailureStillCompletes();
    void payRunsOnce();
    void failedSaveStoresNothing();
    void completionSavesThePaymentsOfThePress_data();
    void completionSavesThePaymentsOfThePress();
    void cardAndQrAmountsFitTheDue_data();
    void cardAndQrAmountsFitTheDue();
};

void TestPaymentSession::initTestCase()
{
    QVERIFY(m_docs.isValid());
    // openShop points the store at the temporary directory and installs the cashier, the bill
    // numbering and the recording hooks once for every test.
    QVERIFY(openShop(m_docs.path()));
}

void TestPaymentSession::cleanupTestCase()
{
    // closeShop empties the global config, hooks and login, so nothing leaks past this run.
    closeShop();
}

// The tabs edit the very record the open order carries: no copy to fall out of step with what
// is pushed to the displays or saved.
void TestPaymentSession::workingRecordIsTheOrdersOwn()
{
    resetOrder(QStringLiteral("3"));
    PaymentSession session(QStringLiteral("3"), 1, PosScreenModeEnum::posSale);
    PosHoldProcessModel &hold = holdOf(QStringLiteral("3"));
    // Building the session links the global payScreenData to the hold's own record, so later edits
    // land directly in the order.
    QVERIFY(payScreenDataIsLinkedTo(hold.payScreenData));
    session.cashAddNote(500);
    session.applyDiscountFormula(QStringLiteral("10"));
    QCOMPARE(hold.payScreenData.cash_amount, 500.0);
    QCOMPARE(hold.payScreenData.discount_amount, 10.0);
    // The formula "10" without a percent sign is a fixed 10, so 411.13 - 10 = 401.13.
    session.reCalc();
    QCOMPARE(hold.payScreenData.total_after_discount, 401.13);
    QCOMPARE(json::dump(hold.toJson()["payScreenData"]), json::dump(payScreenData().toJson()));

    // Resetting unlinks and empties the global, but the hold keeps its own record with the 500
    // cash.
    resetPayScreenData();
    QVERIFY(!payScreenDataIsLinkedTo(hold.payScreenData));
    QCOMPARE(payScreenData(), PosPayModel());
    QCOMPARE(hold.payScreenData.cash_amount, 500.0);
}

void TestPaymentSession::findBankLogoTakesTheFirstBank()
{
    resetOrder(QStringLiteral("0"));
    // Two banks share the code KBANK and differ only in their logo.
    auto box = objectBoxStore()->box<BankObjectBoxStruct>();
    BankObjectBoxStruct first{0, QStringLiteral("g1"), QStringLiteral("KBANK"), QStringLiteral("k1.png"), {}};
    BankObjectBoxStruct second{
        0, QStringLiteral("g2"), QStringLiteral("KBANK"), QStringLiteral("k2.png"), {}};
    QVERIFY(box.put(first).ok());
    QVERIFY(box.put(second).ok());
    // The first bank stored wins, so k1.png is returned. An unknown code gives an empty string.
    QCOMPARE(findBankLogo(QStringLiteral("KBANK")), QStringLiteral("k1.png"));
    QCOMPARE(findBankLogo(QStringLiteral("NONE")), QString());
}

// Keys of the cash tab: digits, "." and backspace edit the typed text; banknotes add up; the
// exact-amount button takes what is due. "b1000" is a banknote, "x" exact, "<" backspace. A digit
// or a banknote past 9,999,999.99 is refused and leaves the cash marked as cut until the cashier
// takes a key back, clears it or takes the exact amount.
void TestPaymentSession::cashKeys_data()
{
    // refreshes counts the bloc's stateChanged emissions; cut is the session's cashCut mark.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("cash");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<bool>("cut");

    auto keys = [](const char *k) { return QString::fromLatin1(k).split(QLatin1Char(' ')); };
    // A point typed first gets a leading zero.
    QTest::newRow("point on empty") << keys(".") << QStringLiteral("0.") << 0.0 << 1 << false;
    QTest::newRow("second point ignored") << keys(". 5 .") << QStringLiteral("0.5") << 0.5 << 2 << false;
    // A banknote shows its cash as "1000.0", so a digit typed next appends as "1000.05".
    QTest::newRow("banknote then digit")
        << keys("b1000 5") << QStringLiteral("1000.05") << 1000.05 << 2 << false;
    // A point after a banknote is refused without a refresh, because the text already holds one.
    QTest::newRow("banknote then point ignored")
        << keys("b1000 .") << QStringLiteral("1000.0") << 1000.0 << 1 << false;
    QTest::newRow("backspace keeps the point")
        << keys("b1000 <") << QStringLiteral("1000.") << 1000.0 << 2 << false;
    QTest::newRow("backspace on empty") << keys("<") << QString() << 0.0 << 0 << false;
    QTest::newRow("banknotes add up")
        << keys("b500 b100 b20") << QStringLiteral("620.0") << 620.0 << 3 << false;
    QTest::newRow("exact then digit") << keys("x 5") << QStringLiteral("5") << 5.0 << 2 << false;
    // Taking the exact amount drops the typed text and sets the cash to the 411.13 due. A digit
    // typed after it starts fresh, as the "exact then digit" row shows.
    QTest::newRow("exact amount") << keys("1 0 0 x") << QString() << 411.13 << 4 << false;
    QTest::newRow("C clears") << keys("b1000 x C") << QString() << 0.0 << 3 << false;
    // The third decimal is refused silently, so six keys give five refreshes.
    QTest::newRow("no third decimal")
        << keys("1 2 . 3 4 5") << QStringLiteral("12.34") << 12.34 << 5 << false;
    // A digit past the bound empties the cash: nothing of an amount that was not taken stays
    // to be paid, and what follows it is refused until the cashier puts it right.
    QTest::newRow("digit past the bound") << keys("1 2 3 4 5 6 7 8 9") << QString() << 0.0 << 8 << true;
    QTest::newRow("cut, then point and decimal")
        << keys("1 2 3 4 5 6 7 8 . 5") << QString() << 0.0 << 8 << true;
    // In the cut state, backspace only lifts the mark, without a refresh. The typing that follows
    // counts again, giving 8 + 3 = 11.
    QTest::newRow("cut, taken back") << keys("1 2 3 4 5 6 7 8 <") << QString() << 0.0 << 8 << false;
    QTest::newRow("cut, taken back, typed again")
        << keys("1 2 3 4 5 6 7 8 < 5 0 0") << QStringLiteral("500") << 500.0 << 11 << false;
    QTest::newRow("cut, cleared") << keys("1 2 3 4 5 6 7 8 C") << QString() << 0.0 << 9 << false;
    QTest::newRow("cut, exact") << keys("1 2 3 4 5 6 7 8 x") << QString() << 411.13 << 9 << false;
    // A banknote after a cut starts from zero, so only the 500 is kept, not the amount that was
    // refused.
    QTest::newRow("cut, banknote") << keys("1 2 3 4 5 6 7 8 b500") << QStringLiteral("500.0") << 500.0 << 9
                                   << false;
    // A note past the bound is not added; the cash on show stays, and it is what was typed.
    QTest::newRow("banknote past the bound")
        << keys("9 9 9 9 9 9 9 b1000") << QStringLiteral("9999999") << 9999999.0 << 7 << false;
}

void TestPaymentSession::cashKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(double, cash);
    QFETCH(int, refreshes);
    QFETCH(bool, cut);

    resetOrder(QStringLiteral("0"));
    // The bloc is handed to the session so that its refreshes can be counted.
    PayScreenBloc bloc;
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, &bloc);
    QSignalSpy refreshed(&bloc, &PayScreenBloc::stateChanged);
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1Char('b')))
            session.cashAddNote(key.mid(1).toInt());
        else if (key == QLatin1String("x"))
            session.cashExact();
        else if (key == QLatin1String("C"))
            session.cashClear();
        else if (key == QLatin1String("<"))
            session.cashBackspace();
        else if (key == QLatin1String("."))
            session.cashPoint();
        else
            session.cashTextAdd(key);
    }
    QCOMPARE(session.pay().cash_amount_text, text);
    QCOMPARE(session.pay().cash_amount, cash);
    QCOMPARE(refreshed.count(), refreshes);
    // The bloc leaves its initial state only once a refresh has happened.
    QCOMPARE(bloc.state(), refreshes ? PayScreenBloc::State::PayScreenRefreshFinish
                                     : PayScreenBloc::State::PayScreenInitial);
    QCOMPARE(session.cashCut(), cut);
}

// What the line tabs may add: a complete form, and non-cash payments no larger together than
// the amount due (411.13 here).
void TestPaymentSession::lineRules_data()
{
    QTest::addColumn<Edit>("before");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("refusal");

    // nothing is for rows whose edit starts from an empty record.
    Edit nothing = [](PaymentSession &) {};
    QTest::newRow("cheque") << nothing << Edit([](PaymentSession &s) {
        QVERIFY(s.addCheque(cheque(u"CH-1"_s, 411.13)).ok());
    }) << QString();
    QTest::newRow("cheque without number") << nothing << Edit([](PaymentSession &s) {
        // A number of spaces only counts as missing.
        const auto r = s.addCheque(cheque(u"  "_s, 100));
        QVERIFY(!r.ok());
        QCOMPARE(r.error().code, PaymentSession::kIncomplete);
    }) << PaymentSession::kIncomplete;
    QTest::newRow("coupon of 0") << nothing << Edit([](PaymentSession &s) {
        QCOMPARE(s.addCoupon({QStringLiteral("C1"), QString(), 0}).error().code, PaymentSession::kIncomplete);
    }) << PaymentSession::kIncomplete;
    QTest::newRow("transfer without bank") << nothing << Edit([](PaymentSession &s) {
        QCOMPARE(s.addTransfer({QStringLiteral("ACC"), QString(), QString(), 10}).error().code,
                 PaymentSession::kIncomplete);
    }) << PaymentSession::kIncomplete;
    // 411.14 is one satang past the 411.13 due.
    QTest::newRow("coupon beyond what is due") << nothing << Edit([](PaymentSession &s) {
        QCOMPARE(s.addCoupon({QStringLiteral("C1"), QString(), 411.14}).error().code,
                 PaymentSession::kOverDue);
    }) << PaymentSession::kOverDue;
    // The cheque leaves 11.13, so a transfer of 11.14 is over by one satang.
    QTest::newRow("transfer beyond what a cheque left") << Edit([](PaymentSession &s) {
        QVERIFY(s.addCheque(cheque(u"CH-1"_s, 400)).ok());
    }) << Edit([](PaymentSession &s) {
        QCOMPARE(
            s.addTransfer({QStringLiteral("ACC"), QStringLiteral("SCB"), QStringLiteral("ไทยพาณิชย์"), 11.14})
                .error()
                .code,
            PaymentSession::kOverDue);
    }) << PaymentSession::kOverDue;
    // Cash does not count against what non-cash lines may cover, so a coupon for the whole bill
    // still fits after 1000 in cash.
    QTest::newRow("cash does not limit a coupon")
        << Edit([](PaymentSession &s) { s.cashAddNote(1000); }) << Edit([](PaymentSession &s) {
               QVERIFY(s.addCoupon({QStringLiteral("C1"), QString(), 411.13}).ok());
           })
        << QString();
    // Setting 411.13 on account after 400 replaces the amount, so the check is 411.13 and not
    // 811.13.
    QTest::newRow("on account replaces, never adds") << Edit([](PaymentSession &s) {
        QVERIFY(s.setCreditAmount(400).ok());
    }) << Edit([](PaymentSession &s) {
        QVERIFY(s.setCreditAmount(411.13).ok());
        QCOMPARE(s.pay().credit_amount, 411.13);
    }) << QString();
    QTest::newRow("on account beyond the bill") << nothing << Edit([](PaymentSession &s) {
        QCOMPARE(s.setCreditAmount(500).error().code, PaymentSession::kOverDue);
    }) << PaymentSession::kOverDue;
    // 50% of 411.13 is 205.565. With the 400 coupon, it is held to the 11.13 left. Once the coupon
    // is removed, reCalc gives the rounded 205.57 again.
    QTest::newRow("discount held to what non-cash left") << Edit([](PaymentSession &s) {
        QVERIFY(s.addCoupon({QStringLiteral("C1"), QString(), 400}).ok());
    }) << Edit([](PaymentSession &s) {
        s.applyDiscountFormula(QStringLiteral("50%"));
        QCOMPARE(s.pay().discount_amount, 11.13);
        QCOMPARE(s.pay().discount_formula, QStringLiteral("50%"));
        // Without the coupon the formula's full discount comes back.
        s.removeCoupon(0);
        s.reCalc();
        QCOMPARE(s.pay().discount_amount, 205.57);
    }) << QString();
}

void TestPaymentSession::lineRules()
{
    QFETCH(Edit, before);
    QFETCH(Edit, edit);
    QFETCH(QString, refusal);

    resetOrder(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    before(session);
    // The record is captured before the edit, so a refusal can be shown to leave it exactly as it
    // was.
    const Json was = session.pay().toJson();
    edit(session);
    if (!refusal.isEmpty())
        QCOMPARE(json::dump(session.pay().toJson()), json::dump(was));
    // Whatever the row did, non-cash never exceeds the rounded due and change never exceeds the
    // cash.
    const PayFigures &f = session.reCalc();
    QVERIFY(f.nonCash <= f.totalAfterRound);
    QVERIFY(f.change <= f.cash);
}

void TestPaymentSession::recalculationFillsTheOrder()
{
    resetOrder(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    // 100 + 50 + 20 + 30 + 40 + 60 + 70 = 370 of the 411.13, leaving 41.13.
    session.cashAddNote(100);
    QVERIFY(session.addCheque(cheque(u"CH-1"_s, 50)).ok());
    QVERIFY(session.addCoupon({QStringLiteral("C1"), QString(), 20}).ok());
    QVERIFY(
        session.addTransfer({QStringLiteral("ACC"), QStringLiteral("SCB"), QStringLiteral("ไทยพาณิชย์"), 30})
            .ok());
    // The card and QR lines are pushed straight into the record with no refresh; reCalc still
    // counts them.
    session.pay().credit_card.push_back({u"KB"_s, u"VISA"_s, u"วีซ่า"_s, u"4111"_s, u"A1"_s, 40});
    session.pay().qr.push_back(PayQrModel(60, QStringLiteral("KBANK"), QStringLiteral("กสิกร")));
    QVERIFY(session.setCreditAmount(70).ok());
    const PayFigures &f = session.reCalc();
    QCOMPARE(f.paid, qint64(37000));
    QCOMPARE(f.remaining, qint64(4113));
    QCOMPARE(session.diffAmount(), 41.13);
    // reCalc writes the total of each kind into the hold's order.
    const PosProcessModel &order = holdOf(QStringLiteral("0")).posProcess;
    QCOMPARE(order.total_credit_card_amount, 40.0);
    QCOMPARE(order.total_transfer_amount, 30.0);
    QCOMPARE(order.total_cheque_amount, 50.0);
    QCOMPARE(order.total_qr_code_amount, 60.0);
    QCOMPARE(order.total_coupon_amount, 20.0);
    QCOMPARE(order.total_credit_amount, 70.0);
    // With 41.13 still due, pay is neither offered nor started.
    QVERIFY(!session.canPay());
    QVERIFY(!session.payProcessSave());
}

// Paying the five-line order of 411.13 in several ways; every amount below was worked out by
// hand from the fixture.
void TestPaymentSession::completion_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<int>("docMode");
    QTest::addColumn<int>("roundMode");
    QTest::addColumn<Edit>("payment");
    QTest::addColumn<double>("total"); // bill total_amount (after discount and rounding)
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("round");
    // These are the trans_flag values of the bill's pay_json entries, in stored order.
    QTest::addColumn<QList<qint64>>("payKinds");  // trans_flag per pay_json entry
    QTest::addColumn<QStringList>("tablesAfter"); // "number:status" of the table rows left

    // 500 - 411.13 = 88.87 change. Table 9 belongs to no paid order and keeps its status 2.
    QTest::newRow("cash with change, plain sale")
        << QStringLiteral("0") << 1 << 0 << Edit([](PaymentSession &s) { s.cashAddNote(500); }) << 411.13
        << 500.0 << 88.87 << 0.0 << 0.0 << QList<qint64>{} << QStringList{QStringLiteral("9:2")};
    // Round mode 1 takes .13 up to .25, so 411.13 becomes 411.25 with a rounding of 0.12, and the
    // exact cash follows it.
    QTest::newRow("cash rounded up by the step table")
        << QStringLiteral("0") << 1 << 1 << Edit([](PaymentSession &s) { s.cashExact(); }) << 411.25 << 411.25
        << 0.0 << 0.0 << 0.12 << QList<qint64>{} << QStringList{QStringLiteral("9:2")};
    // 10% of 411.13 is 41.113, taken to 41.11, which leaves 370.02. The 400 typed in cash gives
    // 29.98 change.
    QTest::newRow("discount then keypad cash")
        << QStringLiteral("0") << 1 << 0 << Edit([](PaymentSession &s) {
               s.applyDiscountFormula(QStringLiteral("10%"));
               for (const char *k : {"4", "0", "0"})
                   s.cashTextAdd(QString::fromLatin1(k));
           })
        << 370.02 << 400.0 << 29.98 << 41.11 << 0.0 << QList<qint64>{} << QStringList{QStringLiteral("9:2")};
    // The non-cash lines are 200 + 50 + 50 + 60 + 40 = 400, leaving 11.13. Two 20 notes give 40 in
    // cash and 28.87 change. Paying frees table 5 to status 0.
    QTest::newRow("cheque, two coupons, transfer, on account and cash on table 5")
        << QStringLiteral("T-5") << 1 << 0 << Edit([](PaymentSession &s) {
               QVERIFY(s.addCheque(cheque(u"CH-77"_s, 200)).ok());
               QVERIFY(s.addCoupon({QStringLiteral("1001"), QStringLiteral("วันเกิด"), 50}).ok());
               QVERIFY(s.addCoupon({QStringLiteral("1002"), QString(), 50}).ok());
               QVERIFY(s.addTransfer({QStringLiteral("123-4-56789-0"), QStringLiteral("SCB"),
                                      QStringLiteral("ไทยพาณิชย์"), 60})
                           .ok());
               QVERIFY(s.setCreditAmount(40).ok());
               s.cashAddNote(20);
               s.cashAddNote(20);
           })
        << 411.13 << 40.0 << 28.87 << 0.0 << 0.0 << QList<qint64>{2, 3, 4, 4}
        << QStringList{QStringLiteral("5:0"), QStringLiteral("9:2")};
    // The child table's row, numbered "5#1", is removed rather than set back to status 0.
    QTest::newRow("child table is removed")
        << QStringLiteral("T-5#1") << 1 << 0 << Edit([](PaymentSession &s) { s.cashExact(); }) << 411.13
        << 411.13 << 0.0 << 0.0 << 0.0 << QList<qint64>{} << QStringList{QStringLiteral("9:2")};
    // Document mode 2 pays on the return screen, so the row the payment must leave alone is this
    // hold's mode-1 row.
    QTest::newRow("return on the plain sale keeps the open sale")
        << QStringLiteral("0") << 2 << 0 << Edit([](PaymentSession &s) { s.cashExact(); }) << 411.13 << 411.13
        << 0.0 << 0.0 << 0.0 << QList<qint64>{} << QStringList{QStringLiteral("9:2")};
}

void TestPaymentSession::completion()
{
    QFETCH(QString, hold);
    QFETCH(int, docMode);
    QFETCH(int, roundMode);
    QFETCH(Edit, payment);
    QFETCH(double, total);
    QFETCH(double, cash);
    QFETCH(double, change);
    QFETCH(double, discount);
    QFETCH(double, round);
    QFETCH(QList<qint64>, payKinds);
    QFETCH(QStringList, tablesAfter);

    resetOrder(hold, docMode);
    // Rows the payment must leave alone: the other document mode of this hold and another hold.
    putLog(hold, 3 - docMode);
    putLog(QStringLiteral("7"), docMode);
    // Only table holds get a table row, numbered by the code after "T-".
    if (hold.startsWith(QLatin1String("T-")))
        putTable(hold.mid(2), 2);
    putTable(QStringLiteral("9"), 2);
    // The plain sale and the paid order each have their customer and salesperson.
    for (const QString &code : {QStringLiteral("0"), hold}) {
        holdOf(code).customerCode = QStringLiteral("C-") + code;
        holdOf(code).customerName = QStringLiteral("ลูกค้า ") + code;
        holdOf(code).saleCode = QStringLiteral("S-") + code;
        holdOf(code).saleName = QStringLiteral("พนักงาน ") + code;
    }
    // The rounding mode is global. It is set back at 1042, before the checks, so a failing check
    // does not leave it set for later rows.
    payTotalMoneyRoundMode() = roundMode;

    PaymentSession session(hold, docMode,
                           docMode == 1 ? PosScreenModeEnum::posSale : PosScreenModeEnum::posReturn);
    payment(session);
    session.reCalc();
    QVERIFY(session.canPay());
    // Each row starts from an emptied store, but the number noted beside it goes on: bill
    // numbers are never given twice.
    const QString noted = billState().lastDocNumber;
    const QString expected =
        QStringLiteral("POS2612-%1")
            .arg(noted.isEmpty() ? 1 : noted.section(QLatin1Char('-'), 1).toLongLong() + 1, 4, 10,
                 QLatin1Char('0'));
    const auto result = complete(session);
    payTotalMoneyRoundMode() = 0;
    QVERIFY(result.has_value());
    QCOMPARE(result->docNumber, expected);
    // The print hook succeeds in this test, so the result carries no print error.
    QVERIFY(!result->printError);

    const auto bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    const BillObjectBoxStruct &bill = bills.front();
    QCOMPARE(bill.doc_mode, std::int64_t(docMode));
    QCOMPARE(bill.total_amount, total);
    QCOMPARE(bill.pay_cash_amount, cash);
    QCOMPARE(bill.pay_cash_change, change);
    QCOMPARE(bill.total_discount, discount);
    QCOMPARE(bill.round_amount, round);
    // The detail total stays the sum of the lines, whatever the discount or rounding.
    QCOMPARE(bill.detail_total_amount, 411.13);
    QCOMPARE(bill.cashier_code, QStringLiteral("E01"));
    QCOMPARE(bill.table_number, hold.startsWith(QLatin1String("T-")) ? hold.mid(2) : QString());
    QCOMPARE(fromSatang(result->figures.change), change);

    const auto lines = stored<BillDetailObjectBoxStruct>();
    QCOMPARE(lines.size(), std::size_t(5));
    // The lines are stored in order. The fourth keeps its 45.63 with its satang.
    QCOMPARE(lines[3].barcode, QStringLiteral("8850004"));
    QCOMPARE(lines[3].total_amount, 45.63);

    const auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json);
    QVERIFY(payments.ok());
    QList<qint64> kinds;
    for (const BillPayObjectBoxStruct &p : *payments)
        kinds << p.trans_flag;
    QCOMPARE(kinds, payKinds);

    // Only this order's rows of its own document mode are gone.
    QCOMPARE(logRows(), (QStringList{hold + QLatin1Char('/') + QString::number(3 - docMode),
                                     QStringLiteral("7/") + QString::number(docMode)}));
    QStringList tables;
    for (const TableProcessObjectBoxStruct &t : stored<TableProcessObjectBoxStruct>())
        tables << t.number + QLatin1Char(':') + QString::number(t.table_status);
    QCOMPARE(tables, tablesAfter);

    // The bill, then its copy with the payment slip.
    QCOMPARE(hookCalls().prints.size(), std::size_t(2));
    // The first print has no top text. The copy carries the payment slip and no logo.
    QCOMPARE(hookCalls().prints[0].docNumber, expected);
    QCOMPARE(hookCalls().prints[0].topText, QString());
    QCOMPARE(hookCalls().prints[1].topText, QStringLiteral("สำเนา"));
    QVERIFY(hookCalls().prints[1].printPaySlip);
    QVERIFY(!hookCalls().prints[1].printLogo);
    // Exactly one upload follows the save.
    QCOMPARE(hookCalls().uploads, 1);

    // After paying, the active order falls back to the plain sale "0".
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));
    // The bill took the paid order's customer and salesperson; the order is clean for its next
    // guests and no other order lost its own.
    QCOMPARE(bill.customer_code, QStringLiteral("C-") + hold);
    QCOMPARE(bill.sale_code, QStringLiteral("S-") + hold);
    const PosHoldProcessModel &paid = holdOf(hold);
    // Joining the four fields checks all of them empty at once.
    QCOMPARE(paid.customerCode + paid.customerName + paid.saleCode + paid.saleName, QString());
    if (hold != QLatin1String("0")) {
        const PosHoldProcessModel &plain = holdOf(QStringLiteral("0"));
        QCOMPARE(plain.customerCode, QStringLiteral("C-0"));
        QCOMPARE(plain.customerName, QStringLiteral("ลูกค้า 0"));
        QCOMPARE(plain.saleCode, QStringLiteral("S-0"));
        QCOMPARE(plain.saleName, QStringLiteral("พนักงาน 0"));
    }
    QCOMPARE(holdOf(hold).payScreenData, PosPayModel());
    // Both the hold's record and the global record are empty again.
    QCOMPARE(payScreenData(), PosPayModel());
}

// A printer that fails after the save: the bill stays saved, the rest of completion runs, the
// result carries the failure and a reprint prints both again.
void TestPaymentSession::printFailureStillCompletes()
{
    resetOrder(QStringLiteral("T-5"));
    putTable(QStringLiteral("5"), 2);
    // From here, every print hook call reports "printer offline" on the next event loop turn.
    hookCalls().printFails = true;
    PaymentSession session(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale);
    session.cashExact();
    const auto result = complete(session);
    QVERIFY(result.has_value());
    QVERIFY(result->printError.has_value());
    QCOMPARE(result->printError->message, QStringLiteral("printer offline"));
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
    // The failed print still lets the rest run: the log rows are gone, table 5 is freed and the
    // upload counted.
    QCOMPARE(logRows(), QStringList());
    QCOMPARE(stored<TableProcessObjectBoxStruct>().front().table_status, std::int64_t(0));
    QCOMPARE(hookCalls().uploads, 1);
    // Both prints are still attempted even though each one fails.
    QCOMPARE(hookCalls().prints.size(), std::size_t(2));

    hookCalls().printFails = false;
    QSignalSpy reprinted(&session, &PaymentSession::reprintFinished);
    // The reprint asks the hook twice more for the same document number. The bill count stays at
    // 1, so the reprint saves nothing new.
    session.reprint();
    QTRY_COMPARE(reprinted.count(), 1);
    QVERIFY(reprinted.front().front().value<VoidResult>().ok());
    QCOMPARE(hookCalls().prints.size(), std::size_t(4));
    QCOMPARE(hookCalls().prints[2].docNumber, result->docNumber);
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
}

// A double tap, a second event while completion runs and a second page on the same order all
// leave one bill.
void TestPaymentSession::payRunsOnce()
{
    resetOrder(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    // A second page is opened on the same hold.
    PaymentSession second(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    session.cashExact();
    second.reCalc();
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QVERIFY(session.payProcessSave());
    // The second press is refused while the first completion runs, and so is pay on the other
    // page.
    QVERIFY(!session.payProcessSave());
    QVERIFY(!session.canPay());
    QVERIFY(!second.payProcessSave());
    QTRY_COMPARE(finished.count(), 1);
    // After completion, the emptied order leaves nothing to pay, so both pages stay refused.
    QVERIFY(!session.payProcessSave());
    // The paid order is empty now; nothing is billed from it again.
    QVERIFY(!second.payProcessSave());
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
}

// A save that cannot be made stores nothing at all, keeps the order and lets "pay" run again.
void TestPaymentSession::failedSaveStoresNothing()
{
    resetOrder(QStringLiteral("T-5"));
    putTable(QStringLiteral("5"), 2);
    // The cashier is kept so it can be put back; without a login, the save fails with
    // "bill.cashier".
    const auto cashier = userLogin();
    userLogin().reset();
    PaymentSession session(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale);
    session.cashExact();
    QSignalSpy failed(&session, &PaymentSession::completionFailed);
    // The press itself is accepted; the failure arrives later through completionFailed.
    QVERIFY(session.payProcessSave());
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.front().front().value<Error>().code, QStringLiteral("bill.cashier"));
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(0));
    // Nothing changes: five log rows, table 5 still at status 2, no prints and the active hold
    // unchanged.
    QCOMPARE(logRows().size(), 5);
    QCOMPARE(stored<TableProcessObjectBoxStruct>().front().table_status, std::int64_t(2));
    QCOMPARE(hookCalls().prints.size(), std::size_t(0));
    QCOMPARE(appState().activeHoldCode, QStringLiteral("T-5"));
    // After the failure, pay is offered again, and with the cashier back the same session saves
    // one bill.
    QVERIFY(session.canPay());

    userLogin() = cashier;
    QVERIFY(complete(session).has_value());
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
}

// While completion waits for its bill number (the back office is asked on the first bill of a
// month) the record or the order may change under it. The bill holds the payments of the press;
// a bill whose payments no longer cover the order is not saved at all.
void TestPaymentSession::completionSavesThePaymentsOfThePress_data()
{
    QTest::addColumn<Edit>("meanwhile");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<double>("cardSaved");

    QTest::newRow("card line removed")
        << Edit([](PaymentSession &s) { s.pay().credit_card.clear(); }) << true << 411.13;
    QTest::newRow("record replaced whole")
        << Edit([](PaymentSession &s) { s.pay() = PosPayModel(); }) << true << 411.13;
    QTest::newRow("order grew") << Edit([](PaymentSession &s) {
        s.hold()->posProcess.details.push_back(soldLine(u"8850006"_s, u"ข้าวเหนียว"_s, 1, 20));
        s.hold()->posProcess.total_amount = 431.13;
    }) << false << 0.0;
}

void TestPaymentSession::completionSavesThePaymentsOfThePress()
{
    QFETCH(Edit, meanwhile);
    QFETCH(bool, saved);
    QFETCH(double, cardSaved);
    resetOrder(QStringLiteral("T-5"));
    putTable(QStringLiteral("5"), 2);
    // The bill number waits for the back office until the test lets it go.
    std::function<void()> answer;
    // The fixture's number source is kept so it can be restored at 1226.
    auto source = lastDocNumberSource();
    // The replacement stores a callback instead of answering. The test calls it later, and it then
    // gives an empty number on the next event loop turn.
    lastDocNumberSource() = [&answer](const QString &, QObject *context,
                                      std::function<void(Result<QString>)> done) {
        answer = [context, done] { QTimer::singleShot(0, context, [done] { done(QString()); }); };
    };
    PaymentSession session(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale);
    session.pay().credit_card.push_back({u"ACC-1"_s, u"VISA"_s, u"วีซ่า"_s, u"1234"_s, u"A1"_s, 411.13});
    session.reCalc();
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QSignalSpy failed(&session, &PaymentSession::completionFailed);
    QVERIFY(session.payProcessSave());
    // Waiting until the callback is stored means completion is paused at the bill number.
    QTRY_VERIFY(bool(answer));
    // The edit lands between the press and the bill number.
    meanwhile(session);
    answer();
    QTRY_COMPARE(finished.count() + failed.count(), 1);
    lastDocNumberSource() = source;

    const auto bills = stored<BillObjectBoxStruct>();
    // When the card line is cleared or the record replaced, the bill keeps the card line of the
    // press. When the order has grown to 431.13, that card no longer covers it and nothing is
    // saved.
    QCOMPARE(bills.size(), std::size_t(saved ? 1 : 0));
    if (!saved) {
        // Not covered: no bill, the log rows and table status are unchanged, and the session is no
        // longer saving.
        QCOMPARE(failed.front().front().value<Error>().code, PaymentSession::kNotCovered);
        QCOMPARE(logRows().size(), 5);
        QCOMPARE(stored<TableProcessObjectBoxStruct>().front().table_status, std::int64_t(2));
        QVERIFY(!session.saving());
        return;
    }
    const auto payments = BillPayObjectBoxStruct::listFromJsonText(bills.front().pay_json);
    QVERIFY(payments.ok());
    // The one pay_json entry is the 411.13 card of the press; no cash was involved, so there is no
    // change.
    QCOMPARE(payments->size(), std::size_t(1));
    QCOMPARE(bills.front().sum_credit_card, cardSaved);
    QCOMPARE(bills.front().pay_cash_change, 0.0);
}

// The card and QR tabs ask before a line is typed in, before the terminal charges a card and
// before a QR is shown: at most what payments other than cash may still cover, refused as the
// other tabs refuse it.
void TestPaymentSession::cardAndQrAmountsFitTheDue_data()
{
    QTest::addColumn<Edit>("before");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code"); // "" when it fits

    const Edit nothing = [](PaymentSession &) {};
    QTest::newRow("the whole bill") << nothing << 411.13 << QString();
    // 4111.30 is ten times the due; 411.14 is one satang over.
    QTest::newRow("ten times the bill") << nothing << 4111.30 << PaymentSession::kOverDue;
    QTest::newRow("one satang over") << nothing << 411.14 << PaymentSession::kOverDue;
    QTest::newRow("zero") << nothing << 0.0 << PaymentSession::kIncomplete;
    // A 400 cheque leaves 11.13 for cards and QR; 11.14 passes it by one satang.
    QTest::newRow("what a cheque left")
        << Edit([](PaymentSession &s) { QVERIFY(s.addCheque(cheque(u"CH-1"_s, 400)).ok()); }) << 11.13
        << QString();
    QTest::newRow("more than a cheque left")
        << Edit([](PaymentSession &s) { QVERIFY(s.addCheque(cheque(u"CH-1"_s, 400)).ok()); }) << 11.14
        << PaymentSession::kOverDue;
    // 500 in cash does not narrow it; the whole 411.13 still fits.
    QTest::newRow("cash does not narrow it")
        << Edit([](PaymentSession &s) { s.cashAddNote(500); }) << 411.13 << QString();
}

void TestPaymentSession::cardAndQrAmountsFitTheDue()
{
    QFETCH(Edit, before);
    QFETCH(double, amount);
    QFETCH(QString, code);
    resetOrder(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    before(session);
    const VoidResult fits = session.fitsNonCash(amount);
    QCOMPARE(fits.ok(), code.isEmpty());
    // A refusal carries the same error code as the other tabs use.
    if (!fits)
        QCOMPARE(fits.error().code, code);
}

QTEST_GUILESS_MAIN(TestPaymentSession)
#include "tst_paymentsession.moc"
