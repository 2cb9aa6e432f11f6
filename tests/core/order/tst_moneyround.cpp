/*
 * Checks two money roundings. roundMoneyForPay moves an amount to a cash step from a step table,
 * and roundFixed2 rounds to two decimals. byDecimalText gives a reference answer taken from the
 * exact decimal expansion of a double. Each fixed2 case is compared with both a hand-written value
 * and that reference. A seeded random run then compares roundFixed2 with the reference over many
 * price-times-quantity products.
 */
#include "order/moneyround.h"

#include <QTest>

#include <cmath>
#include <cstdio>
#include <random>

using namespace zelu;

namespace
{

// The value written out by its exact decimal expansion, cut after the hundredths and rounded
// half away from zero by the next digit, read back.
double byDecimalText(double value)
{
    // The largest double has 309 integer digits, and 309 + 1 + 60 = 370 characters fits in 512.
    // Only the third decimal digit is read afterwards.
    char text[512];
    std::snprintf(text, sizeof text, "%.60f", std::fabs(value));
    const QString exact = QString::fromLatin1(text);
    const qsizetype dot = exact.indexOf(QLatin1Char('.'));
    // Only the third decimal decides. For example, 1.115 is stored as 1.11499…, so its third digit
    // 4 rounds down to 1.11.
    const bool up = exact.at(dot + 3).digitValue() >= 5;
    // Joins the integer part and two decimals; "2.67499…" becomes "267", which is read back as
    // 2.67.
    const QString digits = exact.left(dot) + exact.mid(dot + 1, 2);
    const double hundredths = digits.toDouble() + (up ? 1 : 0);
    // Rounding the absolute value and restoring the sign here makes negatives round away from zero
    // too.
    return std::copysign(hundredths / 100.0, value);
}

} // namespace

class TestMoneyRound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cashSteps_data();
    void cashSteps();
    void emptyTableRoundsToWhole();
    void fixed2_data();
    void fixed2();
    void fixed2AgreesWithDecimalText();
};

// Every boundary of the step table, the amounts that only the two-decimal pre-rounding moves,
// and negative amounts, whose floor lies below them.
void TestMoneyRound::cashSteps_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("expected");

    // From these rows: fractions .01–.12 go to .00, .13–.37 to .25, .38–.62 to .50, .63–.87 to
    // .75, and .88–.99 to the next whole. The amount is first rounded to two decimals, so 100.125
    // becomes 100.13 and then .25. 100.004, whose two-decimal value is already whole, and 0.995,
    // which pre-rounds to 1.00, both come back unchanged.
    QTest::newRow("100.10 down") << 100.10 << 100.00;
    QTest::newRow("100.01 down") << 100.01 << 100.00;
    QTest::newRow("100.12 down") << 100.12 << 100.00;
    QTest::newRow("100.13 up to .25") << 100.13 << 100.25;
    QTest::newRow("100.37 down to .25") << 100.37 << 100.25;
    QTest::newRow("100.38 up to .50") << 100.38 << 100.50;
    QTest::newRow("100.62 down to .50") << 100.62 << 100.50;
    QTest::newRow("100.63 up to .75") << 100.63 << 100.75;
    QTest::newRow("100.87 down to .75") << 100.87 << 100.75;
    QTest::newRow("100.88 up to 101") << 100.88 << 101.00;
    QTest::newRow("100.99 up to 101") << 100.99 << 101.00;
    QTest::newRow("whole stays") << 100.00 << 100.00;
    QTest::newRow("zero stays") << 0.0 << 0.0;
    QTest::newRow("100.004 unchanged, unrounded") << 100.004 << 100.004;
    QTest::newRow("100.125 rounds to 100.13 first") << 100.125 << 100.25;
    QTest::newRow("140.13 order total") << 140.13 << 140.25;
    // The fraction is measured from the floor: -10.30 has floor -11 and fraction .70, which moves
    // up to .75, giving -10.25.
    QTest::newRow("-10.30: floor -11, fraction .70") << -10.30 << -10.25;
    QTest::newRow("-0.05: floor -1, fraction .95") << -0.05 << 0.0;
    QTest::newRow("0.995 pre-rounds to a whole 1.00: given back") << 0.995 << 0.995;
}

void TestMoneyRound::cashSteps()
{
    QFETCH(double, amount);
    QFETCH(double, expected);
    QCOMPARE(roundMoneyForPay(amount), expected);
}

void TestMoneyRound::emptyTableRoundsToWhole()
{
    // An empty step table rounds to the nearest whole with halves away from zero, so -2.5 gives
    // -3. The default table has 5 steps.
    QCOMPARE(roundMoneyForPay(100.49, {}), 100.0);
    QCOMPARE(roundMoneyForPay(100.5, {}), 101.0);
    QCOMPARE(roundMoneyForPay(-2.5, {}), -3.0);
    QCOMPARE(payTotalMoneyRoundStep().size(), std::size_t(5));
}

// The exact binary value decides, halves go away from zero; the cases where a plain
// "x * 100 then round" answers otherwise are the ones that matter.
void TestMoneyRound::fixed2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("1.115 is below the half") << 1.115 << 1.11;
    QTest::newRow("1.005 is below the half") << 1.005 << 1.00;
    QTest::newRow("2.675 is below the half") << 2.675 << 2.67;
    QTest::newRow("0.125 is an exact half: away") << 0.125 << 0.13;
    QTest::newRow("-0.125 is an exact half: away") << -0.125 << -0.13;
    QTest::newRow("0.375 is an exact half: away") << 0.375 << 0.38;
    QTest::newRow("1.135 is above the half") << 1.135 << 1.14;
    QTest::newRow("3 x 0.35") << 3 * 0.35 << 1.05;
    QTest::newRow("3 x 33.33") << 3 * 33.33 << 99.99;
    QTest::newRow("0.1 x 3") << 0.1 * 3 << 0.30;
    QTest::newRow("whole") << 42.0 << 42.0;
    QTest::newRow("tiny") << 0.004999 << 0.0;
    QTest::newRow("negative below half") << -1.115 << -1.11;
    // At 2e13 the gap between doubles is 2^-8, about 0.0039, so .5 is held exactly and already has
    // two decimals.
    QTest::newRow("large, exact half") << 12345678901234.125 << 12345678901234.13;
    QTest::newRow("large") << 20000000000000.5 << 20000000000000.5;
}

void TestMoneyRound::fixed2()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(roundFixed2(value), expected);
    QCOMPARE(roundFixed2(value), byDecimalText(value));
}

// Products of prices and quantities as the replay forms them, against the decimal text.
void TestMoneyRound::fixed2AgreesWithDecimalText()
{
    // The fixed seed makes any failure repeat. Prices are whole cents up to ±5000 and quantities
    // whole thousandths up to ±20. On failure, the operands are printed to 17 significant digits
    // so the product can be rebuilt exactly.
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int> cents(-500000, 500000);
    std::uniform_int_distribution<int> thousandths(-20000, 20000);
    for (int i = 0; i < 200000; ++i) {
        const double price = cents(random) / 100.0;
        const double qty = thousandths(random) / 1000.0;
        const double product = price * qty;
        if (roundFixed2(product) != byDecimalText(product))
            QFAIL(qPrintable(QStringLiteral("%1 x %2").arg(price, 0, 'g', 17).arg(qty, 0, 'g', 17)));
    }
}

QTEST_GUILESS_MAIN(TestMoneyRound)
#include "tst_moneyround.moc"
