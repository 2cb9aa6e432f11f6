/*
 * Drives the sale screen state through the cashier's commands on a small test store and checks
 * what it stores and answers. Covered are option ticks held to per-group limits, holds and tables
 * with their own bill discounts, and cleanup after payment. Quantities and amounts past 9,999
 * units or 9,999,999.99 are refused with a translated message and leave the order unchanged,
 * including when the store changed behind the screen. The text rows of order lines and footers are
 * checked too. The fixture store is reset before each test; tests that change posConfig,
 * payTotalMoneyRoundMode or the hold list put them back through scope guards or pop_back, so the
 * next test sees them as before.
 */
#include "sale/orderlisttext.h"
#include "sale/posscreenstate.h"
#include "sale/salehooks.h"

#include "salefixture.h"

#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "order/billbounds.h"
#include "order/moneyround.h"
#include "order/poscompileprocess.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"
#include "store/entities/tableprocessobjectboxstruct.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

// Lets QSignalSpy hold the sound enum so its arguments can be read back with value<SaleSound>();
// initTestCase registers it at run time too.
Q_DECLARE_METATYPE(zelu::SaleSound)

namespace
{
// One thing the cashier does on the sale screen and what the screen must answer: nothing
// refused (an empty key) or the translation key of its refusal.
struct SaleStep {
    QString op;  // "scan" (the pad holds `qty`), "tap", "submit" (the pad's check key), "search",
                 // "plus", "qty", "price", "option", "line" (the row at `arg` tapped in the list),
                 // "void", "minus", "discount" (the bill discount pad's formula)
    QString arg; // the barcode, the submitted text, or the pad's quantity for "qty"
    // Digits typed on the number pad before a "scan", one key per character.
    QString qty;
    // The new unit price, read only by "price".
    double price = 0.0;
    // Translation key of the message expected for the step, compared through language(); empty
    // when the step must raise no message at all.
    QString refused;
};
} // namespace
// Needed for QList<SaleStep> to be a QTest data column.
Q_DECLARE_METATYPE(QList<SaleStep>)

namespace
{

// A product with two option groups: a size (one choice at most) and toppings (two at most).
const QString optionsJson = uR"([
 {"guid":"size","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"ขนาด"}],
  "choices":[{"guid":"big","names":[{"code":"th","name":"ใหญ่"}],"price":"10","qty":1},
             {"guid":"small","names":[{"code":"th","name":"เล็ก"}],"price":"","qty":1}]},
 {"guid":"top","choicetype":0,"maxselect":2,"names":[{"code":"th","name":"ท็อปปิ้ง"}],
  "choices":[{"guid":"egg","names":[{"code":"th","name":"ไข่"}],"price":"5","qty":1},
             {"guid":"pork","names":[{"code":"th","name":"หมู"}],"price":"15","qty":1},
             {"guid":"shrimp","names":[{"code":"th","name":"กุ้ง"}],"price":"20","qty":1}]}])"_s;

QStringList tickedOf(const PosScreenState &state)
{
    // Guids of every ticked choice on the active line, group by group in the order the state lists
    // them; a choice with no selected value counts as unticked.
    QStringList ticked;
    for (const ProductOptionModel &group : state.optionGroupsWithTicks())
        for (const ProductChoiceModel &choice : group.choices)
            if (choice.selected.value_or(false))
                ticked.append(choice.guid);
    return ticked;
}

} // namespace

class TestSaleOrders : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;

    QString add(PosScreenState &state, const QString &barcode, const QString &qty = QStringLiteral("1"))
    {
        // Adds with an empty line guid, as a new line does; a refusal aborts the run, since every
        // later check would rest on it.
        if (!state.logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = qty}).ok())
            qFatal("add failed");
        // The line the add made or merged into, for later commands on it.
        return state.activeHold()->activeLineGuid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<SaleSound>();
        m_fixture.open(QStringLiteral("saleorders"));
    }
    void init()
    {
        // Two products: 885 at 50 with no options and 900 at 40 with the size and topping groups
        // of optionsJson.
        m_fixture.reset(
            {product(u"885"_s, u"ข้าวผัด"_s, 50), product(u"900"_s, u"ก๋วยเตี๋ยว"_s, 40, optionsJson)});
    }
    void cleanupTestCase() { m_fixture.close(); }

    void optionTicksFollowTheGroupLimits();
    void untickingRemovesTheChoiceOfThatLineOnly();
    void paymentCleanupKeepsTheOtherDocumentMode();
    void holdChoices();
    void tableTakesItsOwnDiscount();
    void commandsPastTheBoundsChangeNothing_data();
    void commandsPastTheBoundsChangeNothing();
    void linesAndBillsKeepTheBounds_data();
    void linesAndBillsKeepTheBounds();
    void changesAreJudgedOnTheOrderAsStored_data();
    void changesAreJudgedOnTheOrderAsStored();
    void quickChecksAgreeWithTheReplay_data();
    void quickChecksAgreeWithTheReplay();
    void lineRows_data();
    void lineRows();
    void footerRows_data();
    void footerRows();
};

void TestSaleOrders::optionTicksFollowTheGroupLimits()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    add(state, u"900"_s);
    QCOMPARE(state.optionGroups().size(), 2);
    QSignalSpy sounds(&state, &PosScreenState::sound);

    // Group 0 allows one choice (maxselect 1); group 1 allows two.
    QVERIFY(state.toggleOption(0, 0).ok()); // big
    QVERIFY(!state.toggleOption(0, 1).ok()); // a second size is refused
    QCOMPARE(sounds.last().at(0).value<SaleSound>(), SaleSound::fail);
    QVERIFY(state.toggleOption(1, 0).ok()); // the limit is per group
    QVERIFY(state.toggleOption(1, 1).ok());
    QVERIFY(!state.toggleOption(1, 2).ok());
    QCOMPARE(tickedOf(state), (QStringList{u"big"_s, u"egg"_s, u"pork"_s}));
    // 900's 40 plus big 10, egg 5 and pork 15: 70.
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 40.0 + 10 + 5 + 15);

    QVERIFY(state.toggleOption(0, 0).ok()); // untick big, then small may be ticked
    QVERIFY(state.toggleOption(0, 1).ok());
    QCOMPARE(tickedOf(state), (QStringList{u"small"_s, u"egg"_s, u"pork"_s}));
    // Small has an empty price, which adds nothing: 40 + 5 + 15 = 60.
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 40.0 + 5 + 15);
}

