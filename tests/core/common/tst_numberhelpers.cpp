#include "common/discountformula.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/rounddouble.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zelu;

namespace
{
// Every digit of a double, so a result off by one unit in the last place shows.
QString exact(double v)
{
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
};

void TestNumberHelpers::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << "" << true << 0.0;
    QTest::newRow("blanks only") << "    " << true << 0.0;
    QTest::newRow("blanks around and inside") << "  1 2.5  " << true << 12.5;
    QTest::newRow("tab around") << "\t7\t" << true << 7.0;
    QTest::newRow("minus dropped") << "-5" << true << 5.0;
    QTest::newRow("plus dropped") << "+5" << true << 5.0;
    QTest::newRow("multiplication mark") << "x3" << true << 3.0;
    QTest::newRow("capital mark") << "3X" << true << 3.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("exponent sign is dropped too") << "1e-3" << true << 1000.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("lone mark") << "X" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("thousands comma") << "1,000" << false << 0.0;
    QTest::newRow("thai digits") << "๕" << false << 0.0;
    QTest::newRow("infinity word") << "Infinity" << false << 0.0;
    QTest::newRow("overflow") << "1e400" << false << 0.0;
}

void TestNumberHelpers::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);

    const Result<double> r = calcTextToNumber(text);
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

    QTest::newRow("percent") << "10%" << 200.0 << 20.0;
    QTest::newRow("percent then amount") << "10%,20" << 200.0 << 40.0;
    QTest::newRow("amount then percent of the rest") << "20,10%" << 200.0 << 38.0;
    QTest::newRow("percent of percent") << "10%,10%" << 100.0 << 19.0;
    QTest::newRow("blank before percent") << "10 %" << 200.0 << 20.0;
    QTest::newRow("blanks everywhere") << " 10 , 5 " << 100.0 << 15.0;
    QTest::newRow("empty") << "" << 100.0 << 0.0;
    QTest::newRow("letters") << "abc" << 100.0 << 0.0;
    QTest::newRow("bad term skipped") << "10%,abc,5" << 100.0 << 15.0;
    QTest::newRow("comma splits thousands") << "1,000" << 100.0 << 1.0;
    QTest::newRow("percent sign inside") << "5%5" << 100.0 << 55.0;
    QTest::newRow("over the amount") << "150%" << 100.0 << 150.0;
    QTest::newRow("negative term") << "-10" << 100.0 << -10.0;
    QTest::newRow("lone percent") << "%" << 100.0 << 0.0;
    QTest::newRow("empty terms") << ",,5," << 100.0 << 5.0;
    QTest::newRow("fraction percent") << "2.5%" << 200.0 << 5.0;
    QTest::newRow("not rounded") << "33.333%" << 10.0 << 10.0 * 33.333 / 100;
    QTest::newRow("overflowing term skipped") << "1e400,5" << 100.0 << 5.0;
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
    QTest::newRow("2.675 product reaches the half") << 2.675 << 2 << 2.68;
    QTest::newRow("1.005 product stays below the half") << 1.005 << 2 << 1.0;
    QTest::newRow("0.285 product stays below the half") << 0.285 << 2 << 0.28;
    QTest::newRow("three places") << 1234.5675 << 3 << 1234.568;
    QTest::newRow("one place") << 0.05 << 1 << 0.1;
    QTest::newRow("four places use the power") << 1.23456 << 4 << 1.2346;
    QTest::newRow("whole stays") << 42.0 << 2 << 42.0;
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

    QTest::newRow("money: grouped, one decimal") << "##,##0.##" << 1234.5 << "1,234.5";
    QTest::newRow("money: whole") << "##,##0.##" << 1234.0 << "1,234";
    QTest::newRow("money: millions") << "##,##0.##" << 1234567.891 << "1,234,567.89";
    QTest::newRow("money: half cent up") << "##,##0.##" << 0.125 << "0.13";
    QTest::newRow("money: carries into the whole") << "##,##0.##" << 0.999 << "1";
    QTest::newRow("money: negative") << "##,##0.##" << -1234.5 << "-1,234.5";
    QTest::newRow("money: rounds to zero, no sign") << "##,##0.##" << -0.001 << "0";
    QTest::newRow("money: zero") << "##,##0.##" << 0.0 << "0";
    QTest::newRow("money: under a thousand") << "##,##0.##" << 999.0 << "999";
    QTest::newRow("money: large keeps cents") << "##,##0.##" << 12345678901.25 << "12,345,678,901.25";
    QTest::newRow("dot: two decimals") << "##,##0.00" << 1234.5 << "1,234.50";
    QTest::newRow("dot: zero") << "##,##0.00" << 0.0 << "0.00";
    QTest::newRow("dot: million") << "##,##0.00" << 1000000.0 << "1,000,000.00";
    QTest::newRow("dot: negative cents") << "##,##0.00" << -0.5 << "-0.50";
    QTest::newRow("qty: rounds") << "##,##0" << 1234.5 << "1,235";
    QTest::newRow("qty: down") << "##,##0" << 2.4 << "2";
    QTest::newRow("qty: negative half") << "##,##0" << -2.5 << "-3";
    QTest::newRow("qty: six digits") << "##,##0" << 999999.0 << "999,999";
}

void TestNumberHelpers::numberPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);

    const NumberFormat *format = nullptr;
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

    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("negative whole") << -3.0 << "-3";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("one decimal") << 2.5 << "2.5";
    QTest::newRow("rounded down") << 2.14 << "2.1";
    QTest::newRow("exact half away from zero") << 2.25 << "2.3";
    QTest::newRow("negative exact half") << -0.25 << "-0.3";
    QTest::newRow("nearly whole keeps its decimal") << 1.96 << "2.0";
    QTest::newRow("0.15 is below the half") << 0.15 << "0.1";
}

void TestNumberHelpers::trailingZero()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatDoubleTrailingZero(value), expected);
}

QTEST_GUILESS_MAIN(TestNumberHelpers)
#include "tst_numberhelpers.moc"
