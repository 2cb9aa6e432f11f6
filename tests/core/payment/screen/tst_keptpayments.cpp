// Payments taken at the payment page are in the store as soon as they are recorded, with the open
// order they pay; a start finds them again and tells the cashier; the bill takes them over in its
// own write, so none is lost and none counted twice. The restart itself, with a real kill, is
// tests/crash/tst_takentenders; the tenders of orders cleared, moved, merged, closed from a staff
// device or sent back by a remote terminal are tests/core/lan/tst_tenderowners.

#include "payfixture.h"

#include "common/cashiernotices.h"
#include "common/translation.h"
#include "common/paths.h"
#include "order/takentenders.h"
#include "payment/screen/paymentsession.h"
#include "store/entities/tenderobjectboxstruct.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::paytest;
using namespace Qt::StringLiterals;

namespace
{

using Edit = std::function<void(PaymentSession &)>;

const PayQrModel kQr(200, u"0812345678"_s, u"PromptPay"_s);
const PayCreditCardModel kCard{u"VISA"_s, u"VISA"_s, u"SOMCHAI"_s, u"1234"_s, u"A1B2C3"_s, 100};

// "kind amount" of every kept tender of the hold, oldest first.
QStringList keptOf(const QString &hold)
{
    QStringList out;
    for (const TenderObjectBoxStruct &t : stored<TenderObjectBoxStruct>())
        if (t.hold_code == hold)
            out << t.kind + u' ' + QString::number(t.amount, 'f', 2);
    return out;
}

std::optional<PayCompletionResult> complete(PaymentSession &session)
{
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QSignalSpy failed(&session, &PaymentSession::completionFailed);
    if (!session.payProcessSave())
        return std::nullopt;
    if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 5000) || finished.isEmpty())
        return std::nullopt;
    return finished.front().front().value<PayCompletionResult>();
}

// The store closed and opened again in this process, as a start opens it.
bool reopenStore()
{
    objectBoxCloseForTests();
    return objectBoxInit(terminalModel()).ok();
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestKeptPayments : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_docs;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void everyTenderIsKeptAsItIsRecorded_data();
    void everyTenderIsKeptAsItIsRecorded();
    void theBillTakesTheTendersOverInItsWrite_data();
    void theBillTakesTheTendersOverInItsWrite();
    void aStartBringsTheTendersBack();
};

void TestKeptPayments::initTestCase()
{
    QVERIFY(m_docs.isValid());
    QVERIFY(openShop(m_docs.path()));
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = u"en"_s;
    languageSelect();
}

void TestKeptPayments::cleanupTestCase()
{
    billSaveCheckpoint() = nullptr;
    closeShop();
}

