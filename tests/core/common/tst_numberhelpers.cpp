/*
 * Table-driven checks of the money and number helpers: reading typed numbers, discount formulas,
 * half-away-from-zero rounding, display patterns, baht-to-satang conversion, entry bounds and the
 * cash pad's text limit. Each test slot has a matching _data slot, and Qt Test feeds its rows in
 * one at a time through QFETCH. Doubles are compared as 17-digit text through exact, so a result
 * one bit off fails instead of passing QCOMPARE's fuzzy double comparison. Satang results are
 * compared as whole qint64 counts, and refusals are checked through Result error codes or
 * non-empty messages.
 */
#include "common/discountformula.h"
#include "common/entrybounds.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/rounddouble.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{
// Every digit of a double, so a result off by one unit in the last place shows.
QString exact(double v)
{
    // Seventeen significant digits are enough to tell any two distinct doubles apart, so a
    // neighbour one unit in the last place away prints differently.
    return QString::number(v, 'g', 17);
}
} // namespace

class TestNumberHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textToNumber_data();
    void textToNumber();
    void discountFormula_data();
    void discountFormula();
    void roundDouble_data();
    void roundDouble();
    void roundDoubleKeepsNonFinite();
    void roundDoubleCheckedRefusesNonFinite_data();
    void roundDoubleCheckedRefusesNonFinite();
    void numberPatterns_data();
    void numberPatterns();
    void trailingZero_data();
    void trailingZero();
    void satangConversion_data();
    void satangConversion();
    void entryBounds_data();
    void entryBounds();
    void valuesTakenInWholeUnits_data();
    void valuesTakenInWholeUnits();
    void lineAmountsInSatang_data();
    void lineAmountsInSatang();
    void amountTextGrowth();
};

void TestNumberHelpers::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << u""_s << true << 0.0;
    QTest::newRow("blanks only") << u"    "_s << true << 0.0;
    QTest::newRow("blanks around and inside") << u"  1 2.5  "_s << true << 12.5;
    QTest::newRow("tab around") << u"\t7\t"_s << true << 7.0;
    // Signs are dropped, not honoured, so typed text cannot give a negative number; the exponent's
    // own sign goes too, which turns 1e-3 into 1e3 = 1000.
    QTest::newRow("minus dropped") << u"-5"_s << true << 5.0;
    QTest::newRow("plus dropped") << u"+5"_s << true << 5.0;
    QTest::newRow("multiplication mark") << u"x3"_s << true << 3.0;
    QTest::newRow("capital mark") << u"3X"_s << true << 3.0;
    QTest::newRow("leading point") << u".5"_s << true << 0.5;
    QTest::newRow("trailing point") << u"5."_s << true << 5.0;
    QTest::newRow("exponent") << u"1e3"_s << true << 1000.0;
    QTest::newRow("exponent sign is dropped too") << u"1e-3"_s << true << 1000.0;
    // Every refused row reports the code "format"; 1e400 is refused because it is past the largest
    // double.
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
    QTest::newRow("lone mark") << u"X"_s << false << 0.0;
    QTest::newRow("letters") << u"abc"_s << false << 0.0;
    QTest::newRow("thousands comma") << u"1,000"_s << false << 0.0;
    QTest::newRow("thai digits") << u"๕"_s << false << 0.0;
    QTest::newRow("infinity word") << u"Infinity"_s << false << 0.0;
    QTest::newRow("overflow") << u"1e400"_s << false << 0.0;
}

void TestNumberHelpers::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    const Result<double> r = calcTextToNumber(text);
    // On a refusal only the error code is checked; the value is read only when the text was
    // accepted.
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(exact(r.value()), exact(expected));
    else
        QCOMPARE(r.error().code, QStringLiteral("format"));
}