// Two lines carry the same choice; unticking it on the active (second) line keeps it on the
// first line.
void TestSaleOrders::untickingRemovesTheChoiceOfThatLineOnly()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString first = add(state, u"900"_s);
    // Egg ticked on the first line while it is the active one.
    QVERIFY(state.toggleOption(1, 0).ok());
    const QString second = add(state, u"900"_s);
    QVERIFY(first != second); // a product with options never merges
    QVERIFY(state.toggleOption(1, 0).ok());
    // Only the active (second) line is shown, so the first line's egg does not appear here.
    QCOMPARE(tickedOf(state), QStringList{u"egg"_s});

    QVERIFY(state.toggleOption(1, 0).ok());
    QVERIFY(tickedOf(state).isEmpty());
    // Read from the stored hold rather than the screen, to see both lines.
    const auto &lines = holdOf(u"0"_s).posProcess.details;
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines[0].extra.size(), std::size_t(1));
    QCOMPARE(lines[0].extra[0].guid_code_or_ref, QStringLiteral("egg"));
    QVERIFY(lines[1].extra.empty());
}

// Paying a sale on slot "0" removes the sale's rows only; a return open on the same slot stays.
// The paid table's row is emptied and the screen is back on slot "0".
void TestSaleOrders::paymentCleanupKeepsTheOtherDocumentMode()
{
    // A table with three orders and 150 owed, to see it emptied after payment.
    TableProcessObjectBoxStruct table;
    table.guidfixed = u"t5"_s;
    table.number = u"5"_s;
    table.order_count = 3;
    table.amount = 150;
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().put(table).ok());
    // Hold "T-5" is a table hold (holdType 2) for table 5.
    posHoldProcessResult().emplace_back(QStringLiteral("T-5"),
                                        PosHoldOptions{.holdType = 2, .tableNumber = u"5"_s});

    PosScreenState sale(PosScreenModeEnum::posSale);
    // A return screen on the same slot "0", with its own line that the sale's payment must leave.
    PosScreenState back(PosScreenModeEnum::posReturn);
    add(back, u"885"_s);
    sale.selectTable(QStringLiteral("T-5"), QStringLiteral("5"), QString());
    add(sale, u"885"_s, u"3"_s);
    // Paying the table sends the screen back to slot "0" and out of table mode.
    QVERIFY(sale.paymentCompleted(QStringLiteral("T-5"), QStringLiteral("5")).ok());
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));
    QVERIFY(!sale.tableMode());

    appState().activeHoldCode = QStringLiteral("0");
    add(sale, u"885"_s);
    QVERIFY(sale.paymentCompleted(QStringLiteral("0"), QString()).ok());
    // Only the return's row is left, with doc_mode 2; the sale's rows on slot "0" are gone.
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].doc_mode, std::int64_t(2));
    auto stored = objectBoxStore()->box<TableProcessObjectBoxStruct>().getAll();
    // The paid table's row is emptied: no orders, nothing owed.
    QCOMPARE((*stored)[0].order_count, 0.0);
    QCOMPARE((*stored)[0].amount, 0.0);
}

void TestSaleOrders::holdChoices()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    state.selectHold(QStringLiteral("7"));
    add(state, u"885"_s);
    add(state, u"885"_s);
    // Plain slots "0" to "49"; the two adds on slot 7 give it two logged rows.
    const auto slots = state.holdChoices(1);
    QCOMPARE(slots.size(), std::size_t(50));
    QCOMPARE(slots[0].code, QStringLiteral("0"));
    QCOMPARE(slots[7].logCount, std::int64_t(2));

    // No table rows are stored yet.
    QVERIFY(!state.hasTables());
    std::vector<TableProcessObjectBoxStruct> tables(3);
    const QString numbers[] = {u"1"_s, u"2"_s, u"3"_s};
    for (int i = 0; i < 3; ++i) {
        tables[std::size_t(i)].guidfixed = numbers[i];
        tables[std::size_t(i)].number = numbers[i];
        // The middle table has status 0; the first and third have status 2, and only those two are
        // offered below.
        tables[std::size_t(i)].table_status = i == 1 ? 0 : 2;
    }
    tables[2].is_delivery = true;
    tables[2].delivery_number = u"261214-0001"_s;
    tables[2].detail_discount_formula = u"5%"_s;
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().putMany(tables).ok());
    QVERIFY(state.hasTables());
    // Table choices: T-1, then T-3 with its delivery flag and 5 % formula.
    const auto waiting = state.holdChoices(2);
    QCOMPARE(waiting.size(), std::size_t(2));
    QCOMPARE(waiting[0].code, QStringLiteral("T-1"));
    QCOMPARE(waiting[1].holdType, std::int64_t(2));
    QVERIFY(waiting[1].isDelivery);
    QCOMPARE(waiting[1].detailDiscountFormula, QStringLiteral("5%"));
}

// Choosing a table takes the table's own formula; choosing a held bill shows that bill's own.
void TestSaleOrders::tableTakesItsOwnDiscount()
{
    posHoldProcessResult().emplace_back(QStringLiteral("T-8"),
                                        PosHoldOptions{.holdType = 2, .tableNumber = u"8"_s});
    PosScreenState state(PosScreenModeEnum::posSale);
    // Slot "0" gets its own bill discount of 20 before the table is chosen.
    state.setBillDiscountFormula(QStringLiteral("20"));
    state.selectTable(QStringLiteral("T-8"), QStringLiteral("8"), QStringLiteral("10%"));
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("10%"));
    QVERIFY(state.tableMode());
    QCOMPARE(state.activeTableNumber(), QStringLiteral("8"));
    state.selectHold(QStringLiteral("3"));
    // Held bill "3" has no formula of its own, and leaving the table leaves table mode.
    QVERIFY(state.billDiscountFormula().isEmpty());
    QVERIFY(!state.tableMode());
    state.selectHold(QStringLiteral("0"));
    // Back on slot "0", its own 20 shows again; the table's 10 % did not overwrite it.
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("20"));
}

