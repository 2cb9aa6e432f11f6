/*
 * Tests processSummery, which takes an order's lines and a VAT setting and fills in the order's
 * totals. These are pieces, food and drink amounts, the VAT-able and exempt split, a bill discount
 * from a formula, VAT, the final total and, on request, cash rounding. Small helpers build the
 * orders. Each vatModes row names an order, a VAT mode and a discount formula, and gives the
 * expected figures. Fields that keep more than two decimals are rounded to the cent before they
 * are compared.
 */
#include "order/processsummery.h"

#include "common/rounddouble.h"

#include <QTest>

#include <cmath>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Unrounded amounts compared to the cent.
double roundDouble2(double x)
{
    return roundDouble(x, 2);
}

// Sets only what the totals read: food type, line total, VAT exemption, quantity and line
// discount.
PosProcessDetailModel line(std::int64_t foodType, double total, bool exempt, double qty = 1,
                           double discount = 0)
{
    PosProcessDetailModel l;
    l.food_type = foodType;
    l.total_amount = total;
    l.is_except_vat = exempt;
    l.qty = qty;
    l.discount = discount;
    return l;
}

PosProcessDetailExtraModel option(double total, bool exempt, bool isVoid = false)
{
    PosProcessDetailExtraModel o;
    o.total_amount = total;
    o.is_except_vat = exempt;
    o.is_void = isVoid;
    return o;
}

// Food 100 VAT-able and a drink of 50 that is exempt: V 100, X 50.
PosProcessModel foodAndExemptDrink()
{
    PosProcessModel order;
    order.details = {line(0, 100, false), line(1, 50, true)};
    return order;
}

// V 260, X 110, food 220, drink 100: a discounted food line of qty 2 with a VAT-able and an
// exempt option, an exempt drink, a line of a food type that is neither, and a void line.
PosProcessModel mixedOrder()
{
    PosProcessModel order;
    PosProcessDetailModel food = line(0, 200, false, 2, 20);
    food.extra = {option(30, false), option(10, true), option(99, false, true)};
    PosProcessDetailModel gone = line(0, 500, false, 5);
    gone.is_void = true;
    gone.extra = {option(7, false)};
    order.details = {food, line(2, 100, true), line(3, 50, false), gone};
    return order;
}

// Food 10 and a drink returned for -10: the net amount is 0 while the food amount is not.
PosProcessModel cancellingOrder()
{
    PosProcessModel order;
    order.details = {line(0, 10, false), line(1, -10, false, -1)};
    return order;
}

PosProcessModel orderNamed(const QString &name)
{
    if (name == QLatin1String("example"))
        return foodAndExemptDrink();
    if (name == QLatin1String("mixed"))
        return mixedOrder();
    if (name == QLatin1String("cancelling"))
        return cancellingOrder();
    return PosProcessModel();
}

// Mode 1 is registered with VAT added (vattype 1). Mode 2 is registered with VAT included (vattype
// 0). Any other mode is not registered. All three use a rate of 7.
VatSetting vatMode(int mode)
{
    switch (mode) {
    case 1:
        return {.isvatregister = true, .vattype = 1, .vatrate = 7};
    case 2:
        return {.isvatregister = true, .vattype = 0, .vatrate = 7};
    default:
        return {.isvatregister = false, .vattype = 1, .vatrate = 7};
    }
}

} // namespace

class TestProcessSummery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vatModes_data();
    void vatModes();
    void sumsOfLines();
    void settingsAreCopied();
    void cashRounding_data();
    void cashRounding();
};