void TestNumberHelpers::discountFormula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("expected");

    QTest::newRow("percent") << u"10%"_s << 200.0 << 20.0;
    QTest::newRow("percent then amount") << u"10%,20"_s << 200.0 << 40.0;
    // Terms apply left to right, and each percentage is taken of what is left after the earlier
    // terms: 20 off 200 leaves 180, and 10% of 180 is 18, so the total is 38.
    QTest::newRow("amount then percent of the rest") << u"20,10%"_s << 200.0 << 38.0;
    // 10% of 100 is 10, then 10% of the remaining 90 is 9, giving 19 rather than 20.
    QTest::newRow("percent of percent") << u"10%,10%"_s << 100.0 << 19.0;
    QTest::newRow("blank before percent") << u"10 %"_s << 200.0 << 20.0;
    QTest::newRow("blanks everywhere") << u" 10 , 5 "_s << 100.0 << 15.0;
    QTest::newRow("empty") << u""_s << 100.0 << 0.0;
    QTest::newRow("letters") << u"abc"_s << 100.0 << 0.0;
    // A term that does not read as a number adds nothing, and the other terms still count; the
    // same holds for the overflowing 1e400 and for the empty terms in ",,5,".
    QTest::newRow("bad term skipped") << u"10%,abc,5"_s << 100.0 << 15.0;
    // The comma always separates terms, so 1,000 becomes the terms 1 and 000, worth 1 + 0.
    QTest::newRow("comma splits thousands") << u"1,000"_s << 100.0 << 1.0;
    // A percent sign that is not at the end of its term does not make a percentage: 5%5 yields 55.
    QTest::newRow("percent sign inside") << u"5%5"_s << 100.0 << 55.0;
    // Nothing caps the result at the amount or keeps it positive: 150% of 100 is 150, and a term
    // of -10 gives -10.
    QTest::newRow("over the amount") << u"150%"_s << 100.0 << 150.0;
    QTest::newRow("negative term") << u"-10"_s << 100.0 << -10.0;
    QTest::newRow("lone percent") << u"%"_s << 100.0 << 0.0;
    QTest::newRow("empty terms") << u",,5,"_s << 100.0 << 5.0;
    QTest::newRow("fraction percent") << u"2.5%"_s << 200.0 << 5.0;
    // The result is the raw product, 10 × 33.333 / 100, and is not rounded to cents.
    QTest::newRow("not rounded") << u"33.333%"_s << 10.0 << 10.0 * 33.333 / 100;
    QTest::newRow("overflowing term skipped") << u"1e400,5"_s << 100.0 << 5.0;
}

void TestNumberHelpers::discountFormula()
{
    QFETCH(QString, formula);
    QFETCH(double, amount);
    QFETCH(double, expected);

    QCOMPARE(exact(calcDiscountFormula(formula, amount)), exact(expected));
}

void TestNumberHelpers::roundDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("expected");

    QTest::newRow("half up at 2") << 0.125 << 2 << 0.13;
    QTest::newRow("half away from zero, negative") << -0.125 << 2 << -0.13;
    QTest::newRow("half at 0") << 2.5 << 0 << 3.0;
    QTest::newRow("negative half at 0") << -2.5 << 0 << -3.0;
    // The value is scaled by a power of ten and the product is rounded. 2.675 is stored a hair
    // below 2.675, yet 2.675 × 100 comes out as exactly 267.5 and rounds to 268.
    QTest::newRow("2.675 product reaches the half") << 2.675 << 2 << 2.68;
    // 1.005 × 100 stays just under 100.5, so the result is 1.00; likewise 0.285 × 100 stays under
    // 28.5, giving 0.28.
    QTest::newRow("1.005 product stays below the half") << 1.005 << 2 << 1.0;
    QTest::newRow("0.285 product stays below the half") << 0.285 << 2 << 0.28;
    QTest::newRow("three places") << 1234.5675 << 3 << 1234.568;
    QTest::newRow("one place") << 0.05 << 1 << 0.1;
    QTest::newRow("four places use the power") << 1.23456 << 4 << 1.2346;
    QTest::newRow("whole stays") << 42.0 << 2 << 42.0;
    // Negative places scale by 10^-1: 15 becomes 1.5, rounds to 2, and is scaled back to 20.
    QTest::newRow("negative places round to tens") << 15.0 << -1 << 20.0;
    QTest::newRow("large amount") << 123456789.125 << 2 << 123456789.13;
}

