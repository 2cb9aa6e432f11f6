/*
 * Checks the payment arithmetic in satang. computePayFigures turns an order total and a
 * PosPayModel into the rounding, the amount due, what remains, the change and the room left for
 * payments other than cash. heldDiscount turns a discount formula into an amount held to what the
 * coupons leave. loadPayTotalMoneyRoundMode reads the rounding mode from a settings store into a
 * global. The first three tests need only values, with no store or session. The last writes a
 * temporary settings file and sets the global back to 0 afterwards, so later tests start with
 * rounding off.
 */
#include "payment/screen/payfigures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestPayFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cashRounding_data();
    void cashRounding();
    void amountDue_data();
    void amountDue();
    void discountIsHeld_data();
    void discountIsHeld();
    void roundModeFromSettings_data();
    void roundModeFromSettings();
};

// Satang in, satang out: the step table on both sides of every boundary, negatives, and the
// amounts that doubles used to get wrong.
void TestPayFigures::cashRounding_data()
{
    // The total goes in as a double; round and due come back as satang.
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("rounding");
    QTest::addColumn<qint64>("round");
    QTest::addColumn<qint64>("due");

    // The rows trace the step table on the satang part: 0 to 12 goes down to .00, 13 to 37 to .25,
    // 38 to 62 to .50, 63 to 87 to .75 and 88 to 99 up to the next baht. round is the signed
    // satang added, so 100.13 gets +12 and is due 10025.
    QTest::newRow("100.10 down") << 100.10 << true << qint64(-10) << qint64(10000);
    QTest::newRow("100.12 down") << 100.12 << true << qint64(-12) << qint64(10000);
    QTest::newRow("100.13 up") << 100.13 << true << qint64(12) << qint64(10025);
    QTest::newRow("100.37 down") << 100.37 << true << qint64(-12) << qint64(10025);
    QTest::newRow("100.38 up") << 100.38 << true << qint64(12) << qint64(10050);
    QTest::newRow("100.62") << 100.62 << true << qint64(-12) << qint64(10050);
    QTest::newRow("100.63") << 100.63 << true << qint64(12) << qint64(10075);
    QTest::newRow("100.87") << 100.87 << true << qint64(-12) << qint64(10075);
    QTest::newRow("100.88") << 100.88 << true << qint64(12) << qint64(10100);
    // 100.99 needs only +1 satang to reach the next whole baht, 10100.
    QTest::newRow("100.99") << 100.99 << true << qint64(1) << qint64(10100);
    QTest::newRow("whole 100.00") << 100.00 << true << qint64(0) << qint64(10000);
    // Half a satang is taken up first, and the rounding is not rounded a second time: the amount
    // due is 100.25, never 100.255.
    QTest::newRow("100.125") << 100.125 << true << qint64(12) << qint64(10025);
    // -10.30 goes to -10.25, as the table takes .30 to .25: round is +5 and -1030 + 5 gives the
    // -1025 due.
    QTest::newRow("negative -10.30") << -10.30 << true << qint64(5) << qint64(-1025);
    // With rounding off, round is 0 and the due is the total in satang, 10013.
    QTest::newRow("rounding off") << 100.13 << false << qint64(0) << qint64(10013);
}

void TestPayFigures::cashRounding()
{
    QFETCH(double, total);
    QFETCH(bool, rounding);
    QFETCH(qint64, round);
    QFETCH(qint64, due);

    // An empty PosPayModel isolates the rounding: no payment changes round or totalAfterRound.
    const PayFigures f = computePayFigures(total, PosPayModel(), rounding);
    QCOMPARE(f.round, round);
    QCOMPARE(f.totalAfterRound, due);

    // Paying exactly the rounded due in cash must settle it, so cash is measured against the
    // rounded amount, not the raw total. For 100.13, cash of 100.25 leaves remaining 0.
    PosPayModel cash;
    cash.cash_amount = fromSatang(due);
    QVERIFY(computePayFigures(total, cash, rounding).fullyPaid());
    QCOMPARE(computePayFigures(total, cash, rounding).remaining, qint64(0));
}