// A quantity typed on the number pad before a scan, or a price, past the shop's bounds: the
// command is refused with a message and the 50-baht line stays as it was.
void TestSaleOrders::commandsPastTheBoundsChangeNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("total");
    // Every row starts from one 885 line at 50; a total still at 50 means refused, as the test
    // checks.
    QTest::newRow("scan after twenty digits") << int(salecommand::addItem) << u"12345678901234567890"_s << 0.0
                                              << 50.0;
    QTest::newRow("scan after 10000") << int(salecommand::addItem) << u"10000"_s << 0.0 << 50.0;
    // Taken: the three scanned merge with the first one, 4 × 50 = 200.
    QTest::newRow("scan after 3") << int(salecommand::addItem) << u"3"_s << 0.0 << 200.0;
    // A 13-digit barcode typed as a quantity is past 9,999 units.
    QTest::newRow("quantity of a scanned code") << int(salecommand::setQty) << u"8850000001001"_s << 0.0 << 50.0;
    QTest::newRow("price of a scanned code") << int(salecommand::setPrice) << QString() << 8850000001001.0 << 50.0;
    // Three decimals are refused as well as values that are too large.
    QTest::newRow("price of three decimals") << int(salecommand::setPrice) << QString() << 33.335 << 50.0;
    QTest::newRow("price 45") << int(salecommand::setPrice) << QString() << 45.0 << 45.0;
}

void TestSaleOrders::commandsPastTheBoundsChangeNothing()
{
    QFETCH(int, command);
    QFETCH(QString, qty);
    QFETCH(double, price);
    QFETCH(double, total);
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = add(state, u"885"_s);
    QSignalSpy messages(&state, &PosScreenState::message);
    const VoidResult done = state.logInsert(command, line, {.barcode = u"885"_s, .price = price, .qty = qty});
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, total);
    // A row is taken exactly when the total moved, and a message is heard exactly when it was
    // refused.
    QCOMPARE(done.ok(), total != 50.0);
    QCOMPARE(messages.isEmpty(), done.ok());
}