void TestNumberHelpers::roundDouble()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, expected);

    QCOMPARE(exact(zelu::roundDouble(value, places)), exact(expected));
}

void TestNumberHelpers::roundDoubleKeepsNonFinite()
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN never equals itself, so it is checked with isnan instead of being compared.
    QVERIFY(std::isnan(zelu::roundDouble(std::nan(""), 2)));
    QCOMPARE(zelu::roundDouble(inf, 2), inf);
    QCOMPARE(zelu::roundDouble(1e307, 2), 1e307); // the product overflows: the value comes back
}

void TestNumberHelpers::roundDoubleCheckedRefusesNonFinite_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    // The checked form refuses each case the plain form hands back unchanged, with the code
    // number.notFinite. That includes the finite 1e307, whose scaled product 1e309 overflows to
    // infinity.
    QTest::newRow("finite") << 0.125 << 2 << true << 0.13;
    QTest::newRow("NaN") << std::nan("") << 2 << false << 0.0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0 << false << 0.0;
    QTest::newRow("product overflows") << 1e307 << 2 << false << 0.0;
}

void TestNumberHelpers::roundDoubleCheckedRefusesNonFinite()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    const zelu::Result<double> r = zelu::roundDoubleChecked(value, places);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.value(), expected);
    else
        QCOMPARE(r.error().code, QStringLiteral("number.notFinite"));
}

void TestNumberHelpers::numberPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // ##,##0.## groups thousands and shows at most two decimals, dropping zero ones, so 0.999
    // rounds to 1.00 and prints as 1.
    QTest::newRow("money: grouped, one decimal") << u"##,##0.##"_s << 1234.5 << u"1,234.5"_s;
    QTest::newRow("money: whole") << u"##,##0.##"_s << 1234.0 << u"1,234"_s;
    QTest::newRow("money: millions") << u"##,##0.##"_s << 1234567.891 << u"1,234,567.89"_s;
    QTest::newRow("money: half cent up") << u"##,##0.##"_s << 0.125 << u"0.13"_s;
    QTest::newRow("money: carries into the whole") << u"##,##0.##"_s << 0.999 << u"1"_s;
    QTest::newRow("money: negative") << u"##,##0.##"_s << -1234.5 << u"-1,234.5"_s;
    QTest::newRow("money: rounds to zero, no sign") << u"##,##0.##"_s << -0.001 << u"0"_s;
    QTest::newRow("money: zero") << u"##,##0.##"_s << 0.0 << u"0"_s;
    QTest::newRow("money: under a thousand") << u"##,##0.##"_s << 999.0 << u"999"_s;
    QTest::newRow("money: large keeps cents") << u"##,##0.##"_s << 12345678901.25 << u"12,345,678,901.25"_s;
    // ##,##0.00 keeps both decimals even when they are zero; ##,##0 rounds to whole units half
    // away from zero, so -2.5 gives -3.
    QTest::newRow("dot: two decimals") << u"##,##0.00"_s << 1234.5 << u"1,234.50"_s;
    QTest::newRow("dot: zero") << u"##,##0.00"_s << 0.0 << u"0.00"_s;
    QTest::newRow("dot: million") << u"##,##0.00"_s << 1000000.0 << u"1,000,000.00"_s;
    QTest::newRow("dot: negative cents") << u"##,##0.00"_s << -0.5 << u"-0.50"_s;
    QTest::newRow("qty: rounds") << u"##,##0"_s << 1234.5 << u"1,235"_s;
    QTest::newRow("qty: down") << u"##,##0"_s << 2.4 << u"2"_s;
    QTest::newRow("qty: negative half") << u"##,##0"_s << -2.5 << u"-3"_s;
    QTest::newRow("qty: six digits") << u"##,##0"_s << 999999.0 << u"999,999"_s;
}

void TestNumberHelpers::numberPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);

    const NumberFormat *format = nullptr;
    // Formats are found by their pattern text. format stays null when no pattern matches, and the
    // next check then fails the row.
    for (const NumberFormat *f : {&moneyFormat(), &moneyFormatAndDot(), &qtyShortFormat()})
        if (f->pattern() == pattern)
            format = f;
    QVERIFY(format);
    QCOMPARE(format->format(value), expected);
}