void TestPayFigures::amountDue_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<PosPayModel>("pay");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<qint64>("change");
    QTest::addColumn<qint64>("room");

    // 8.74 and 114.71 are 874 and 11471 satang, which add to exactly 12345, so nothing remains.
    PosPayModel twoQr;
    twoQr.qr = {PayQrModel(8.74, QStringLiteral("A"), QStringLiteral("a")),
                PayQrModel(114.71, QStringLiteral("B"), QStringLiteral("b"))};
    QTest::newRow("two QR lines reach exactly 0") << 123.45 << twoQr << qint64(0) << qint64(0) << qint64(0);

    PosPayModel cashAndCard;
    cashAndCard.cash_amount = 30;
    cashAndCard.credit_card = {{u"KB"_s, u"VISA"_s, u"วีซ่า"_s, u"4111"_s, u"A1"_s, 50}};
    // remaining 10000 - 3000 - 5000 = 2000. The room is 10000 less the 5000 card only, because
    // cash does not narrow what non-cash payments may still cover.
    QTest::newRow("cash 30 and card 50 on 100")
        << 100.0 << cashAndCard << qint64(2000) << qint64(0) << qint64(5000);

    PosPayModel overCash;
    overCash.cash_amount = 120;
    // Cash beyond the due gives a negative remaining of -2000 and the same 2000 as change. The
    // room stays the full 10000.
    QTest::newRow("cash 120 on 100 gives 20 change")
        << 100.0 << overCash << qint64(-2000) << qint64(2000) << qint64(10000);

    PosPayModel discountAndCredit;
    discountAndCredit.discount_amount = 10;
    discountAndCredit.credit_amount = 90;
    // 10000 less the 1000 discount and the 9000 on account leaves 0 remaining and 0 room, so the
    // amount on account counts against the room.
    QTest::newRow("discount 10, on account 90")
        << 100.0 << discountAndCredit << qint64(0) << qint64(0) << qint64(0);

    // Change is cash less what was due before cash: 500 cash after a 300 coupon on 411.13.
    PosPayModel couponAndCash;
    couponAndCash.coupon = {{QStringLiteral("C1"), QString(), 300}};
    couponAndCash.cash_amount = 500;
    // 41113 - 30000 = 11113 is due before cash and is also the room. 50000 cash - 11113 = 38887
    // change.
    QTest::newRow("coupon then cash")
        << 411.13 << couponAndCash << qint64(-38887) << qint64(38887) << qint64(11113);

    // Lines held in more than whole satang are taken to the satang.
    PosPayModel fractions;
    // 10.555 is taken to 1056 satang, and 1056 + 8944 cash = 10000 exactly. The room is 10000 -
    // 1056 = 8944.
    fractions.cheque = {{Timestamp(), u"KTB"_s, u"กรุงไทย"_s, u"1"_s, u"CH1"_s, 10.555}};
    fractions.cash_amount = 89.44;
    QTest::newRow("half satang lines") << 100.0 << fractions << qint64(0) << qint64(0) << qint64(8944);
}

void TestPayFigures::amountDue()
{
    QFETCH(double, total);
    QFETCH(PosPayModel, pay);
    QFETCH(qint64, remaining);
    QFETCH(qint64, change);
    QFETCH(qint64, room);

    // Rounding is off here, so remaining and change are measured against the unrounded total.
    const PayFigures f = computePayFigures(total, pay, false);
    QCOMPARE(f.remaining, remaining);
    QCOMPARE(f.change, change);
    QCOMPARE(f.nonCashRoom, room);
    // Two invariants hold for every row: fullyPaid means nothing positive remains, and paid is the
    // sum of the cash and non-cash parts.
    QCOMPARE(f.fullyPaid(), remaining <= 0);
    QCOMPARE(f.paid, f.cash + f.nonCash);
}