void TestProcessSummery::vatModes_data()
{
    QTest::addColumn<QString>("orderName");
    QTest::addColumn<int>("mode"); // 0 not registered, 1 VAT added, 2 VAT included
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("foodOnly");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("discountVat");
    QTest::addColumn<double>("discountExempt");
    QTest::addColumn<double>("vat");
    QTest::addColumn<double>("beforeVat");
    QTest::addColumn<double>("afterVat");
    QTest::addColumn<double>("exemptAfter");
    QTest::addColumn<double>("total");

    // The worked examples of the totals pass.
    QTest::newRow("included, 10% of food") << u"example"_s << 2 << u"10%"_s << true << 10.0 << 6.67 << 3.33
                                           << 6.11 << 87.22 << 93.33 << 46.67 << 140.0;
    QTest::newRow("added, no discount")
        << u"example"_s << 1 << u""_s << true << 0.0 << 0.0 << 0.0 << 7.0 << 100.0 << 107.0 << 50.0 << 157.0;
    // 20 splits 2 : 1 into 13.33 and 6.67. VAT is 7% of 86.67 ≈ 6.07, giving 92.74. The total is
    // 92.74 + 43.33 = 136.07.
    QTest::newRow("added, fixed 20") << u"example"_s << 1 << u"20"_s << true << 20.0 << 13.33 << 6.67 << 6.07
                                     << 86.67 << 92.74 << 43.33 << 136.07;
    QTest::newRow("not registered, 10% of all") << u"example"_s << 0 << u"10%"_s << false << 15.0 << 10.0
                                                << 5.0 << 0.0 << 90.0 << 90.0 << 45.0 << 135.0;

    // Exempt lines and options, a line discount, a void line, a food type that is neither.
    QTest::newRow("mixed, included, 5% of food") << u"mixed"_s << 2 << u"5%"_s << true << 11.0 << 7.73 << 3.27
                                                 << 16.50 << 235.77 << 252.27 << 106.73 << 359.0;
    // Without %, each part of the formula is a fixed amount: 10 + 5 = 15 off the whole 370.
    QTest::newRow("mixed, added, 10 then 5") << u"mixed"_s << 1 << u"10,5"_s << false << 15.0 << 10.54 << 4.46
                                             << 17.46 << 249.46 << 266.92 << 105.54 << 372.46;
    QTest::newRow("mixed, not registered, 50% of food")
        << u"mixed"_s << 0 << u"50%"_s << true << 110.0 << 77.30 << 32.70 << 0.0 << 182.70 << 182.70 << 77.30
        << 260.0;

    // A bill discount stays within [0, its base].
    QTest::newRow("discount above the food base") << u"example"_s << 1 << u"200"_s << true << 100.0 << 66.67
                                                  << 33.33 << 2.33 << 33.33 << 35.66 << 16.67 << 52.33;
    // 90% of 150 is 135, and a further 100 would pass 150, so the discount stops at 150 and
    // everything falls to 0.
    QTest::newRow("discount above the whole base") << u"example"_s << 2 << u"90%,100"_s << false << 150.0
                                                   << 100.0 << 50.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // A negative amount counts as no discount.
    QTest::newRow("negative discount") << u"example"_s << 1 << u"-10"_s << true << 0.0 << 0.0 << 0.0 << 7.0
                                       << 100.0 << 107.0 << 50.0 << 157.0;
    QTest::newRow("fixed discount on an empty order")
        << u"empty"_s << 2 << u"20"_s << true << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    // Net amount 0, food amount 10: the share on the VAT-able amount has no value and is 0.
    QTest::newRow("net amount 0, food discount 5")
        << u"cancelling"_s << 2 << u"5"_s << true << 5.0 << 0.0 << 5.0 << 0.0 << 0.0 << 0.0 << -5.0 << -5.0;
}

void TestProcessSummery::vatModes()
{
    QFETCH(QString, orderName);
    QFETCH(int, mode);
    QFETCH(QString, formula);
    QFETCH(bool, foodOnly);

    PosProcessModel order = orderNamed(orderName);
    // The second argument turns cash rounding on. Here it is off, so total_amount_pay must equal
    // the total to the cent.
    processSummery(order, false, formula, foodOnly, vatMode(mode));

    // Fields compared unrounded are expected to be rounded to the cent already by processSummery.
    QTEST(order.detail_total_discount, "discount");
    QTEST(order.total_discount_vat_amount, "discountVat");
    QTEST(roundDouble2(order.total_discount_except_vat_amount), "discountExempt");
    QTEST(order.total_vat_amount, "vat");
    QTEST(roundDouble2(order.amount_before_calc_vat), "beforeVat");
    QTEST(roundDouble2(order.amount_after_calc_vat), "afterVat");
    QTEST(roundDouble2(order.amount_except_vat), "exemptAfter");
    QTEST(roundDouble2(order.total_amount), "total");
    QFETCH(double, total);
    QCOMPARE(order.total_amount_pay, total);
    QCOMPARE(order.cash_round_amount, 0.0);
    // The formula used is stored on the order.
    QCOMPARE(order.detail_discount_formula, formula);
    // Guards against a division by a zero base, as in the cancelling order, giving NaN or
    // infinity.
    QVERIFY(std::isfinite(order.total_amount));
}