void TestNumberHelpers::trailingZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 2.0 << u"2"_s;
    QTest::newRow("negative whole") << -3.0 << u"-3"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("one decimal") << 2.5 << u"2.5"_s;
    QTest::newRow("rounded down") << 2.14 << u"2.1"_s;
    QTest::newRow("exact half away from zero") << 2.25 << u"2.3"_s;
    QTest::newRow("negative exact half") << -0.25 << u"-0.3"_s;
    // One decimal is kept for any value that is not whole, even when rounding reaches a whole
    // number: 1.96 shows as 2.0, while 2.0 shows as 2.
    QTest::newRow("nearly whole keeps its decimal") << 1.96 << u"2.0"_s;
    // 0.15 is stored just below 0.15 and so rounds down to 0.1, while 2.25 is exact in binary and
    // rounds away from zero to 2.3.
    QTest::newRow("0.15 is below the half") << 0.15 << u"0.1"_s;
}

void TestNumberHelpers::trailingZero()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatDoubleTrailingZero(value), expected);
}

void TestNumberHelpers::satangConversion_data()
{
    QTest::addColumn<double>("baht");
    QTest::addColumn<bool>("held");
    QTest::addColumn<qint64>("satang");
    // One baht is 100 satang, rounded half away from zero: 100.125 baht is 10012.5 satang, giving
    // 10013.
    QTest::newRow("halves away from zero") << 100.125 << true << qint64(10013);
    QTest::newRow("negative") << -2.5 << true << qint64(-250);
    QTest::newRow("scanned code as baht") << 8850001000019.0 << true << qint64(885000100001900);
    // Twenty typed digits: llround of this used to give the most negative qint64.
    QTest::newRow("twenty digits") << 99999999999999999999.0 << false << qint64(0);
    // 1e14 baht is 1e16 satang, past 2^53 (about 9.007e15), beyond which a double no longer holds
    // every whole number. The scanned-code row stays below that limit at about 8.85e14 satang.
    QTest::newRow("past exact satang") << 1.0e14 << false << qint64(0);
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void TestNumberHelpers::satangConversion()
{
    QFETCH(double, baht);
    QFETCH(bool, held);
    QFETCH(qint64, satang);
    // satangOf signals a refusal with an empty optional, and toSatang maps the same refusals to 0.
    QCOMPARE(satangOf(baht).has_value(), held);
    QCOMPARE(toSatang(baht), satang); // what cannot be held counts as nothing, never wraps
}

void TestNumberHelpers::entryBounds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("taken");
    const double inf = std::numeric_limits<double>::infinity();
    // Amounts are taken from 0 to 9,999,999.99 with at most two decimals. Quantities must be above
    // 0, at most 9,999 and in whole thousandths, so 0.001 passes and 0.0001 does not.
    QTest::newRow("amount 0") << u"amount"_s << 0.0 << true;
    QTest::newRow("amount 411.13") << u"amount"_s << 411.13 << true;
    QTest::newRow("amount at bound") << u"amount"_s << 9999999.99 << true;
    QTest::newRow("amount past bound") << u"amount"_s << 10000000.0 << false;
    // Thirteen-digit scanned codes such as 8850001000019 are far past either bound and are
    // refused.
    QTest::newRow("amount scanned code") << u"amount"_s << 8850001000019.0 << false;
    QTest::newRow("amount negative") << u"amount"_s << -80.0 << false;
    QTest::newRow("amount three decimals") << u"amount"_s << 33.335 << false;
    QTest::newRow("amount large with three decimals") << u"amount"_s << 1000000.005 << false;
    QTest::newRow("amount infinite") << u"amount"_s << inf << false;
    QTest::newRow("quantity 3") << u"quantity"_s << 3.0 << true;
    QTest::newRow("quantity 0.5") << u"quantity"_s << 0.5 << true;
    QTest::newRow("quantity at bound") << u"quantity"_s << 9999.0 << true;
    QTest::newRow("quantity a gram") << u"quantity"_s << 0.001 << true;
    QTest::newRow("quantity finer than a gram") << u"quantity"_s << 0.0001 << false;
    QTest::newRow("quantity past bound") << u"quantity"_s << 10000.0 << false;
    QTest::newRow("quantity zero") << u"quantity"_s << 0.0 << false;
    QTest::newRow("quantity negative") << u"quantity"_s << -3.0 << false;
    QTest::newRow("quantity nan") << u"quantity"_s << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("quantity scanned code") << u"quantity"_s << 8850000001001.0 << false;
}