// Lines and bills past 9,999 units or 9,999,999.99 are refused however they come about: added,
// merged with the line before, +1'd, repriced or given a quantity, with VAT added and with the
// cash rounding the payment and a table's close apply. Each refusal says why and changes
// nothing; what was there before stays. Before the check all these were taken: a bill of
// 19,999,998 from 2 x 9,999,999, a line of 19,998 from two scans of 9,999.
void TestSaleOrders::linesAndBillsKeepTheBounds_data()
{
    QTest::addColumn<QList<SaleStep>>("steps");
    QTest::addColumn<bool>("vatAdded");  // VAT registered, 7 % added to the prices
    QTest::addColumn<int>("roundMode");  // 1: the payment page rounds cash
    QTest::addColumn<double>("total");   // the order's total afterwards

    const QString line = u"line_amount_too_large"_s;
    const QString bill = u"order_total_too_large"_s;
    const QString units = u"quantity_too_large"_s;
    // Step builders: step() for ops without a pad quantity, scan() for the pad digits plus
    // barcode, price() for a new unit price.
    auto step = [](const char *op, const QString &arg, const QString &refused = {}) {
        return SaleStep{QString::fromLatin1(op), arg, QString(), 0.0, refused};
    };
    auto scan = [](const QString &qty, const QString &barcode, const QString &refused = {}) {
        return SaleStep{u"scan"_s, barcode, qty, 0.0, refused};
    };
    auto price = [](double p, const QString &refused = {}) { return SaleStep{u"price"_s, {}, {}, p, refused}; };

    // Two of BIG make a line of 19,999,998, past 9,999,999.99, so nothing is added and the total
    // stays 0.
    QTest::newRow("2 x 9,999,999 on the pad") << QList<SaleStep>{step("submit", u"2XBIG"_s, line)} << false << 0 << 0.0;
    QTest::newRow("2 x 9,999,999 scanned") << QList<SaleStep>{scan(u"2"_s, u"BIG"_s, line)} << false << 0 << 0.0;
    // The line of two is taken at 2; repricing to 9,999,999 would make it 19,999,998, so it stays
    // at 2.
    QTest::newRow("2 x 1 repriced to 9,999,999")
        << QList<SaleStep>{step("submit", u"2XONE"_s), price(9999999, line)} << false << 0 << 2.0;
    QTest::newRow("9,999,999 given a quantity of 2")
        << QList<SaleStep>{step("tap", u"BIG"_s), step("qty", u"2"_s, line)} << false << 0 << 9999999.0;
    // The second scan would merge into 19,998 units, past 9,999, so the line stays at 9,999.
    QTest::newRow("9,999 scanned twice")
        << QList<SaleStep>{scan(u"9999"_s, u"ONE"_s), scan(u"9999"_s, u"ONE"_s, units)} << false << 0 << 9999.0;
    QTest::newRow("+1 at 9,999") << QList<SaleStep>{scan(u"9999"_s, u"ONE"_s), step("plus", {}, units)} << false << 0 << 9999.0;
    QTest::newRow("9,999 then 1 tapped") << QList<SaleStep>{scan(u"9999"_s, u"ONE"_s), step("tap", u"ONE"_s, units)}
                                         << false << 0 << 9999.0;
    QTest::newRow("a search row past the line") << QList<SaleStep>{step("tap", u"BIG"_s), step("search", u"BIG"_s, line)}
                                                << false << 0 << 9999999.0;
    // 5,000,000 + 1 + 5,000,000 = 10,000,001 for the bill, so the second HALF is refused and the
    // total stays 5,000,001.
    QTest::newRow("two lines past the bill")
        << QList<SaleStep>{step("tap", u"HALF"_s), step("tap", u"ONE"_s), step("tap", u"HALF"_s, bill)} << false << 0 << 5000001.0;
    // 9,500,000 with 7 % VAT added is 10,165,000.
    QTest::newRow("VAT added past the bill") << QList<SaleStep>{step("tap", u"VAT"_s, bill)} << true << 0 << 0.0;
    // 9,999,999.90 raised by the payment's cash rounding goes past the bound; the "not rounded"
    // control below takes the same item at 9,999,999.90.
    QTest::newRow("cash rounding past the bill") << QList<SaleStep>{step("tap", u"NEAR"_s, bill)} << false << 1 << 0.0;
    QTest::newRow("cash rounding past the bill at a table")
        << QList<SaleStep>{step("table", u"5"_s), step("tap", u"NEAR"_s, bill)} << false << 0 << 0.0;
    // OPT at 9,999,995 plus its option of 10 would be 10,000,005 on one line.
    QTest::newRow("an option past the line")
        << QList<SaleStep>{step("tap", u"OPT"_s), step("option", {}, line)} << false << 0 << 9999995.0;
    // "no egg -5" brings a line down; taking it off again raises the bill past the bound.
    QTest::newRow("a negative option taken off past the bill")
        << QList<SaleStep>{step("tap", u"NOEGG"_s), step("option", {}), step("tap", u"FIVELESS"_s),
                           step("line", u"0"_s), step("option", {}, bill)}
        << false << 0 << 9999999.99;
    // Controls: just under the bound, with VAT and with an option, is taken.
    QTest::newRow("9,999,999 tapped") << QList<SaleStep>{step("tap", u"BIG"_s)} << false << 0 << 9999999.0;
    // 9,999,999 plus the cash rounding stays under the bound.
    QTest::newRow("9,999,999 rounded") << QList<SaleStep>{step("tap", u"BIG"_s)} << false << 1 << 9999999.0;
    QTest::newRow("9,999,999.90 not rounded") << QList<SaleStep>{step("tap", u"NEAR"_s)} << false << 0 << 9999999.9;
    // 9,300,000 × 1.07 = 9,951,000.
    QTest::newRow("VAT added under the bound") << QList<SaleStep>{step("tap", u"VATOK"_s)} << true << 0 << 9951000.0;
    QTest::newRow("9,998 then +1") << QList<SaleStep>{scan(u"9998"_s, u"ONE"_s), step("plus", {})} << false << 0 << 9999.0;
    // OPTOK at 9,999,989 plus 10 is 9,999,999, just under.
    QTest::newRow("an option under the bound")
        << QList<SaleStep>{step("tap", u"OPTOK"_s), step("option", {})} << false << 0 << 9999999.0;
    // 9,500,000 less 10 % with 7 % VAT added is 9,148,500.00; without the discount, 10,165,000.00.
    QTest::newRow("a bill discount taken off past the bill")
        << QList<SaleStep>{step("discount", u"10%"_s), step("tap", u"VAT"_s), step("discount", {}, bill)} << true << 0
        << 9148500.0;
    // 9,300,000 less 5 % is 8,835,000; with 7 % VAT added, 9,453,450.
    QTest::newRow("a bill discount made smaller under the bound")
        << QList<SaleStep>{step("discount", u"10%"_s), step("tap", u"VATOK"_s), step("discount", u"5%"_s)} << true << 0
        << 9453450.0;
    // NOEGG's 10 with its −5 option; a price of 0 would leave the line at −5, refused as negative,
    // so it stays at 5.
    QTest::newRow("a line repriced below its negative option")
        << QList<SaleStep>{step("tap", u"NOEGG"_s), step("option", {}), price(0, u"line_amount_negative"_s)}
        << false << 0 << 5.0;
    // 5 + 1 = 6; the −5 taken off again gives 10 + 1 = 11.
    QTest::newRow("a negative option taken off under the bound")
        << QList<SaleStep>{step("tap", u"NOEGG"_s), step("option", {}), step("tap", u"ONE"_s),
                           step("line", u"0"_s), step("option", {})}
        << false << 0 << 11.0;
    // Two taps merge into a line of 2; selecting it, −1 and void leave nothing.
    QTest::newRow("a line voided and -1 under the bound")
        << QList<SaleStep>{step("tap", u"ONE"_s), step("tap", u"ONE"_s), step("line", u"0"_s),
                           step("minus", {}), step("void", {})}
        << false << 0 << 0.0;
}