void TestPayFigures::discountIsHeld_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("coupon");
    QTest::addColumn<qint64>("discount");

    // A percent term applies to what earlier terms left. 10%,50 is 10000 + 5000. 10%,10% is 10000
    // plus 10% of 90000, 19000 in all.
    QTest::newRow("10%,50 on 1000") << QStringLiteral("10%,50") << 1000.0 << 0.0 << qint64(15000);
    QTest::newRow("10%,10% on 1000") << QStringLiteral("10%,10%") << 1000.0 << 0.0 << qint64(19000);
    // 15% of 333 is 49.95 exactly, 4995. 10% of 333.33 is 33.333, which is taken to 3333.
    QTest::newRow("15% on 333 to the satang") << QStringLiteral("15%") << 333.0 << 0.0 << qint64(4995);
    QTest::newRow("10% on 333.33 rounds") << QStringLiteral("10%") << 333.33 << 0.0 << qint64(3333);
    // 100% plus 10 would come to 1010; it is held to the 1000 total.
    QTest::newRow("100%,10 held to the total")
        << QStringLiteral("100%,10") << 1000.0 << 0.0 << qint64(100000);
    // 90% of 1000 is 900, held to the 800 that the 200 coupon leaves.
    QTest::newRow("held to what the coupon left")
        << QStringLiteral("90%") << 1000.0 << 200.0 << qint64(80000);
    // A negative term yields no discount, never a surcharge.
    QTest::newRow("a negative term never adds") << QStringLiteral("-50") << 1000.0 << 0.0 << qint64(0);
    QTest::newRow("empty") << QString() << 1000.0 << 0.0 << qint64(0);
}

void TestPayFigures::discountIsHeld()
{
    QFETCH(QString, formula);
    QFETCH(double, total);
    QFETCH(double, coupon);
    QFETCH(qint64, discount);

    PosPayModel pay;
    if (coupon > 0)
        pay.coupon = {{QStringLiteral("C1"), QString(), coupon}};
    QCOMPARE(heldDiscount(formula, total, pay), discount);

    // A record that holds more (read from a peer) is held the same way by the recalculation.
    pay.discount_amount = total * 2;
    const PayFigures f = computePayFigures(total, pay, false);
    QCOMPARE(f.discount, toSatang(total) - toSatang(coupon));
    QVERIFY(f.totalAfterDiscount >= f.nonCash);
}

void TestPayFigures::roundModeFromSettings_data()
{
    QTest::addColumn<QByteArray>("stored"); // JSON of the value, "" for none
    QTest::addColumn<int>("mode");
    QTest::newRow("1 rounds") << QByteArray("1") << 1;
    QTest::newRow("2 is another mode") << QByteArray("2") << 2;
    QTest::newRow("missing is off") << QByteArray() << 0;
    QTest::newRow("text is off") << QByteArray(R"("1")") << 0;
}

void TestPayFigures::roundModeFromSettings()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QTemporaryDir dir;
    KeyValueStore settings(dir.filePath(QStringLiteral("settings.json")));
    // The empty row writes nothing, so the key is absent from the store.
    if (!stored.isEmpty())
        QVERIFY(settings.setValue(QStringLiteral("pay_total_money_round_mode"), *json::parse(stored)).ok());
    // The global is set to 7 first, so a load that left it alone would fail even the rows that
    // expect 0.
    payTotalMoneyRoundMode() = 7;
    loadPayTotalMoneyRoundMode(settings);
    QCOMPARE(payTotalMoneyRoundMode(), mode);
    // The mode is a process-wide global; it is put back to off so other tests do not inherit it.
    payTotalMoneyRoundMode() = 0;
}

QTEST_GUILESS_MAIN(TestPayFigures)
#include "tst_payfigures.moc"