void TestNumberHelpers::entryBounds()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(bool, taken);
    const Result<double> checked = kind == u"amount" ? checkAmount(value) : checkQuantity(value);
    // An accepted value must come back unchanged, and a refusal must carry a non-empty message.
    QCOMPARE(checked.ok(), taken);
    if (taken)
        QCOMPARE(*checked, value);
    else
        QVERIFY(!checked.error().message.isEmpty());
    // Formatting with three decimals gives texts such as 33.335, 411.130 and inf. amountFromText
    // must reach the same verdict on that text as checkAmount does on the value.
    if (kind == u"amount") // the same value typed
        QCOMPARE(amountFromText(QString::number(value, 'f', 3)).ok(), taken);
}

void TestNumberHelpers::valuesTakenInWholeUnits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("takenAs");
    const double inf = std::numeric_limits<double>::infinity();
    // A quantity no thousandth at all is refused, however small the tolerance for noise.
    QTest::newRow("quantity 1e-9") << u"quantity"_s << 1e-9 << false << 0.0;
    QTest::newRow("quantity 9e-7") << u"quantity"_s << 9e-7 << false << 0.0;
    QTest::newRow("quantity 0.0005") << u"quantity"_s << 0.0005 << false << 0.0;
    // Values within a small noise of a whole thousandth are snapped to it exactly: 0.0009999999
    // becomes 0.001 and 2.0000000001 becomes 2. 0.0005, halfway between 0 and 0.001, is refused.
    QTest::newRow("quantity 0.0009999999") << u"quantity"_s << 0.0009999999 << true << 0.001;
    QTest::newRow("quantity 2.0000000001") << u"quantity"_s << 2.0000000001 << true << 2.0;
    QTest::newRow("quantity 1.1") << u"quantity"_s << 1.1 << true << 1.1;
    // Amounts snap the same way to whole hundredths: 80.0000001 becomes 80 and 1e-9 becomes 0.
    // 0.001 is a tenth of a satang and is refused.
    QTest::newRow("amount 80.0000001") << u"amount"_s << 80.0000001 << true << 80.0;
    QTest::newRow("amount 1e-9") << u"amount"_s << 1e-9 << true << 0.0;
    QTest::newRow("amount 0.001") << u"amount"_s << 0.001 << false << 0.0;
    // Stock quantities may be zero or negative. They are refused at 10,000,000, at ±1e308 and at
    // infinity, and they keep the thousandth rule.
    QTest::newRow("stock 1,000,000") << u"stock"_s << 1e6 << true << 1e6;
    QTest::newRow("stock -250.5") << u"stock"_s << -250.5 << true << -250.5;
    QTest::newRow("stock 0") << u"stock"_s << 0.0 << true << 0.0;
    QTest::newRow("stock at bound") << u"stock"_s << 9999999.0 << true << 9999999.0;
    QTest::newRow("stock past bound") << u"stock"_s << 10000000.0 << false << 0.0;
    QTest::newRow("stock 1e308") << u"stock"_s << 1e308 << false << 0.0;
    QTest::newRow("stock -1e308") << u"stock"_s << -1e308 << false << 0.0;
    QTest::newRow("stock infinite") << u"stock"_s << inf << false << 0.0;
    QTest::newRow("stock finer than a gram") << u"stock"_s << 0.0001 << false << 0.0;
}