void TestSaleOrders::linesAndBillsKeepTheBounds()
{
    QFETCH(QList<SaleStep>, steps);
    QFETCH(bool, vatAdded);
    QFETCH(int, roundMode);
    QFETCH(double, total);

    // One option group holding one choice at +10, used by OPT and OPTOK.
    const QString option =
        uR"([{"guid":"o","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"พิเศษ"}],
             "choices":[{"guid":"x","names":[{"code":"th","name":"ไข่"}],"price":"10","qty":1}]}])"_s;
    // One choice at −5, used by NOEGG.
    const QString lessOption =
        uR"([{"guid":"n","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"ไม่ใส่"}],
             "choices":[{"guid":"y","names":[{"code":"th","name":"ไม่ใส่ไข่"}],"price":"-5","qty":1}]}])"_s;
    // Prices written out in full: seven digits are past what a default number text shows.
    auto priced = [](const QString &barcode, const QString &name, double price, const QString &options = u"[]"_s) {
        ProductBarcodeObjectBoxStruct p = product(barcode, name, 0, options);
        p.prices = uR"([{"keynumber":1,"price":%1}])"_s.arg(QString::number(price, 'f', 2));
        return p;
    };
    m_fixture.reset(
        {priced(u"BIG"_s, u"ทอง"_s, 9999999), priced(u"ONE"_s, u"น้ำ"_s, 1),
         priced(u"HALF"_s, u"เพชร"_s, 5000000), priced(u"VAT"_s, u"รถ"_s, 9500000),
         priced(u"VATOK"_s, u"เรือ"_s, 9300000), priced(u"NEAR"_s, u"บ้าน"_s, 9999999.9),
         priced(u"OPT"_s, u"ที่ดิน"_s, 9999995, option), priced(u"OPTOK"_s, u"ตึก"_s, 9999989, option),
         priced(u"NOEGG"_s, u"ข้าวไข่"_s, 10, lessOption), priced(u"FIVELESS"_s, u"ที่นา"_s, 9999994.99)});
    const PosConfigModel config = posConfig();
    // Config and round mode are restored when the function returns, even when a QVERIFY ends it
    // early.
    auto restore = qScopeGuard([config] {
        posConfig() = config;
        payTotalMoneyRoundMode() = 0;
    });
    posConfig().isvatregister = vatAdded;
    // vattype 1 is VAT added on top of the prices, as vatAdded's column states.
    posConfig().vattype = vatAdded ? 1 : 0;
    posConfig().vatrate = 7;
    payTotalMoneyRoundMode() = roundMode;
    // Table hold "T-5", so "table" steps can select it; dropped again on return.
    posHoldProcessResult().emplace_back(QStringLiteral("T-5"), PosHoldOptions{.holdType = 2, .tableNumber = u"5"_s});
    auto dropTable = qScopeGuard([] { posHoldProcessResult().pop_back(); });

    PosScreenState state(PosScreenModeEnum::posSale);
    state.setNumPadPresent(true);
    QSignalSpy messages(&state, &PosScreenState::message);
    for (const SaleStep &s : steps) {
        // Messages heard, active line and stored rows taken before the step, for the comparisons
        // after it.
        const qsizetype heard = messages.size();
        const QString lineGuid = state.activeHold()->activeLineGuid;
        const std::vector<PosLogObjectBoxStruct> before = storedRows();
        if (s.op == u"scan") {
            for (const QChar c : s.qty)
                state.numPad().addValue(QString(c));
            state.onScan(s.arg);
        } else if (s.op == u"tap") {
            (void)state.logInsert(salecommand::addItem, QString(), {.barcode = s.arg, .qty = u"1.0"_s});
        } else if (s.op == u"submit") {
            state.onSubmit(s.arg);
        } else if (s.op == u"search") {
            (void)state.logInsert(salecommand::addItem, QString(), {.barcode = s.arg, .qty = u"1"_s});
        } else if (s.op == u"plus") {
            (void)state.logInsert(salecommand::qtyPlusOne, lineGuid);
        } else if (s.op == u"qty") {
            (void)state.logInsert(salecommand::setQty, lineGuid, {.qty = s.arg});
        } else if (s.op == u"price") {
            (void)state.logInsert(salecommand::setPrice, lineGuid, {.price = s.price});
        } else if (s.op == u"option") {
            (void)state.toggleOption(0, 0);
        } else if (s.op == u"discount") {
            state.setBillDiscountFormula(s.arg);
        } else if (s.op == u"line") {
            // Picks the line at that index as active and shows its options, so a following
            // "option" step toggles that line's first choice.
            const PosProcessDetailModel &l = state.activeHold()->posProcess.details[s.arg.toULong()];
            state.activeHold()->activeLineGuid = l.guid;
            state.showOptionsOf(l.barcode);
        } else if (s.op == u"minus") {
            (void)state.logInsert(salecommand::qtyMinusOne, lineGuid);
        } else if (s.op == u"void") {
            (void)state.logInsert(salecommand::voidLine, lineGuid);
        } else if (s.op == u"table") {
            state.selectTable(u"T-"_s + s.arg, s.arg, QString());
        }
        if (s.refused.isEmpty()) {
            // A step that must be taken may raise no message at all.
            QVERIFY2(messages.size() == heard, qPrintable(s.op + u' ' + s.arg));
        } else {
            // A refused step raises exactly one message, the translation of its key, stores no row
            // and keeps the active line.
            QVERIFY2(messages.size() == heard + 1, qPrintable(s.op + u' ' + s.arg + u" was taken"));
            QCOMPARE(messages.last().at(0).toString(), language(s.refused));
            QCOMPARE(storedRows().size(), before.size());
            QCOMPARE(state.activeHold()->activeLineGuid, lineGuid);
        }
    }
    const PosProcessModel &order = state.activeHold()->posProcess;
    // Total after all steps, which for refused steps is the total from before them.
    QCOMPARE(order.total_amount, total);
    state.restartClearData();
    for (const PosProcessDetailModel &l : order.details)
        QVERIFY(l.qty <= 9999 && l.total_amount_with_extra <= 9999999.99);
}

void TestSaleOrders::lineRows_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("original");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QList<double>>("options");
    QTest::addColumn<QList<double>>("totals");
    QTest::addColumn<bool>("basePrice");
    QTest::addColumn<bool>("unitPrice");

    // Each row lists qty, price, original price, line discount, option amounts, the totals of the
    // rows shown, and whether the base price and the unit price are shown.
    QTest::newRow("one at its price") << 1.0 << 50.0 << 50.0 << 0.0 << QList<double>{} << QList<double>{50} << false << false;
    // Three at 20 shows the unit price but no base price.
    QTest::newRow("three at 20") << 3.0 << 20.0 << 20.0 << 0.0 << QList<double>{} << QList<double>{60} << false << true;
    // A price changed from 50 to 40 shows both.
    QTest::newRow("price changed") << 1.0 << 40.0 << 50.0 << 0.0 << QList<double>{} << QList<double>{40} << true << true;
    // A free option gets its row but no subtotal row: two rows, 100 and 0.
    QTest::newRow("free option adds no total row") << 1.0 << 100.0 << 100.0 << 0.0 << QList<double>{0} << QList<double>{100, 0} << false << false;
    QTest::newRow("discount with options") << 1.0 << 100.0 << 100.0 << 10.0 << QList<double>{20}
                                          << QList<double>{100, 20, 120, -10, 110} << false << false;
}