// Pieces, food and drink amounts and the VAT-able / exempt split, before any bill discount.
void TestProcessSummery::sumsOfLines()
{
    PosProcessModel order = mixedOrder();
    processSummery(order, false, QString(), true, vatMode(2));
    // The void line and the void option are left out. Pieces are 2 + 1 + 1 = 4, of which 3 are
    // VAT-able (the food line and the type-3 line) and 1 is exempt.
    QCOMPARE(order.total_piece, 4.0);
    QCOMPARE(order.total_piece_vat, 3.0);
    QCOMPARE(order.total_piece_except_vat, 1.0);
    // Food 220 is 200 − 20 line discount + 30 + 10 from the options. V 260 is 180 + 30 + 50; X 110
    // is 10 + 100; and 260 + 110 = 370.
    QCOMPARE(order.total_food_amount, 220.0);
    QCOMPARE(order.total_drink_amount, 100.0);
    QCOMPARE(order.total_item_vat_amount, 260.0);
    QCOMPARE(order.total_item_except_vat_amount, 110.0);
    QCOMPARE(order.detail_total_amount_before_discount, 370.0);

    PosProcessModel empty;
    processSummery(empty, true, QString(), true, vatMode(1));
    PosProcessModel expected;
    expected.is_vat_register = true;
    expected.vat_type = 1;
    expected.vat_rate = 7;
    // An empty order, even with rounding and VAT added, must equal a default order apart from the
    // copied VAT settings. Comparing dumped JSON checks every field.
    QCOMPARE(json::dump(empty.toJson()), json::dump(expected.toJson()));
}

void TestProcessSummery::settingsAreCopied()
{
    PosProcessModel order = foodAndExemptDrink();
    order.total_credit_card_amount = 12; // the payment screen's; a totals pass leaves it
    // vattype 3 is copied as it is. The VAT of 10 is 10% of the VAT-able 100.
    processSummery(order, false, QString(), false, {.isvatregister = true, .vattype = 3, .vatrate = 10});
    QCOMPARE(order.is_vat_register, true);
    QCOMPARE(order.vat_type, std::int64_t(3));
    QCOMPARE(order.vat_rate, 10.0);
    QCOMPARE(order.total_vat_amount, 10.0);
    QCOMPARE(order.total_credit_card_amount, 12.0);
}

void TestProcessSummery::cashRounding_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("pay");
    QTest::addColumn<double>("rounding");

    // Rounds to the nearest 0.25. 140.13 is 0.12 from 140.25 and 0.13 from 140.00, so it goes up.
    // The rounding amount is pay − amount.
    QTest::newRow("140.13 to 140.25") << 140.13 << 140.25 << 0.12;
    QTest::newRow("140.12 to 140") << 140.12 << 140.0 << -0.12;
    QTest::newRow("140.88 to 141") << 140.88 << 141.0 << 0.12;
    QTest::newRow("whole stays") << 140.0 << 140.0 << 0.0;
}

void TestProcessSummery::cashRounding()
{
    QFETCH(double, amount);
    PosProcessModel order;
    order.details = {line(0, amount, false)};
    // Mode 0 keeps VAT out, so the only change to the amount is the rounding.
    processSummery(order, true, QString(), true, vatMode(0));
    QTEST(order.total_amount_pay, "pay");
    QTEST(order.cash_round_amount, "rounding");

    // The same order with rounding off pays exactly its amount.
    PosProcessModel plain;
    plain.details = {line(0, amount, false)};
    processSummery(plain, false, QString(), true, vatMode(0));
    QCOMPARE(plain.total_amount_pay, amount);
    QCOMPARE(plain.cash_round_amount, 0.0);
}

QTEST_GUILESS_MAIN(TestProcessSummery)
#include "tst_processsummery.moc"