void TestNumberHelpers::valuesTakenInWholeUnits()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(bool, taken);
    QFETCH(double, takenAs);
    const Result<double> checked = kind == u"amount"     ? checkAmount(value)
                                   : kind == u"quantity" ? checkQuantity(value)
                                                         : checkStockQuantity(value);
    QCOMPARE(checked.ok(), taken);
    if (taken)
        QCOMPARE(*checked, takenAs); // exactly: the noise is gone
    else
        QVERIFY(!checked.error().message.isEmpty());
}

void TestNumberHelpers::lineAmountsInSatang_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("held");
    QTest::addColumn<qint64>("satang");
    // A line amount is quantity times price in satang, rounded half away from zero: 3 × 33.33 =
    // 99.99 baht gives 9999, and 0.333 × 33.33 = 11.09889 baht gives 1110.
    QTest::newRow("2 x 50") << 2.0 << 50.0 << true << qint64(10000);
    QTest::newRow("3 x 33.33") << 3.0 << 33.33 << true << qint64(9999);
    QTest::newRow("a third of a kilo") << 0.333 << 33.33 << true << qint64(1110);
    // 0.5 × 0.05 = 0.025 baht, which is 2.5 satang and rounds to 3; with a negative quantity it
    // rounds to -3.
    QTest::newRow("half a satang up") << 0.5 << 0.05 << true << qint64(3);
    QTest::newRow("half a satang down, away from zero") << -0.5 << 0.05 << true << qint64(-3);
    // The largest quantity times the largest amount, 9,999 × 9,999,999.99 = 99,989,999,900.01
    // baht, is still held exactly as 9,998,999,990,001 satang.
    QTest::newRow("9,999 x 9,999,999.99") << 9999.0 << 9999999.99 << true << qint64(9998999990001);
    QTest::newRow("price 80.0000001") << 1.0 << 80.0000001 << true << qint64(8000);
    // A product too large for a qint64, or not a number, gives an empty optional.
    QTest::newRow("quantity 1e308") << 1e308 << 50.0 << false << qint64(0);
    QTest::newRow("price 1e300") << 1.0 << 1e300 << false << qint64(0);
    QTest::newRow("product past 64 bits") << 9e12 << 9e12 << false << qint64(0);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << false << qint64(0);
}

void TestNumberHelpers::lineAmountsInSatang()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(bool, held);
    QFETCH(qint64, satang);
    const std::optional<qint64> amount = lineSatang(qty, price);
    QCOMPARE(amount.has_value(), held);
    if (held)
        QCOMPARE(*amount, satang);
    // Past the bound a total is refused, with the message given, whatever its sign.
    const Result<qint64> bounded = checkTotalSatang(amount, u"line_amount_too_large"_s);
    // The checked total is ok only for a held amount within maxAmountSatang on either side of
    // zero, so an empty optional is always refused.
    QCOMPARE(bounded.ok(), held && std::abs(satang) <= maxAmountSatang);
    // addSatang reports overflow with an empty optional instead of wrapping, and the next line
    // checks that an empty input stays empty.
    QVERIFY(!addSatang(std::numeric_limits<qint64>::max(), 1).has_value());
    QCOMPARE(addSatang(amount, 1).has_value(), held);
}

// What a cash pad may still take: the next digit is refused once the text would pass the bound.
void TestNumberHelpers::amountTextGrowth()
{
    // These texts may still be on the pad: empty, a bare point, a leading point and the bound
    // itself.
    for (const QString &text : {u""_s, u"0."_s, u"500"_s, u"9999999.99"_s, u".5"_s})
        QVERIFY2(amountTextFits(text), qPrintable(text));
    // Each refused text passes the bound, carries a sign or holds two points.
    for (const QString &text : {u"99999999"_s, u"10000000"_s, u"8850001000019"_s, u"-1"_s, u"1.2.3"_s})
        QVERIFY2(!amountTextFits(text), qPrintable(text));
}

// Runs the private slots in the order they are declared, without a GUI application, and runs each
// data-driven slot once per row of its _data slot.
QTEST_GUILESS_MAIN(TestNumberHelpers)
#include "tst_numberhelpers.moc"