// Every way a payment other than cash is recorded: the card and QR tabs put their line into the
// record and tell the screen (refresh), the other tabs go through the session. The tender is in
// the store when the call returns, before the event loop runs again; deleting the line removes
// it. Cash and the discount are no money taken and keep nothing; the amount put on account is
// kept beside the tenders, as the guests' own.
void TestKeptPayments::everyTenderIsKeptAsItIsRecorded_data()
{
    QTest::addColumn<Edit>("take");
    QTest::addColumn<Edit>("remove");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("QR confirmed") << Edit([](PaymentSession &s) {
        s.pay().qr.push_back(kQr);
        s.refresh();
    }) << Edit([](PaymentSession &s) {
        s.pay().qr.clear();
        s.refresh();
    }) << QStringList{u"qr 200.00"_s};
    QTest::newRow("card approved") << Edit([](PaymentSession &s) {
        s.pay().credit_card.push_back(kCard);
        s.refresh();
    }) << Edit([](PaymentSession &s) {
        s.pay().credit_card.clear();
        s.refresh();
    }) << QStringList{u"credit_card 100.00"_s};
    QTest::newRow("transfer") << Edit([](PaymentSession &s) {
        (void)s.addTransfer({u"KB01"_s, u"SCB"_s, u"ไทยพาณิชย์"_s, 150});
    }) << Edit([](PaymentSession &s) { s.removeTransfer(0); }) << QStringList{u"transfer 150.00"_s};
    QTest::newRow("cheque") << Edit([](PaymentSession &s) {
        (void)s.addCheque({kNow, u"KTB"_s, u"กรุงไทย"_s, u"0012"_s, u"C-77"_s, 120.5});
    }) << Edit([](PaymentSession &s) { s.removeCheque(0); }) << QStringList{u"cheque 120.50"_s};
    QTest::newRow("coupon") << Edit([](PaymentSession &s) {
        (void)s.addCoupon({u"CP-1"_s, u"ส่วนลดวันเกิด"_s, 50});
    }) << Edit([](PaymentSession &s) { s.removeCoupon(0); }) << QStringList{u"coupon 50.00"_s};
    QTest::newRow("two QR, one deleted") << Edit([](PaymentSession &s) {
        s.pay().qr.push_back(kQr);
        s.refresh();
        s.pay().qr.emplace_back(60, u"TRUEMONEY"_s, u"TrueMoney"_s);
        s.refresh();
    }) << Edit([](PaymentSession &s) {
        s.pay().qr.erase(s.pay().qr.begin());
        s.refresh();
    }) << QStringList{u"qr 200.00"_s, u"qr 60.00"_s};
    QTest::newRow("cash is not kept") << Edit([](PaymentSession &s) { s.cashAddNote(500); })
                                      << Edit([](PaymentSession &s) { s.cashClear(); }) << QStringList{};
    QTest::newRow("on account") << Edit([](PaymentSession &s) { (void)s.setCreditAmount(100); })
                                << Edit([](PaymentSession &s) { (void)s.setCreditAmount(0); })
                                << QStringList{u"on_account 100.00"_s};
    QTest::newRow("discount is not kept") << Edit([](PaymentSession &s) { s.applyDiscountFormula(u"10%"_s); })
                                          << Edit([](PaymentSession &s) { s.applyDiscountFormula(QString()); })
                                          << QStringList{};
}

void TestKeptPayments::everyTenderIsKeptAsItIsRecorded()
{
    QFETCH(Edit, take);
    QFETCH(Edit, remove);
    QFETCH(QStringList, kept);

    resetOrder(u"T-5"_s);
    PaymentSession session(u"T-5"_s, 1, PosScreenModeEnum::posSale);
    session.open();
    take(session);
    QCOMPARE(keptOf(u"T-5"_s), kept);
    QCOMPARE(keptOf(u"0"_s), QStringList());
    remove(session);
    QCOMPARE(keptOf(u"T-5"_s), kept.mid(1));
}

// The bill takes the kept tenders over in its own write transaction: saved, they are gone from the
// store; a save stopped at any of its writes stores no bill and leaves every tender kept.
void TestKeptPayments::theBillTakesTheTendersOverInItsWrite_data()
{
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<int>("bills");
    QTest::addColumn<QStringList>("keptAfter");

    const QStringList both{u"credit_card 100.00"_s, u"qr 200.00"_s};
    QTest::newRow("saved") << QString() << 1 << QStringList();
    QTest::newRow("stopped after the header") << u"header"_s << 0 << both;
    QTest::newRow("stopped after the command rows") << u"pos_log"_s << 0 << both;
    QTest::newRow("stopped after the take-over") << u"tenders"_s << 0 << both;
}