void TestSaleOrders::lineRows()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, original);
    QFETCH(double, discount);
    QFETCH(QList<double>, options);
    QFETCH(QList<double>, totals);
    QFETCH(bool, basePrice);
    QFETCH(bool, unitPrice);

    PosProcessDetailModel line;
    line.item_name = uR"([{"code":"th","name":"ข้าว"}])"_s;
    line.qty = qty;
    line.price = price;
    line.price_original = original;
    // The line total is the quantity times the price; the options are added as extras below.
    line.total_amount = qty * price;
    line.discount = discount;
    line.discount_text = u"10"_s;
    line.remark = u"ไม่เผ็ด"_s;
    line.is_except_vat = true;
    for (double amount : options) {
        PosProcessDetailExtraModel option;
        option.qty = 1;
        option.price = amount;
        option.total_amount = amount;
        line.extra.push_back(option);
    }
    // Rows for a Thai reader.
    const QList<OrderTextRow> rows = orderLineRows(line, false, u"th"_s);
    QList<double> shown;
    for (const OrderTextRow &row : rows)
        shown.append(row.total);
    QCOMPARE(shown, totals);
    // The remark and the except-VAT mark are appended to the Thai name, each in parentheses.
    QCOMPARE(rows[0].name, QStringLiteral("ข้าว (ไม่เผ็ด) (ยกเว้นภาษี)"));
    QCOMPARE(rows[0].showsBasePrice(), basePrice);
    QCOMPARE(rows[0].showsPrice(), unitPrice);
}

void TestSaleOrders::footerRows_data()
{
    QTest::addColumn<bool>("showDetail");
    QTest::addColumn<bool>("vatRegister");
    QTest::addColumn<qint64>("vatType");
    QTest::addColumn<double>("billDiscount");
    QTest::addColumn<int>("rows");

    // Row counts grow with a discount, a VAT row, the detail view and VAT registration.
    QTest::newRow("plain, no discount, VAT added") << false << true << qint64(1) << 0.0 << 3;
    QTest::newRow("plain with discount and VAT row") << false << true << qint64(1) << 10.0 << 6;
    QTest::newRow("plain with discount, VAT included") << false << true << qint64(0) << 10.0 << 5;
    QTest::newRow("detail in a shop without VAT") << true << false << qint64(1) << 10.0 << 5;
    QTest::newRow("VAT footer") << true << true << qint64(1) << 10.0 << 8;
}

void TestSaleOrders::footerRows()
{
    QFETCH(bool, showDetail);
    QFETCH(bool, vatRegister);
    QFETCH(qint64, vatType);
    QFETCH(double, billDiscount);
    QFETCH(int, rows);

    PosProcessModel order;
    order.details.resize(2);
    // Both lines are counted, so the first label shows " 2 ".
    order.details[1].is_void = true; // counted too
    order.total_piece = 3;
    order.total_piece_vat = 3;
    order.detail_total_amount_before_discount = 100;
    order.detail_total_discount = billDiscount;
    order.detail_discount_formula = u"10"_s;
    order.total_discount_vat_amount = billDiscount;
    order.amount_before_calc_vat = 90;
    order.total_vat_amount = 6.3;
    order.amount_after_calc_vat = 96.3;
    order.total_amount = 96.3;
    const QList<FooterRow> footer = orderFooterRows(order, showDetail, vatRegister, vatType);
    QCOMPARE(footer.size(), rows);
    QVERIFY(footer[0].label.contains(QStringLiteral(" 2 ")));
    // With a bill discount the last row shows the total of 96.3; without one it shows
    // total_drink_amount, left at its default.
    QCOMPARE(footer.last().amount, billDiscount != 0 ? 96.3 : order.total_drink_amount);
}


// The screen's order is 5,000,000.00 when something other than this screen changes its rows (a
// remote terminal's command, a change undone with its transaction): a 1-baht item tapped next is
// judged on the order as the store holds it, never on the one the screen last computed.
void TestSaleOrders::changesAreJudgedOnTheOrderAsStored_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<double>("total");
    // HALF 5,000,000 + REST 4,999,999 = 9,999,999 in the store, so the 1-baht item would make
    // 10,000,000.
    QTest::newRow("a line stored by another writer") << u"stored"_s << u"order_total_too_large"_s << 9999999.0;
    QTest::newRow("a line stored and computed") << u"computed"_s << u"order_total_too_large"_s << 9999999.0;
    QTest::newRow("a removal undone with its transaction") << u"undone"_s << u"order_total_too_large"_s << 9999999.0;
    // Control: the store holds only HALF, so ONE is taken and the total becomes 5,000,001.
    QTest::newRow("nothing else written") << u"none"_s << QString() << 5000001.0;
}

void TestSaleOrders::changesAreJudgedOnTheOrderAsStored()
{
    QFETCH(QString, writer);
    QFETCH(QString, refused);
    QFETCH(double, total);
    auto priced = [](const QString &barcode, double price) {
        ProductBarcodeObjectBoxStruct p = product(barcode, barcode, 0);
        p.prices = uR"([{"keynumber":1,"price":%1}])"_s.arg(QString::number(price, 'f', 2));
        return p;
    };
    m_fixture.reset({priced(u"HALF"_s, 5000000), priced(u"REST"_s, 4999999), priced(u"ONE"_s, 1)});
    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy messages(&state, &PosScreenState::message);
    add(state, u"HALF"_s);
    const QString hold = appState().activeHoldCode;
    // An addItem row for REST on the screen's hold, as another terminal would store it.
    auto rest = [&hold] {
        return PosLogObjectBoxStruct(salecommand::addItem, 1, hold, Timestamp::now(),
                                     {.price = 4999999, .qty = 1, .barcode = u"REST"_s});
    };
    if (writer == u"stored" || writer == u"computed") {
        PosLogObjectBoxStruct row = rest();
        // Stored behind the screen; the screen's order still shows 5,000,000.
        QVERIFY(posLogHelper().insert(row).ok());
        if (writer == u"computed")
            QVERIFY(posCompileProcess(state.processArgs(hold)).ok());
    } else if (writer == u"undone") {
        add(state, u"REST"_s);
        const QString line = state.activeHold()->activeLineGuid;
        // Removes REST and recomputes inside a transaction that then returns an error, so the
        // removal is undone while the screen last saw 5,000,000.
        const VoidResult undone = objectBoxStore()->runInWriteTransaction([&]() -> VoidResult {
            auto rows = posLogHelper().selectByGuidFixed(line);
            if (!rows || rows->size() != 1 || !objectBoxStore()->box<PosLogObjectBoxStruct>().remove(rows->front().id))
                return makeError(u"test"_s, u"the line was not removed"_s);
            if (!posCompileProcess(state.processArgs(hold)))
                return makeError(u"test"_s, u"no recompute"_s);
            return makeError(u"test"_s, u"undone"_s);
        });
        QCOMPARE(undone.error().message, u"undone"_s);
    }
    // Judged on the stored rows: with REST there, ONE would take the bill past the bound.
    const VoidResult tapped = state.logInsert(salecommand::addItem, QString(), {.barcode = u"ONE"_s, .qty = u"1"_s});
    if (refused.isEmpty()) {
        QVERIFY(tapped.ok());
        QVERIFY(messages.isEmpty());
    } else {
        QVERIFY(!tapped.ok());
        QCOMPARE(messages.last().at(0).toString(), language(refused));
    }
    // Recomputed from the store, so the total reflects what was actually stored.
    QVERIFY(posCompileProcess(state.processArgs(hold)).ok());
    QCOMPARE(state.activeHold()->posProcess.total_amount, total);
    state.restartClearData();
}

// Random changes of an order around the bounds, each judged twice: on the order the till holds
// (as the sale screen judges it) and, once the store's rows changed elsewhere, by a replay of
// every row. Both verdicts must be the same; a change taken is stored and the next one follows.
void TestSaleOrders::quickChecksAgreeWithTheReplay_data()
{
    QTest::addColumn<bool>("vatRegister");
    QTest::addColumn<int>("vatType");
    QTest::addColumn<double>("vatRate");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<quint32>("seed");
    // Four seeds for each of four VAT and rounding settings, sixteen rows, plus two with negative
    // rates.
    for (quint32 seed = 1; seed <= 4; ++seed) {
        QTest::addRow("no VAT, seed %u", seed) << false << 0 << 7.0 << 0 << seed;
        QTest::addRow("VAT inside, seed %u", seed) << true << 0 << 7.0 << 0 << seed;
        QTest::addRow("VAT added, cash rounding, seed %u", seed) << true << 1 << 7.0 << 1 << seed;
        QTest::addRow("VAT added at 30 %%, seed %u", seed) << true << 1 << 30.0 << 0 << seed;
    }
    // A rate the back office should never send, still judged alike.
    QTest::newRow("VAT inside at -90 %") << true << 0 << -90.0 << 0 << 7u;
    QTest::newRow("VAT added at -50 %") << true << 1 << -50.0 << 1 << 8u;
}