void TestKeptPayments::theBillTakesTheTendersOverInItsWrite()
{
    QFETCH(QString, failAt);
    QFETCH(int, bills);
    QFETCH(QStringList, keptAfter);

    resetOrder(u"0"_s);
    billSaveCheckpoint() = [failAt](const QString &step) -> VoidResult {
        if (step == failAt)
            return makeError(u"test.stop"_s, step);
        return {};
    };
    PaymentSession session(u"0"_s, 1, PosScreenModeEnum::posSale);
    session.open();
    session.pay().credit_card.push_back(kCard);
    session.refresh();
    session.pay().qr.push_back(kQr);
    session.refresh();
    session.cashExact();
    const std::optional<PayCompletionResult> done = complete(session);
    billSaveCheckpoint() = nullptr;
    QCOMPARE(done.has_value(), bills == 1);
    QCOMPARE(int(stored<BillObjectBoxStruct>().size()), bills);
    QCOMPARE(keptOf(u"0"_s), keptAfter);
    if (bills == 1) {
        const BillObjectBoxStruct bill = stored<BillObjectBoxStruct>().front();
        QCOMPARE(bill.sum_qr_code, 200.0);
        QCOMPARE(bill.sum_credit_card, 100.0);
        QCOMPARE(bill.pay_cash_amount, 111.13);
        // The paid order holds no payment any more: the next guests start from nothing.
        QCOMPARE(holdOf(u"0"_s).payScreenData, PosPayModel());
    } else {
        QCOMPARE(holdOf(u"0"_s).payScreenData.qr, std::vector<PayQrModel>{kQr});
    }
}

// A start puts the kept tenders back into their open orders (one that the hold results lack is
// added) and tells the cashier of each, in the cashier's language; so does the amount put on
// account, with the member it was put on. The store opened again in the same run adds nothing
// twice and tells nothing twice.
void TestKeptPayments::aStartBringsTheTendersBack()
{
    resetOrder(u"0"_s);
    {
        PaymentSession session(u"0"_s, 1, PosScreenModeEnum::posSale);
        session.pay().qr.push_back(kQr);
        session.refresh();
    }
    QVERIFY(keepTenders(*objectBoxStore(), PosHoldProcessModel(u"T-12"_s, {.customerCode = u"M001"_s}), 1,
                        [] {
                            PosPayModel p;
                            p.credit_card.push_back(kCard);
                            p.credit_amount = 30;
                            return p;
                        }())
                .ok());
    (void)cashierNotices().takeAll();
    // What a new process has: open orders without payments.
    for (PosHoldProcessModel &hold : posHoldProcessResult())
        hold.payScreenData = PosPayModel();
    resetPayScreenData();
    QCOMPARE(findPosHoldProcessResultIndex(u"T-12"_s), -1); // no table row: not loaded

    QVERIFY(reopenStore());
    QCOMPARE(holdOf(u"0"_s).payScreenData.qr, std::vector<PayQrModel>{kQr});
    QVERIFY(findPosHoldProcessResultIndex(u"T-12"_s) >= 0);
    QCOMPARE(holdOf(u"T-12"_s).payScreenData.credit_card, std::vector<PayCreditCardModel>{kCard});
    QCOMPARE(holdOf(u"T-12"_s).tableNumber, u"12"_s);
    QCOMPARE(holdOf(u"T-12"_s).payScreenData.credit_amount, 30.0);
    QCOMPARE(holdOf(u"T-12"_s).customerCode, u"M001"_s);
    QCOMPARE(cashierNotices().takeAll(),
             (QStringList{u"200.00 by PromptPay was taken before the restart"_s,
                          u"100.00 by Credit card VISA was taken before the restart (order 12)"_s,
                          u"30.00 was put on the account of M001 before the restart (order 12)"_s}));

    QVERIFY(reopenStore());
    QCOMPARE(holdOf(u"0"_s).payScreenData.qr, std::vector<PayQrModel>{kQr});
    QCOMPARE(holdOf(u"T-12"_s).payScreenData.credit_card.size(), std::size_t(1));
    QCOMPARE(holdOf(u"T-12"_s).payScreenData.credit_amount, 30.0);
    QCOMPARE(cashierNotices().takeAll(), QStringList());

    // The payment page of the order asks only the rest.
    PaymentSession session(u"0"_s, 1, PosScreenModeEnum::posSale);
    QCOMPARE(session.diffAmount(), 211.13);
}

QTEST_GUILESS_MAIN(TestKeptPayments)
#include "tst_keptpayments.moc"