void TestSaleOrders::quickChecksAgreeWithTheReplay()
{
    QFETCH(bool, vatRegister);
    QFETCH(int, vatType);
    QFETCH(double, vatRate);
    QFETCH(int, rounding);
    QFETCH(quint32, seed);
    const PosConfigModel config = posConfig();
    // Both saved here and restored by the guard, since a step may flip vattype.
    const int roundMode = payTotalMoneyRoundMode();
    const auto restore = qScopeGuard([&] {
        posConfig() = config;
        payTotalMoneyRoundMode() = roundMode;
    });
    posConfig().isvatregister = vatRegister;
    posConfig().vattype = vatType;
    posConfig().vatrate = vatRate;
    payTotalMoneyRoundMode() = rounding;
    const QList<std::pair<QString, double>> catalogue = {{u"ONE"_s, 1},        {u"EIGHTH"_s, 0.125},
                                                         {u"MILLION"_s, 999999.99}, {u"THIRD"_s, 3333333.33},
                                                         {u"HALF"_s, 4999999},  {u"TOP"_s, 9999999.99}};
    std::vector<ProductBarcodeObjectBoxStruct> products;
    for (const auto &[barcode, price] : catalogue) {
        ProductBarcodeObjectBoxStruct p = product(barcode, barcode, 0);
        // Written with three decimals so EIGHTH's 0.125 is stored exactly.
        p.prices = uR"([{"keynumber":1,"price":%1}])"_s.arg(QString::number(price, 'f', 3));
        products.push_back(p);
    }
    m_fixture.reset(products);
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString hold = appState().activeHoldCode;
    // Index of the hold in the hold list, where a taken bill discount is written.
    const int holdIndex = findPosHoldProcessResultIndex(hold);
    QVERIFY(holdIndex >= 0);
    QRandomGenerator rng(seed);
    // Uniform pick from any list, drawn from the seeded generator so a seed always repeats the
    // same run.
    const auto pick = [&rng](const auto &among) { return among[rng.bounded(qsizetype(among.size()))]; };
    // Prices, option prices, quantities and discounts chosen to sit at and around 9,999 units and
    // 9,999,999.99.
    const QList<double> prices = {0, 0.01, 0.125, 1, 99.99, 4999.5, 333333.33, 999999.99, 1999999.99,
                                  3333333.33, 4999999.5, 9999990, 9999999.99, 10000000};
    const QList<double> optionPrices = {0, 5, 0.125, 1000, 999999.99, 4999999, -5, -1000};
    const QList<double> quantities = {0, 0.5, 1, 2, 3, 7, 10, 99, 1000, 9998, 9999, 10000};
    const QList<QString> discounts = {QString(), u"10%"_s, u"100"_s, u"50%"_s, u"9999999"_s};
    const QList<QString> billDiscounts = {QString(), u"10%"_s, u"5000000"_s, u"100%"_s};
    QStringList lines;
    // Options added and not yet taken off, so kind 10 has something to remove.
    QList<std::pair<QString, QString>> ticked; // line, choice
    int choices = 0;
    int taken = 0;
    for (int step = 0; step < 160; ++step) {
        // Recompiled from the store each step, so both checks start from the stored order.
        const ProcessArgs args = state.processArgs(hold);
        QVERIFY(posCompileProcess(args).ok());
        const auto row = [&](int code, const PosLogOptions &given) {
            return PosLogObjectBoxStruct(code, args.docMode, hold, Timestamp::now(), given);
        };
        std::function<VoidResult()> check;
        std::function<void()> apply;
        QString what;
        // Adds while there is no line; then kinds 0–2 add, 3–8 change a line, 9 adds an option, 10
        // takes one off (an option is added instead when none is ticked), and 11 changes the bill
        // discount.
        const int kind = lines.isEmpty() ? 0 : int(rng.bounded(12));
        const QString line = lines.isEmpty() ? QString() : pick(lines);
        if (kind <= 2) {
            const auto &[barcode, price] = pick(catalogue);
            const double qty = kind == 0 ? pick(quantities) : 1.0;
            // A quantity of 0 adds nothing and the step is skipped.
            if (qty == 0)
                continue;
            PosLogObjectBoxStruct added = row(salecommand::addItem, {.price = price, .qty = qty, .barcode = barcode});
            what = u"add %1 x %2"_s.arg(qty).arg(barcode);
            check = [=] { return checkRowKeepsBounds(args, added); };
            apply = [=, &lines] {
                PosLogObjectBoxStruct stored = added;
                QVERIFY(posLogHelper().insert(stored).ok());
                // Remembers the guid the insert gave the row, so later steps can aim at that line.
                lines.append(stored.guid_auto_fixed);
            };
        } else if (kind == 10 && !ticked.isEmpty()) {
            const auto [optionLine, choice] = pick(ticked);
            what = u"take option %1 off"_s.arg(choice);
            check = [=] { return checkOptionRemovalKeepsBounds(args, choice, optionLine); };
            apply = [=, &ticked] {
                QVERIFY(posLogHelper().deleteByGuidCodeRefHoldCodeCommandCode(choice, hold, optionLine).ok());
                ticked.removeOne(std::pair(optionLine, choice));
            };
        } else if (kind == 11) {
            ProcessArgs changed = args;
            changed.detailDiscountFormula = pick(billDiscounts);
            what = u"bill discount '%1'"_s.arg(changed.detailDiscountFormula);
            check = [=] { return checkArgsKeepBounds(args, changed); };
            // Taken by writing the formula into the hold, where the next step's processArgs reads
            // it.
            apply = [=] { posHoldProcessResult()[std::size_t(holdIndex)].detailDiscountFormula = changed.detailDiscountFormula; };
        } else {
            const auto changeOf = [&]() -> std::pair<int, PosLogOptions> {
                switch (kind) {
                case 3:
                    return {salecommand::qtyPlusOne, {.guid_ref = line, .qty = 1}};
                case 4:
                    return {salecommand::qtyMinusOne, {.guid_ref = line}};
                case 5:
                    return {salecommand::setQty, {.guid_ref = line, .qty = pick(quantities)}};
                case 6:
                    return {salecommand::setPrice, {.guid_ref = line, .price = pick(prices)}};
                case 7:
                    return {salecommand::lineDiscount, {.guid_ref = line, .discount_text = pick(discounts)}};
                case 8:
                    return {salecommand::voidLine, {.guid_ref = line}};
                default:
                    return {salecommand::addOption, {.guid_ref = line,
                                                     .guid_code_ref = u"choice%1"_s.arg(++choices),
                                                     .price = pick(optionPrices),
                                                     .qty = 1,
                                                     .qty_fixed = 1,
                                                     .selected = true}};
                }
            };
            // Each line command carries the chosen line as guid_ref; options get a fresh choice
            // guid each time.
            const auto [code, given] = changeOf();
            const PosLogObjectBoxStruct changed = row(code, given);
            what = u"command %1 on a line, qty %2, price %3, discount '%4'"_s.arg(changed.command_code)
                       .arg(changed.qty)
                       .arg(changed.price, 0, 'f', 3)
                       .arg(changed.discount_text);
            check = [=] { return checkRowKeepsBounds(args, changed); };
            apply = [=, &ticked] {
                PosLogObjectBoxStruct stored = changed;
                QVERIFY(posLogHelper().insert(stored).ok());
                if (stored.command_code == salecommand::addOption)
                    ticked.append({line, stored.guid_code_ref});
            };
        }
        // First verdict, taken while the till's copy still matches the store.
        const VoidResult quick = check();
        // A row of another hold: the order of this one is as it was, but the till's copy no
        // longer stands for the store, and the check replays.
        PosLogObjectBoxStruct elsewhere(salecommand::remark, args.docMode, hold + u"-elsewhere"_s, Timestamp::now(), {});
        // A remark on another hold leaves this order alone, but the check must now replay the
        // stored rows.
        QVERIFY(posLogHelper().insert(elsewhere).ok());
        const VoidResult replayed = check();
        // Reports the step, the change and both verdicts with the order total when they differ.
        QVERIFY2(quick.ok() == replayed.ok(),
                 qPrintable(u"step %1, %2: quick %3, replay %4 (order %5)"_s.arg(step)
                                .arg(what, quick.ok() ? u"takes"_s : quick.error().message,
                                     replayed.ok() ? u"takes"_s : replayed.error().message)
                                .arg(state.activeHold()->posProcess.total_amount, 0, 'f', 2)));
        // Only a change the replay takes is stored, so the next step starts from it.
        if (replayed.ok()) {
            apply();
            ++taken;
        }
        // About one step in twenty flips the VAT type between 0 and 1.
        if (rng.bounded(20) == 0) // the settings change between two changes
            posConfig().vattype = posConfig().vattype == 0 ? 1 : 0;
    }
    // At least 21 of the 160 steps must be taken, so the run does not pass on refusals alone.
    QVERIFY(taken > 20);
    state.restartClearData();
}

QTEST_GUILESS_MAIN(TestSaleOrders)
#include "tst_saleorders.moc"
