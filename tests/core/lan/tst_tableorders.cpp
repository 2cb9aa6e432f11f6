// Tables and their order lines as staff devices, the kitchen display and the online-ordering
// service drive them: the cart, stock, the order pipeline, kitchen tickets, moving, merging and
// closing tables.

#include "lanfixture.h"

#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "payment/pospaymodel.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/posloghelper.h"
#include "store/helpers/tablehelpers.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

// Option list shared by several tests: one group with two choices, c1 at 10 selected and c2 at 20
// not selected. Only the selected choice counts toward the amount, so a 2 x 50 line with these
// options comes to 2 x (50 + 10) = 120. Both lineAmount and cartMergesAndTracksStock expect that
// figure.
const QString kOptions = QStringLiteral(
    R"([{"guid":"o1","choicetype":0,"maxselect":1,"minselect":0,"names":[],"choices":[)"
    R"({"guid":"c1","names":[{"code":"th","name":"ไข่ดาว"}],"price":"10","qty":1,"selected":true,"priceValue":10},)"
    R"({"guid":"c2","names":[{"code":"th","name":"พิเศษ"}],"price":"20","qty":1,"selected":false,"priceValue":20}]}])");

// One option group with one selected choice of that price (as a number and as its text).
QString optionAt(double priceValue, const QString &priceText)
{
    // Fills the template by argument substitution: %1 becomes the choice's "price" text and %2 its
    // "priceValue" number. The number is printed with 17 significant digits, so a value such as
    // 10.0000001 reaches the terminal unrounded. The two are independent, so a row can pair a
    // harmless number with a negative or non-numeric text.
    return QStringLiteral(R"([{"guid":"o1","choicetype":0,"maxselect":1,"minselect":0,"names":[],"choices":[)"
                          R"({"guid":"c1","names":[{"code":"th","name":"ไข่ดาว"}],"price":"%1","qty":1,)"
                          R"("selected":true,"priceValue":%2}]}])")
        .arg(priceText, QString::number(priceValue, 'g', 17));
}

// Builds a line as a staff tablet's cart holds it: ordered, ready for the kitchen display, from
// machine "tablet", stamped now. The one quantity fills both qty and orderQty. The price is the
// one the device shows, which the terminal need not bill; cancelPartOfALine shows 45 sent and 50
// held.
OrderTempObjectBoxStruct cartLine(const QString &table, const QString &guid, const QString &barcode,
                                  double qty, double price, const QString &options = QString(),
                                  const QString &remark = QString())
{
    return OrderTempObjectBoxStruct{.orderId = table,
                                    .orderGuid = guid,
                                    .orderIdMain = mainTableOf(table),
                                    .machineId = QStringLiteral("tablet"),
                                    .orderDateTime = Timestamp::now(),
                                    .barcode = barcode,
                                    .orderQty = qty,
                                    .qty = qty,
                                    .price = price,
                                    .isOrder = true,
                                    .isOrderReadySendKds = true,
                                    .optionSelected = options,
                                    .remark = remark};
}

// Serialises a line to the JSON text a device posts as a command body.
QString text(const OrderTempObjectBoxStruct &line)
{
    return json::dumpText(line.toJson());
}

// Every stored line whose orderId equals the table, as the store returns them. value() assumes the
// query succeeded.
std::vector<OrderTempObjectBoxStruct> linesOf(const QString &table)
{
    return findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table)).value();
}

// Records what the printing and the online-ordering service were asked to do.
struct Neighbours {
    // Tables whose kitchen send succeeded, in the order the sends completed. A failed send adds
    // nothing here.
    QStringList kitchenTables;
    // All lines of every successful kitchen send, appended in order. Tests count these to prove
    // that a line is cooked exactly once, or not at all.
    std::vector<KitchenPrintLine> kitchenLines;
    // Tables whose order summary printed. The summary hook is called only after a table's kitchen
    // send succeeded, as oneTablesFailureHoldsBackNoOther checks.
    QStringList summaries;
    // One entry per cancel ticket, written as orderId, a colon and the first line's quantity;
    // cancelling one of three units on table 5 records "5:1".
    QStringList cancelTickets;
    // SQL text of every select and execute sent to the online-ordering service, in the order they
    // were made.
    QStringList statements;
    // Each printed bill's document number, and the same number followed by " copy" when a copy
    // prints.
    QStringList bills;
    // When false, every kitchen send fails with a printer error, whatever the table.
    bool kitchenWorks = true;
    QStringList failingTables; // their kitchen printing fails as a whole
    // The answer to every select against the online service. Tests put a "data" array of rows here
    // to offer online orders; the empty object offers none.
    Json onlineRows = Json::object();

    // Points the LAN hooks at this object. The lambdas capture this, so the object must stay at
    // its address for as long as the hooks can fire. The test keeps it as a member and reinstalls
    // it in every init.
    void install()
    {
        // Answers through a zero-delay timer on context, so the pipeline gets its outcome on a
        // later event-loop turn, as from a real printer. Qt drops the call if context is destroyed
        // first.
        lanHooks().sendOrderToKitchen = [this](const QString &table,
                                               const std::vector<KitchenPrintLine> &lines, QObject *context,
                                               KitchenDone done) {
            QTimer::singleShot(0, context, [this, table, lines, done] {
                // A failure returns before anything is recorded, so kitchenTables and kitchenLines
                // hold only tickets that printed. ticketIsMarkedSentOnlyWhenPrinted relies on
                // this: after one failed run and one good run it expects exactly one kitchen line.
                if (!kitchenWorks || failingTables.contains(table))
                    return done(makeError(QStringLiteral("printer"), QStringLiteral("printer offline")));
                kitchenTables.append(table);
                kitchenLines.insert(kitchenLines.end(), lines.begin(), lines.end());
                done(KitchenSendOutcome{});
            });
        };
        // Summaries succeed unconditionally and asynchronously, like the kitchen send; the lines
        // passed in are ignored.
        lanHooks().printOrderSummery = [this](const QString &table, const std::vector<KitchenPrintLine> &,
                                              QObject *context, DoneCallback done) {
            QTimer::singleShot(0, context, [this, table, done] {
                summaries.append(table);
                done({});
            });
        };
        // Cancel tickets are recorded at once, since the hook has no completion callback. Only the
        // first line's quantity is kept.
        lanHooks().sendOrderCancelToKitchen = [this](const QString &orderId,
                                                     const std::vector<KitchenPrintLine> &lines) {
            cancelTickets.append(orderId + QLatin1Char(':') + QString::number(lines.at(0).qty));
        };
        // Records each select, then answers it with onlineRows on a later turn. The pipeline reads
        // online orders through this hook, so a test offers online lines by setting onlineRows
        // before runPipeline.
        lanHooks().clickHouseSelect = [this](const cloud::SqlText &sql, QObject *context,
                                             std::function<void(Result<Json>)> done) {
            statements.append(sql.toString());
            QTimer::singleShot(0, context, [this, done] { done(onlineRows); });
        };
        // Records writes to the service and answers each with success. These include the "isclose
        // = 2" marking of online lines taken and the table status a billed close reports.
        lanHooks().clickHouseExecute = [this](const cloud::SqlText &sql, QObject *context,
                                              DoneCallback done) {
            statements.append(sql.toString());
            QTimer::singleShot(0, context, [done] { done({}); });
        };
        // Bills print synchronously. closeTableMakesOneBillFromOwnTotals compares this list with
        // the document number the close answered.
        lanHooks().printBill = [this](const QString &doc, const Timestamp &, bool copy) {
            bills.append(doc + (copy ? QStringLiteral(" copy") : QString()));
        };
    }
};

// Triggers one pipeline run and waits for it to report. The spy exists before the trigger, so a
// run finishing inside checkOrderOnline is counted without waiting. Otherwise it waits up to five
// seconds, and returns false on timeout for the caller's QVERIFY.
bool runPipeline()
{
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    backgroundHooks().checkOrderOnline();
    return finished.count() == 1 || finished.wait(5000);
}

// Sends table `table`'s cart and lets the pipeline take it.
bool sendAndAccept(standin::PeerStandIn &staff, const QString &table)
{
    // Asks the terminal to send the table's cart. The pipeline run that follows is what takes the
    // lines into the table's order and prints them for the kitchen.
    staff.postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), table);
    return runPipeline();
}

// Closes the table with cash as a device does, from the device's copy of the table.
standin::PeerReply closeWithCash(standin::PeerStandIn &staff, const TableProcessObjectBoxStruct &deviceCopy)
{
    // payMode 1 is the cash close every helper caller uses. The table row is the device's copy and
    // may be older than the terminal's; closeAnswersAnEarlierBillOnlyUntilReopened closes twice
    // from one copy.
    CloseTableModel close;
    close.table = deviceCopy;
    close.payMode = 1;
    return staff.postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
}

// One row as the online-ordering service returns it. qty and price are taken as Json, so a test
// can pass numbers or quoted texts straight from its data columns. Every row carries the same
// fixed order time, no remark and istakeaway 0.
Json onlineRow(const QString &table, const QString &guid, const QString &barcode, Json qty, Json price,
               const QString &options = QString())
{
    return Json::object({{"orderid", json::str(table)},
                         {"orderguid", json::str(guid)},
                         {"barcode", json::str(barcode)},
                         {"qty", qty},
                         {"optionselected", json::str(options)},
                         {"remark", ""},
                         {"orderdatetime", "2026-12-14 11:00:00"},
                         {"istakeaway", 0},
                         {"price", price},
                         {"amount", 0}});
}

} // namespace

// Qt test object. QTest runs initTestCase once, then init before every test function and every
// data row. Each case therefore starts from a reset terminal with tables 5 and 7, the fixture's
// products and one newly paired staff device.
class TestTableOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void lineAmount_data();
    void lineAmount();
    void cartMergesAndTracksStock();
    void lineWithoutProductIsRefused();
    void linePastBoundsIsRefused_data();
    void linePastBoundsIsRefused();
    void billTheWriterRefusesIsAnsweredAsRefused();
    void valuesAreTakenInWholeUnits_data();
    void valuesAreTakenInWholeUnits();
    void tablesJoinedPastTheBoundAreRefused_data();
    void tablesJoinedPastTheBoundAreRefused();
    void deviceLineOntoTillRowsPastTheBoundIsRefused_data();
    void deviceLineOntoTillRowsPastTheBoundIsRefused();
    void aSplitUnitIsALineOfItsOwnWithinTheBound_data();
    void aSplitUnitIsALineOfItsOwnWithinTheBound();
    void cartUpdateAndDelete();
    void sentOrderIsAcceptedAndPrintedOnce();
    void ticketIsMarkedSentOnlyWhenPrinted();
    void oneTablesFailureHoldsBackNoOther();
    void cancelPartOfALine_data();
    void cancelPartOfALine();
    void kitchenDisplayAndServing();
    void kitchenDisplayReadsRecentLines_data();
    void kitchenDisplayReadsRecentLines();
    void openingATablePrintsItsSlip_data();
    void openingATablePrintsItsSlip();
    void splitMovesOneUnit();
    void splitOntoAFreeTableOpensIt();
    void splitOntoItselfWhateverTheCase_data();
    void splitOntoItselfWhateverTheCase();
    void moveAndMergeTables();
    void closeTableMakesOneBillFromOwnTotals();
    void closeWithoutPaymentMakesNoBill();
    void failedBillIsNotReportedAsClosed();
    void sendThenCloseBillsEverySentLine();
    void closeWithNothingToBillIsRefused_data();
    void closeWithNothingToBillIsRefused();
    void closeAnswersAnEarlierBillOnlyUntilReopened_data();
    void closeAnswersAnEarlierBillOnlyUntilReopened();
    void closePastTheBillBoundIsRefused();
    void optionsOffTheLineSellFromATablet_data();
    void optionsOffTheLineSellFromATablet();
    void deliveryNumbersRun();
    void onlineLinesArriveOnceInOrder();
    void onlineLineWithoutProductWaits();
    void onlineLinePastBoundsIsRefused_data();
    void onlineLinePastBoundsIsRefused();

private:
    // The staff device (peer 50) that posts every staff command; it is replaced in every init.
    std::unique_ptr<standin::PeerStandIn> m_staff;
    // Fake printers and online service, reset and reinstalled in every init.
    Neighbours m_neighbours;
    PosPayModel m_workingRecord;
};

void TestTableOrders::initTestCase()
{
    // Starts the terminal's LAN side for shop "lantables". openingATablePrintsItsSlip expects that
    // shop name inside the slip's QR text.
    QVERIFY(startLan(QStringLiteral("lantables")));
    // Bill document numbers are built from this code and format. Tests compare a number only with
    // itself, as retries must answer the same one, never with a literal.
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    // Replaces the source of the last used document number. The replacement answers asynchronously
    // on context with an empty string instead of asking any service.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    // A signed-in cashier is needed to save a bill. failedBillIsNotReportedAsClosed clears it and
    // gets a 500 from the close.
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    userLogin() = cashier;
    // English texts are loaded and selected so that refusals can be compared with literals such as
    // "Table 7 has nothing to bill".
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
}

void TestTableOrders::init()
{
    // The order matters. The reset comes first, the fakes, products and tables are laid on the
    // fresh terminal, and the device pairs last, against the terminal as now set up.
    resetLan();
    // A fresh Neighbours drops what the previous case recorded and any failure switch it left on.
    // install must follow so the hooks record into this object.
    m_neighbours = Neighbours();
    m_neighbours.install();
    addProducts();
    addTable(QStringLiteral("5"));
    addTable(QStringLiteral("7"));
    m_staff = peerAt(50);
    QVERIFY(pairStaff(*m_staff));
    // Clears the cashier's own pay screen and the process of every held order.
    // closeTableMakesOneBillFromOwnTotals then shows that a close leaves the cashier's payment in
    // progress alone.
    payScreenData() = PosPayModel();
    for (PosHoldProcessModel &hold : posHoldProcessResult())
        hold.posProcess = PosProcessModel();
}

void TestTableOrders::lineAmount_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("options");
    QTest::addColumn<double>("amount");
    // Amount is qty x (price + selected option prices). Plain: 3 x 20 = 60. With kOptions' one
    // selected choice: 2 x (50 + 10) = 120. The text "null" counts as no options: 1.5 x 10 = 15.
    QTest::newRow("plain") << 3.0 << 20.0 << QString() << 60.0;
    QTest::newRow("one selected choice counts") << 2.0 << 50.0 << kOptions << 120.0;
    QTest::newRow("null options") << 1.5 << 10.0 << QStringLiteral("null") << 15.0;
}

void TestTableOrders::lineAmount()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(QString, options);
    QFETCH(double, amount);
    QCOMPARE(orderCalcSumAmount(cartLine(QStringLiteral("5"), QStringLiteral("g"), QStringLiteral("1001"),
                                         qty, price, options))
                 .value(),
             amount);
    // Options given as a JSON object rather than a list make the calculation fail; they do not
    // count as nothing.
    QVERIFY(!orderCalcSumAmount(cartLine(QStringLiteral("5"), QStringLiteral("g"), QStringLiteral("1001"), 1,
                                         1, QStringLiteral("{\"x\":1}")))
                 .ok());
}

void TestTableOrders::cartMergesAndTracksStock()
{
    // 1001 tracks stock with 3 left. Each insert takes its quantity from the balance, and one
    // needing more than is left is answered "1" and not stored.
    std::vector<ProductBarcodeStatusObjectBoxStruct> stock{
        {.barcode = QStringLiteral("1001"), .orderAutoStock = true, .qtyBalance = 3}};
    QVERIFY(putAll(stock).ok());
    const auto insert = [&](const OrderTempObjectBoxStruct &l) {
        return m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"), text(l)).text();
    };
    // Answer "0" means the line was taken. Taking 2 leaves 1, so the next 2 are refused with "1"
    // and the balance stays at 1.
    QCOMPARE(insert(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50, kOptions)), QStringLiteral("0"));
    QCOMPARE(insert(cartLine(u"5"_s, u"b"_s, u"1001"_s, 2, 50, kOptions)),
             QStringLiteral("1")); // only 1 left
    QCOMPARE(ProductBarcodeStatusHelper().selectByBarcodeFirst(u"1001"_s).value()->qtyBalance, 1.0);
    // 1002 has no stock row in this test, so stock limits none of the three 1002 lines.
    QCOMPARE(insert(cartLine(u"5"_s, u"c"_s, u"1002"_s, 1, 80)), QStringLiteral("0"));
    // An equal dish under a guid of its own keeps its own line: each diner's share is changed,
    // deleted or cancelled by its own guid.
    QCOMPARE(insert(cartLine(u"5"_s, u"d"_s, u"1002"_s, 2, 80)), QStringLiteral("0"));
    // A remark also keeps a line apart from an equal dish.
    QCOMPARE(insert(cartLine(u"5"_s, u"e"_s, u"1002"_s, 1, 80, QString(), QStringLiteral("ไม่เผ็ด"))),
             QStringLiteral("0"));
    // Four lines remain: a, c, d and e, since b was refused. a is 2 x (50 + 10) = 120, c holds 1
    // unit, and d holds 2 x 80 = 160.
    auto lines = linesOf(u"5"_s);
    QCOMPARE(lines.size(), std::size_t(4));
    QCOMPARE(lines[0].amount, 120.0);
    QCOMPARE(lines[1].qty, 1.0);
    QCOMPARE(lines[2].qty, 2.0);
    QCOMPARE(lines[2].amount, 160.0);
}

void TestTableOrders::lineWithoutProductIsRefused()
{
    // No product with barcode 9999 is added in this test. The insert is refused with 400, the
    // reason names the barcode, and nothing reaches the store.
    const auto reply = m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                                            text(cartLine(u"5"_s, u"x"_s, u"9999"_s, 1, 10)));
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.text().contains(QStringLiteral("9999")));
    QCOMPARE(countOf<OrderTempObjectBoxStruct>(), std::int64_t(0));
}

void TestTableOrders::linePastBoundsIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("body");
    // line uses the new guid n, so it inserts a fresh line. changed reuses guid a, the line the
    // test first puts on table 5, so the updates hit an existing line.
    const auto line = [](double qty, double price) {
        return text(cartLine(u"5"_s, u"n"_s, u"1001"_s, qty, price));
    };
    const auto changed = [](double qty, double price) {
        return text(cartLine(u"5"_s, u"a"_s, u"1001"_s, qty, price));
    };
    const QString insert = QStringLiteral("staff.order_temp_insert");
    const QString update = QStringLiteral("staff.order_temp_update");
    QTest::newRow("negative quantity") << insert << line(-3, 80);
    QTest::newRow("stock raised by a negative") << insert << line(-1000, 50);
    QTest::newRow("zero quantity") << insert << line(0, 50);
    // 0.0001 is finer than the thousandths a quantity is kept in, so it is refused rather than
    // rounded.
    QTest::newRow("quantity finer than a gram") << insert << line(0.0001, 50);
    QTest::newRow("huge quantity") << insert << line(8850000001001.0, 50);
    // 9998 x 50 = 499,900.00, far inside the 9,999,999.99 bound. The refusal here therefore comes
    // from something other than the line's or the table's amount.
    QTest::newRow("merged past the bound") << insert << line(9998, 50);
    QTest::newRow("negative price") << insert << line(1, -80);
    // A price past the bound is refused even at a quantity of 1.
    QTest::newRow("huge price") << insert << line(1, 8850001000019.0);
    QTest::newRow("update to a negative") << update << changed(-1000, 50);
    QTest::newRow("update to zero") << update << changed(0, 50);
    QTest::newRow("update to a negative price") << update << changed(2, -50);
    // Option prices count in the bill as much as the line's own.
    const auto withOption = [](double priceValue, const QString &priceText, bool changing = false) {
        return text(
            cartLine(u"5"_s, changing ? u"a"_s : u"n"_s, u"1001"_s, 2, 50, optionAt(priceValue, priceText)));
    };
    QTest::newRow("option price negative") << insert << withOption(-500, u"-500"_s);
    QTest::newRow("option price huge") << insert << withOption(1e12, u"1000000000000"_s);
    QTest::newRow("option price below -9,999,999.99") << insert << withOption(-1e8, u"-100000000"_s);
    // The option's number is a harmless 10 but its text says -500. The text is checked as well as
    // priceValue, and so is text that is no number or past the bound.
    QTest::newRow("option price text negative") << insert << withOption(10, u"-500"_s);
    QTest::newRow("option price text not a number") << insert << withOption(10, u"abc"_s);
    QTest::newRow("option price text past the bound") << insert << withOption(10, u"-1e12"_s);
    QTest::newRow("update to a negative option price") << update << withOption(-500, u"-500"_s, true);
    QTest::newRow("options not a list")
        << insert << text(cartLine(u"5"_s, u"n"_s, u"1001"_s, 1, 50, u"{\"x\":1}"_s));
    // Quantities that are no thousandth are no quantity, however little they are.
    QTest::newRow("quantity 1e-9") << insert << line(1e-9, 50);
    // 9e-7 is not a whole thousandth, so it is refused rather than rounded to 0.001 or to 0.
    QTest::newRow("quantity 9e-7") << insert << line(9e-7, 50);
    QTest::newRow("update to 9e-7") << update << changed(9e-7, 50);
    // A line, and a table's bill, stop at 9,999,999.99.
    QTest::newRow("line past the amount bound")
        << insert << text(cartLine(u"5"_s, u"n"_s, u"1002"_s, 9999, 9999999.99));
    // Table 5 already holds 2 x 50 = 100.00. Adding 9,999,950.00 gives 10,000,050.00, past
    // 9,999,999.99.
    QTest::newRow("table past the amount bound")
        << insert << text(cartLine(u"5"_s, u"n"_s, u"1002"_s, 1, 9999950)); // not merged into the 2 x 50
    // 2 x 5,000,000 = 10,000,000.00, one satang past the line bound.
    QTest::newRow("update past the line bound") << update << changed(2, 5000000);
    // Stock counts and corrections.
    const QString stockQty = QStringLiteral("staff.update_product_barcode_status_qty");
    // Stock corrections have their own command and are bounded like quantities: no huge values and
    // nothing finer than a thousandth.
    QTest::newRow("stock correction 1e308")
        << stockQty << QStringLiteral(R"({"barcode":"1001","qty":1e308})");
    QTest::newRow("stock correction below a thousandth")
        << stockQty << QStringLiteral(R"({"barcode":"1001","qty":0.0001})");
    // When this row runs, the balance is 999,998: the million put in the test less the 2 units on
    // table 5.
    QTest::newRow("stock correction leaving a balance past the bound")
        << stockQty << QStringLiteral(R"({"barcode":"1001","qty":9500000})");
    // A whole stock row as a device sends it, with a balance far outside any bound in either
    // direction.
    const auto stockRow = [](double balance) {
        ProductBarcodeStatusObjectBoxStruct row{
            .barcode = QStringLiteral("1001"), .orderAutoStock = true, .qtyBalance = balance};
        return json::dumpText(row.toJson());
    };
    QTest::newRow("stock row of 1e308")
        << QStringLiteral("staff.product_barcode_status_update") << stockRow(1e308);
    QTest::newRow("stock row of -1e308")
        << QStringLiteral("staff.product_barcode_status_update") << stockRow(-1e308);
    // The bill discount a device closes a table with.
    const auto closeWith = [](const QString &formula) {
        // Closes table 5 with cash and a bill discount formula. The row comes from tableRow, and a
        // refusal is expected before the bill is made.
        CloseTableModel close;
        close.table = tableRow(u"5"_s);
        close.payMode = 1;
        close.discountFormula = formula;
        return json::dumpText(close.toJson());
    };
    QTest::newRow("close with a negative discount")
        << QStringLiteral("staff.close_table") << closeWith(u"-100"_s);
    QTest::newRow("close with a discount past 100%")
        << QStringLiteral("staff.close_table") << closeWith(u"150%"_s);
    QTest::newRow("close with a discount past the bound")
        << QStringLiteral("staff.close_table") << closeWith(u"10%,100000000"_s);
    // A table row carrying a line-discount formula, sent both as table state and as a delivery
    // ticket.
    const auto tableWith = [](const QString &formula) {
        TableProcessObjectBoxStruct t = tableRow(u"5"_s);
        t.detail_discount_formula = formula;
        return json::dumpText(t.toJson());
    };
    QTest::newRow("table state with a negative discount")
        << QStringLiteral("staff.update_table") << tableWith(u"-100"_s);
    QTest::newRow("delivery order with a discount past 100%")
        << QStringLiteral("staff.insert_delivery_ticket") << tableWith(u"150%"_s);
    // A negative cancel is refused with 400, as cancelPartOfALine also shows.
    QTest::newRow("cancel a negative")
        << QStringLiteral("staff.order_temp_cancel_by_guid") << QStringLiteral(R"({"guid":"a","qty":-1})");
    // Source and target are the same table. splitOntoItselfWhateverTheCase covers spellings that
    // differ only in case.
    QTest::newRow("split onto its own table")
        << QStringLiteral("staff.order_temp_update_for_split")
        << QStringLiteral(R"({"sourceTable":"5","targetTable":"5","sourceGuid":"a"})");
}

// A tracked product, 2 x 50 on table 5: a device's line past the bounds is refused with a
// reason and changes nothing; the 2 x 50 still bills 100.00.
void TestTableOrders::linePastBoundsIsRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, body);
    // A million units of 1001 keep stock from refusing anything, so a refusal comes from the
    // bounds. After the 2 x 50, the balance must stay at 999,998 through the refused command.
    std::vector<ProductBarcodeStatusObjectBoxStruct> stock{
        {.barcode = QStringLiteral("1001"), .orderAutoStock = true, .qtyBalance = 1000000}};
    QVERIFY(putAll(stock).ok());
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)))
                 .text(),
             QStringLiteral("0"));
    // Cancel, split and close act on lines taken into the order, so for those rows table 5's line
    // is sent and accepted first.
    if (command.contains(u"cancel") || command.contains(u"split") ||
        command.contains(u"close")) { // these act on sent lines
        m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
        QVERIFY(runPipeline());
    }
    // Snapshots of all lines, all tables, the held rows of "T-5" and the kitchen line count. Each
    // must be unchanged after the refusal.
    const auto linesBefore = boxOf<OrderTempObjectBoxStruct>()->getAll().value();
    const auto tablesBefore = boxOf<TableProcessObjectBoxStruct>()->getAll().value();
    const std::int64_t rowsBefore = posLogHelper().holdCount(QStringLiteral("T-5")).value();
    const std::size_t ticketsBefore = m_neighbours.kitchenLines.size();

    const auto reply = m_staff->postAndWait(command, body);
    QCOMPARE(reply.status, 400);
    QVERIFY(!reply.text().isEmpty()); // the reason
    // A pipeline run after the refusal shows that it left nothing queued for a later run to take
    // or print.
    QVERIFY(runPipeline());
    QCOMPARE(boxOf<OrderTempObjectBoxStruct>()->getAll().value(), linesBefore);
    QCOMPARE(boxOf<TableProcessObjectBoxStruct>()->getAll().value(), tablesBefore);
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), rowsBefore);
    QCOMPARE(ProductBarcodeStatusHelper().selectByBarcodeFirst(u"1001"_s).value()->qtyBalance, 999998.0);
    QCOMPARE(m_neighbours.kitchenLines.size(), ticketsBefore);
    QVERIFY(m_neighbours.cancelTickets.isEmpty());

    // Sends the cart again, since the line is still unsent for the insert and update rows. It then
    // closes without running the pipeline, because a close bills sent lines itself, as
    // sendThenCloseBillsEverySentLine shows.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 1;
    const auto closed =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(closed.status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount, 100.0);
    QCOMPARE(bills[0].pay_cash_amount, 100.0);
    // printBill records the bill and its copy. Anything the refused command had printed would make
    // this more than two.
    QCOMPARE(m_neighbours.bills.size(), 2); // the bill and its copy, nothing else
}

void TestTableOrders::valuesAreTakenInWholeUnits_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("options");
    QTest::addColumn<double>("storedQty");
    QTest::addColumn<double>("storedPrice");
    QTest::addColumn<double>("amount");
    // Stored prices keep three decimals (0.125, 33.335, 9,999,999.994) and drop finer digits
    // (80.0000001 becomes 80, 1e-9 becomes 0). Line amounts are rounded to the satang, so 2 x
    // 80.0000001 bills 160.00.
    QTest::newRow("2 x 50") << 2.0 << 50.0 << QString() << 2.0 << 50.0 << 100.0;
    QTest::newRow("price 80.0000001") << 2.0 << 80.0000001 << QString() << 2.0 << 80.0 << 160.0;
    QTest::newRow("price 1e-9") << 1.0 << 1e-9 << QString() << 1.0 << 0.0 << 0.0;
    // A price finer than a satang, as the catalogue's may be: the line is rounded to the satang
    // once, as the till's order rounds it (3 x 33.335 is just below 100.005 in binary).
    QTest::newRow("price 0.125 a gram") << 3.0 << 0.125 << QString() << 3.0 << 0.125 << 0.38;
    QTest::newRow("three-decimal price") << 3.0 << 33.335 << QString() << 3.0 << 33.335 << 100.0;
    // 1 x 0.005 rounds up to 0.01, just as 3 x 0.125 = 0.375 rounds to 0.38.
    QTest::newRow("price 0.005") << 1.0 << 0.005 << QString() << 1.0 << 0.005 << 0.01;
    // The line rounds to 9,999,999.99, just inside the bound. The online row at 9,999,999.996
    // rounds to 10,000,000.00 and is refused.
    QTest::newRow("price 9,999,999.994") << 1.0 << 9999999.994 << QString() << 1.0 << 9999999.994 << 9999999.99;
    // The quantity keeps whole thousandths only, so 2.0000000001 is stored as 2.
    QTest::newRow("quantity 2.0000000001") << 2.0000000001 << 50.0 << QString() << 2.0 << 50.0 << 100.0;
    // 0.5 x 0.05 = 0.025, and the half satang rounds away from zero to 0.03.
    QTest::newRow("half a satang away from zero") << 0.5 << 0.05 << QString() << 0.5 << 0.05 << 0.03;
    // 0.333 x 33.33 = 11.09889, which rounds to 11.10.
    QTest::newRow("a third of a kilo") << 0.333 << 33.33 << QString() << 0.333 << 33.33 << 11.1;
    // The option's 10.0000001 counts as 10: 2 x (50 + 10) = 120.
    QTest::newRow("option price 10.0000001")
        << 2.0 << 50.0 << optionAt(10.0000001, u"10"_s) << 2.0 << 50.0 << 120.0;
}

// A device's values within the bounds are taken as whole thousandths and satang, and the line's
// amount and the table's are added in satang.
void TestTableOrders::valuesAreTakenInWholeUnits()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(QString, options);
    QFETCH(double, storedQty);
    QFETCH(double, storedPrice);
    QFETCH(double, amount);
    const auto reply = m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                                            text(cartLine(u"5"_s, u"a"_s, u"1001"_s, qty, price, options)));
    QCOMPARE(reply.text(), QStringLiteral("0"));
    const auto lines = linesOf(u"5"_s);
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines[0].qty, storedQty);
    QCOMPARE(lines[0].orderQty, storedQty);
    QCOMPARE(lines[0].price, storedPrice);
    QCOMPARE(lines[0].amount, amount);
    // After the pipeline takes the line, the table's amount equals the line's rounded amount. The
    // rounding is done once, at the line.
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    QCOMPARE(tableByNumber(u"5"_s).value()->amount, amount);
}

void TestTableOrders::tablesJoinedPastTheBoundAreRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("otherPrice");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("tillPrice"); // a line the cashier added to each table at the till; 0: none
    // Table 5 always holds 100.00. 100 + 9,999,950 = 10,000,050.00, past the bound whether moved
    // or merged. Merging onto 100.00 gives only 200.00.
    QTest::newRow("move onto 9,999,950.00") << u"staff.move_table"_s << 9999950.0 << true << 0.0;
    QTest::newRow("merge onto 9,999,950.00") << u"staff.merge_table"_s << 9999950.0 << true << 0.0;
    QTest::newRow("merge onto 100.00") << u"staff.merge_table"_s << 100.0 << false << 0.0;
    // The rows the till added count as much as the lines the devices sent.
    QTest::newRow("merge with till lines past the bound")
        << u"staff.merge_table"_s << 100.0 << true << 5000000.0;
    // Each table gets a till row at tillPrice. 100 + 100 + 2 x 5,000,000 = 10,000,200.00 is
    // refused; with 4,000,000 the sum is 8,000,200.00 and the merge is taken.
    QTest::newRow("move with till lines past the bound")
        << u"staff.move_table"_s << 100.0 << true << 5000000.0;
    QTest::newRow("merge with till lines under the bound")
        << u"staff.merge_table"_s << 100.0 << false << 4000000.0;
}

// Table 5 holds 2 x 50; table 7 a line of its own. Guests moved or merged onto table 7 bring their
// lines, and the two bills together stay within 9,999,999.99.
void TestTableOrders::tablesJoinedPastTheBoundAreRefused()
{
    QFETCH(QString, command);
    QFETCH(double, otherPrice);
    QFETCH(bool, refused);
    QFETCH(double, tillPrice);
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"7"_s, u"b"_s, u"1002"_s, 1, otherPrice)));
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    QVERIFY(sendAndAccept(*m_staff, u"7"_s));
    // A till row is built for each table's held order, T-5 and T-7, but stored only when tillPrice
    // is positive.
    for (const QString &hold : {u"T-5"_s, u"T-7"_s}) {
        PosLogObjectBoxStruct till(1, 1, hold, Timestamp::now(),
                                   {.price = tillPrice, .qty = 1, .barcode = u"1003"_s});
        if (tillPrice > 0)
            QVERIFY(posLogHelper().insert(till).ok());
    }
    const auto linesBefore = boxOf<OrderTempObjectBoxStruct>()->getAll().value();
    const auto tablesBefore = boxOf<TableProcessObjectBoxStruct>()->getAll().value();

    // Both commands take the same body, moving or merging table 5 onto table 7.
    const auto reply = m_staff->postAndWait(command, QStringLiteral(R"({"from_table":"5","to_table":"7"})"));
    if (refused) {
        QCOMPARE(reply.status, 400);
        // The refusal text names the bound, and neither lines nor tables change.
        QVERIFY(reply.text().contains(QStringLiteral("9,999,999.99")));
        QCOMPARE(boxOf<OrderTempObjectBoxStruct>()->getAll().value(), linesBefore);
        QCOMPARE(boxOf<TableProcessObjectBoxStruct>()->getAll().value(), tablesBefore);
    } else {
        QCOMPARE(reply.status, 200);
        QCOMPARE(linesOf(u"7"_s).size(), std::size_t(2));
        // The amount is checked only when no till rows exist: 2 x 50 from table 5 plus 1 x 100 on
        // table 7 gives 200.00.
        if (tillPrice == 0)
            QCOMPARE(tableByNumber(u"7"_s).value()->amount, 200.0);
    }
}

void TestTableOrders::deviceLineOntoTillRowsPastTheBoundIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("optionPrice"); // on 1 x 50.00 of product 1001
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("billed"); // the close's bill before its cash rounding
    // 9,999,000.00 on the table and 1,000.00 from the device: 10,000,000.00.
    QTest::newRow("insert of 1,000.00") << u"staff.order_temp_insert"_s << 950.0 << true << 9999000.0;
    // For the update row, a plain 1 x 50 is put in the cart first. When the update is refused,
    // that 50 stays, is cooked and is billed: 9,999,050.00.
    QTest::newRow("update to 1,000.00") << u"staff.order_temp_update"_s << 950.0 << true << 9999050.0;
    // One of two units of the same optioned line, sent on table 5, is split onto 7. It is weighed
    // at 1,000.00 and refused like the insert.
    QTest::newRow("split of 1,000.00")
        << u"staff.order_temp_update_for_split"_s << 950.0 << true << 9999000.0;
    // 9,999,999.99 is cash-rounded up to 10,000,000.00 when the table is closed.
    QTest::newRow("insert of 999.99") << u"staff.order_temp_insert"_s << 949.99 << true << 9999000.0;
    // 949.87 brings the bill to 9,999,999.87. It is taken, and billed at that figure before
    // rounding.
    QTest::newRow("control: insert of 999.87")
        << u"staff.order_temp_insert"_s << 949.87 << false << 9999999.87;
    QTest::newRow("control: update to 999.87")
        << u"staff.order_temp_update"_s << 949.87 << false << 9999999.87;
}

// Table 7's open order holds a line of 20.00 its device sent and a row of 9,998,980.00 the cashier
// added at the till. A device's new line is bounded with both: one that would take the bill
// past 9,999,999.99 is refused and never cooked; one within it is cooked and billed.
void TestTableOrders::deviceLineOntoTillRowsPastTheBoundIsRefused()
{
    QFETCH(QString, command);
    QFETCH(double, optionPrice);
    QFETCH(bool, refused);
    QFETCH(double, billed);
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"7"_s, u"s"_s, u"1003"_s, 1, 20)))
                 .text(),
             QStringLiteral("0"));
    QVERIFY(sendAndAccept(*m_staff, u"7"_s));
    // The till row is priced so that the device's 20.00 plus 9,998,980.00 make 9,999,000.00 on
    // table 7.
    PosLogObjectBoxStruct till(1, 1, u"T-7"_s, Timestamp::now(),
                               {.price = 9998980, .qty = 1, .barcode = u"1002"_s});
    QVERIFY(posLogHelper().insert(till).ok());
    // The option text is the price with two decimals, so the number and the text agree: "949.99"
    // with 949.99.
    const OrderTempObjectBoxStruct line = cartLine(
        u"7"_s, u"n"_s, u"1001"_s, 1, 50, optionAt(optionPrice, QString::number(optionPrice, 'f', 2)));
    QString body = text(line);
    // An update needs the line in the cart under guid n first, as a plain 1 x 50. The body then
    // changes that line to carry the option.
    if (command == u"staff.order_temp_update") {
        QCOMPARE(m_staff
                     ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                                   text(cartLine(u"7"_s, u"n"_s, u"1001"_s, 1, 50)))
                     .text(),
                 QStringLiteral("0"));
    } else if (command == u"staff.order_temp_update_for_split") {
        // For a split, the same optioned line with 2 units is put on table 5 and sent. The body
        // then moves guid n's unit from 5 to 7.
        OrderTempObjectBoxStruct onFive = line;
        onFive.orderId = u"5"_s;
        onFive.orderIdMain = u"5"_s;
        onFive.qty = onFive.orderQty = 2;
        QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"), text(onFive)).text(),
                 QStringLiteral("0"));
        QVERIFY(sendAndAccept(*m_staff, u"5"_s));
        body = QStringLiteral(R"({"sourceTable":"5","targetTable":"7","sourceGuid":"n"})");
    }
    // Only table 7's lines are compared, since a taken split would also change table 5.
    const auto linesBefore = linesOf(u"7"_s);
    const std::size_t ticketsBefore = m_neighbours.kitchenLines.size();

    const auto reply = m_staff->postAndWait(command, body);
    if (refused) {
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.text().contains(QStringLiteral("9,999,999.99")));
        QCOMPARE(linesOf(u"7"_s), linesBefore);
    } else {
        QCOMPARE(reply.status, 200);
    }
    // Sends table 7 again, so whatever the device left in the cart is taken and cooked before the
    // close.
    QVERIFY(sendAndAccept(*m_staff, u"7"_s));
    // The line is cooked only when taken; an update refused leaves the cart's 1 x 50.00 to cook.
    const bool cooked = !refused || command == u"staff.order_temp_update";
    QCOMPARE(m_neighbours.kitchenLines.size(), ticketsBefore + (cooked ? 1 : 0));
    const auto closed = closeWithCash(*m_staff, tableByNumber(u"7"_s).value().value());
    QCOMPARE(closed.status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    // The total less round_amount is the bill before cash rounding, which is the figure the data
    // rows give.
    QCOMPARE(bills[0].total_amount - bills[0].round_amount, billed);
}

void TestTableOrders::aSplitUnitIsALineOfItsOwnWithinTheBound_data()
{
    // First row: table 7 holds 9,998 x 1,000.00 + 20.00 = 9,998,020.00. The unit adds 1,000.00,
    // making 9,999,020.00, within the bound.
    QTest::addColumn<double>("qty");       // of table 7's cooked line of 1001 with a 950.00 option
    QTest::addColumn<double>("tillPrice"); // the price the cashier gave table 5's line at the till, or 0
    // Second row: a unit repriced at the till to 4,999,990.00, plus its 950.00 option, is
    // 5,000,940.00. Added to 5,000,020.00 that is 10,000,960.00, refused. At the catalogue's 50 it
    // would have been 5,001,020.00 and taken.
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("billed"); // the close's bill before its cash rounding
    // 9,999 x 1,000.00 and 20.00: its option counted once, 9,999,020.00.
    QTest::newRow("a dear line, within the bound") << 9998.0 << 0.0 << false << 9999020.0;
    // 5,000 x 1,000.00, 20.00 and the unit at the price given at the till, 5,000,940.00.
    QTest::newRow("a unit priced at the till, past the bound") << 5000.0 << 4999990.0 << true << 5000020.0;
    // Control rows: 2 x 1,000 + 20 + 1,000 = 3,020.00, and 1 x 1,000 + 20 + (4,000,000 + 950) =
    // 4,001,970.00.
    QTest::newRow("control: a cheap line") << 2.0 << 0.0 << false << 3020.0;
    QTest::newRow("control: a unit priced at the till, within") << 1.0 << 4000000.0 << false << 4001970.0;
}

// Table 7's order holds a cooked line of 1001 (with a 950.00 option) before a line of 20.00; one
// unit of an equal cooked line of table 5 is split onto table 7. The unit is a line of its own
// there, at the price it was sold at (one the cashier gave it at the till included) and with its
// options, and the bound weighs the bill it then makes: not the option twice, nor the
// catalogue's price in place of the till's.
void TestTableOrders::aSplitUnitIsALineOfItsOwnWithinTheBound()
{
    QFETCH(double, qty);
    QFETCH(double, tillPrice);
    QFETCH(bool, refused);
    QFETCH(double, billed);
    const QString option = optionAt(950, u"950.00"_s);
    // qty units of the optioned line are cooked first, so on table 7 it comes before the later
    // 20.00 line.
    QCOMPARE(m_staff->postAndWait(u"staff.order_temp_insert"_s, text(cartLine(u"7"_s, u"s"_s, u"1001"_s, qty, 50, option)))
                 .text(),
             u"0"_s);
    QVERIFY(sendAndAccept(*m_staff, u"7"_s));
    QCOMPARE(m_staff->postAndWait(u"staff.order_temp_insert"_s, text(cartLine(u"7"_s, u"n"_s, u"1003"_s, 1, 20))).text(),
             u"0"_s);
    QVERIFY(sendAndAccept(*m_staff, u"7"_s));
    // Table 5 gets one unit under guid f, with the same product and option as table 7's line, and
    // sends it.
    QCOMPARE(m_staff->postAndWait(u"staff.order_temp_insert"_s, text(cartLine(u"5"_s, u"f"_s, u"1001"_s, 1, 50, option)))
                 .text(),
             u"0"_s);
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    // A held row referring to guid f with tillPrice stands for the cashier repricing f's unit at
    // the till.
    if (tillPrice != 0) {
        PosLogObjectBoxStruct priced(5, 1, u"T-5"_s, Timestamp::now(),
                                     {.guid_ref = u"f"_s, .price = tillPrice});
        QVERIFY(posLogHelper().insert(priced).ok());
    }
    const auto linesBefore = linesOf(u"7"_s);

    const auto reply = m_staff->postAndWait(u"staff.order_temp_update_for_split"_s,
                                            uR"({"sourceTable":"5","targetTable":"7","sourceGuid":"f"})"_s);
    if (refused) {
        QCOMPARE(reply.status, 400);
        QCOMPARE(linesOf(u"7"_s), linesBefore);
    } else {
        // A taken split answers the text "true".
        QCOMPARE(reply.text(), u"true"_s);
    }
    const auto closed = closeWithCash(*m_staff, tableByNumber(u"7"_s).value().value());
    QCOMPARE(closed.status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount - bills[0].round_amount, billed);
}

void TestTableOrders::cartUpdateAndDelete()
{
    // 4 units in stock. The 2 x 50 leaves 2.
    std::vector<ProductBarcodeStatusObjectBoxStruct> stock{
        {.barcode = QStringLiteral("1001"), .orderAutoStock = true, .qtyBalance = 4}};
    QVERIFY(putAll(stock).ok());
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)));
    auto changed = cartLine(u"5"_s, u"a"_s, u"1001"_s, 5, 50);
    changed.id = 999; // a stray id names no other line
    // Raising 2 to 5 needs 3 more with only 2 left, so the answer is "1" and nothing changes. The
    // stray id does not make the update hit another line.
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_update"), text(changed)).text(),
             QStringLiteral("1"));
    // Going to 3 needs only 1 more, so the update is taken and 1 is left.
    changed.qty = changed.orderQty = 3;
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_update"), text(changed)).text(),
             QStringLiteral("0"));
    QCOMPARE(ProductBarcodeStatusHelper().selectByBarcodeFirst(u"1001"_s).value()->qtyBalance, 1.0);
    QCOMPARE(linesOf(u"5"_s).at(0).qty, 3.0);

    // A paid line of the same product stays, and gives nothing back.
    std::vector<OrderTempObjectBoxStruct> paid{cartLine(u"5"_s, u"p"_s, u"1001"_s, 2, 50)};
    // The paid line is stored directly and takes no stock.
    paid[0].isPaySuccess = true;
    QVERIFY(putAll(paid).ok());
    // Deleting 1001 on table 5 gives back the unpaid line's 3 units, 1 + 3 = 4, and leaves the
    // paid line.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_delete_by_barcode"),
                         QStringLiteral(R"({"orderId":"5","barcode":"1001"})"));
    QCOMPARE(ProductBarcodeStatusHelper().selectByBarcodeFirst(u"1001"_s).value()->qtyBalance, 4.0);
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1));
    // Deleting by table removes the paid line too and gives nothing back, so the balance stays at
    // 4.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_delete_by_orderid"), QStringLiteral("5"));
    QCOMPARE(ProductBarcodeStatusHelper().selectByBarcodeFirst(u"1001"_s).value()->qtyBalance, 4.0);
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(0));
    // A line no longer in the cart cannot be changed.
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_update"), text(changed)).text(),
             QStringLiteral("2"));
}

void TestTableOrders::sentOrderIsAcceptedAndPrintedOnce()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50, kOptions)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"b"_s, u"1002"_s, 1, 80)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"7"_s, u"c"_s, u"1003"_s, 1, 20)));
    // Only table 5 is sent. Table 7's line stays in its cart.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));

    QVERIFY(runPipeline());
    // One kitchen send for table 5 carries both lines, and one summary follows it.
    QCOMPARE(m_neighbours.kitchenTables, QStringList{QStringLiteral("5")});
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(2));
    QCOMPARE(m_neighbours.summaries, QStringList{QStringLiteral("5")});
    for (const auto &line : linesOf(u"5"_s)) {
        QVERIFY(line.isOrderSuccess);
        QVERIFY(line.isOrderSendKdsSuccess);
    }
    QVERIFY(!linesOf(u"7"_s).at(0).isOrderSuccess); // still in its cart
    // The table's open order holds both lines and the option; its state the totals.
    const int index = findPosHoldProcessResultIndex(QStringLiteral("T-5"));
    QVERIFY(index >= 0);
    QCOMPARE(posHoldProcessResult()[std::size_t(index)].posProcess.details.size(), std::size_t(2));
    // The held order has two details but three rows. The amount is 2 x (50 + 10) + 80 = 200.
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(3));
    const auto table = tableByNumber(u"5"_s).value();
    QCOMPARE(table->order_count, 3.0);
    QCOMPARE(table->amount, 200.0);

    // A second run finds nothing new: no kitchen lines and no held rows are added.
    QVERIFY(runPipeline()); // nothing new
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(2));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(3));
}

void TestTableOrders::ticketIsMarkedSentOnlyWhenPrinted()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    // The printer fails for this run. The line is still taken into the order but not marked sent
    // to the kitchen, and the run ends, leaving orderOnlineRunning false.
    m_neighbours.kitchenWorks = false;
    QVERIFY(runPipeline());
    QVERIFY(linesOf(u"5"_s).at(0).isOrderSuccess);
    QVERIFY(!linesOf(u"5"_s).at(0).isOrderSendKdsSuccess);
    QVERIFY(!appState().orderOnlineRunning);
    m_neighbours.kitchenWorks = true;
    // The next run retries only the unprinted ticket. The failed attempt recorded nothing, so
    // exactly one kitchen line results.
    QVERIFY(runPipeline());
    QVERIFY(linesOf(u"5"_s).at(0).isOrderSendKdsSuccess);
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));
}

void TestTableOrders::oneTablesFailureHoldsBackNoOther()
{
    for (const auto &[table, guid] : {std::pair{u"5"_s, u"a"_s}, std::pair{u"7"_s, u"b"_s}}) {
        m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                             text(cartLine(table, guid, u"1001"_s, 1, 50)));
        m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), table);
    }
    // Table 5's printing fails as a whole. Table 7, in the same run, still prints and gets its
    // summary.
    m_neighbours.failingTables = {QStringLiteral("5")};
    QVERIFY(runPipeline());
    QCOMPARE(m_neighbours.kitchenTables, QStringList{QStringLiteral("7")});
    QCOMPARE(m_neighbours.summaries, QStringList{QStringLiteral("7")});
    QVERIFY(!linesOf(u"5"_s).at(0).isOrderSendKdsSuccess);
    QVERIFY(linesOf(u"7"_s).at(0).isOrderSendKdsSuccess);
    m_neighbours.failingTables.clear();
    QVERIFY(runPipeline());
    // The retry prints table 5 after the earlier 7, and table 7 is not printed again.
    QCOMPARE(m_neighbours.kitchenTables, (QStringList{QStringLiteral("7"), QStringLiteral("5")}));
    QVERIFY(linesOf(u"5"_s).at(0).isOrderSendKdsSuccess);
}

void TestTableOrders::cancelPartOfALine_data()
{
    QTest::addColumn<double>("cancel");
    QTest::addColumn<double>("left");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<int>("status");
    // Table 5 holds 3 units under guid a. Cancelling 1 leaves 2 and prints the ticket "5:1";
    // cancelling all 3 prints "5:3".
    QTest::newRow("one of three") << 1.0 << 2.0 << u"5:1"_s << 200;
    QTest::newRow("all three") << 3.0 << 0.0 << u"5:3"_s << 200;
    // Cancelling more than is left is a conflict, 409, and a negative is a bad request, 400.
    // Neither prints a ticket or changes the line.
    QTest::newRow("four of three") << 4.0 << 3.0 << u""_s << 409;
    QTest::newRow("less than nothing") << -1.0 << 3.0 << u""_s << 400;
}

void TestTableOrders::cancelPartOfALine()
{
    QFETCH(double, cancel);
    QFETCH(double, left);
    QFETCH(QString, ticket);
    QFETCH(int, status);
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 3, 45)))
                 .text(),
             QStringLiteral("0"));
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    const auto reply = m_staff->postAndWait(QStringLiteral("staff.order_temp_cancel_by_guid"),
                                            QStringLiteral(R"({"guid":"a","qty":%1})").arg(cancel));
    QCOMPARE(reply.status, status);
    const auto stored = linesOf(u"5"_s).at(0);
    QCOMPARE(stored.qty, left);
    // The line shows done on the kitchen display exactly when nothing of it is left.
    QCOMPARE(stored.kdsSuccess, left == 0.0);
    QCOMPARE(m_neighbours.cancelTickets.join(QLatin1Char(',')), ticket);
    // Only a taken cancel records cancelQty and adds a held row.
    if (!ticket.isEmpty()) {
        QCOMPARE(stored.cancelQty, cancel);
        // The order took the line at the catalogue's price (50), not the 45 the device showed,
        // and keeps its row as it is: the cancel adds a row of the quantity left.
        const auto log = boxOf<PosLogObjectBoxStruct>()->getAll().value();
        QCOMPARE(log.size(), std::size_t(2));
        QCOMPARE(log[0].price, 50.0);
        QCOMPARE(log[0].qty, 3.0);
        QCOMPARE(log[1].command_code, std::int64_t(4));
        QCOMPARE(log[1].guid_ref, u"a"_s);
        QCOMPARE(log[1].qty, left);
    }
}

void TestTableOrders::kitchenDisplayAndServing()
{
    auto line = cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50);
    // Stored directly with isOrder false, without the device's insert, so the kitchen display acts
    // on the line as it stands.
    line.isOrder = false;
    std::vector<OrderTempObjectBoxStruct> lines{line};
    QVERIFY(putAll(lines).ok());
    auto kitchen = peerAt(60); // the kitchen display pairs by the code as staff devices do
    QVERIFY(pairStaff(*kitchen, QStringLiteral("kitchen")));
    // The done status toggles: the first call sets it, and the same call again clears it.
    kitchen->postAndWait(QStringLiteral("kds.order_temp_update_kds_success_status"),
                         QStringLiteral(R"({"guid":"a"})"));
    QVERIFY(linesOf(u"5"_s).at(0).kdsSuccess);
    kitchen->postAndWait(QStringLiteral("kds.order_temp_update_kds_success_status"),
                         QStringLiteral(R"({"guid":"a"})"));
    QVERIFY(!linesOf(u"5"_s).at(0).kdsSuccess);
    // A served status for an unknown guid still answers "true".
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_served_status_by_guid"),
                               QStringLiteral(R"({"guid":"nope","status":true})"))
                 .text(),
             QStringLiteral("true"));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_served_status_by_guid"),
                         QStringLiteral(R"({"guid":"a","status":true})"));
    QVERIFY(linesOf(u"5"_s).at(0).servedSuccess);
}

void TestTableOrders::kitchenDisplayReadsRecentLines_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<int>("listed");
    // Lines still cooking are listed however old they are. Finished lines are listed only shortly
    // after finishing: 299 s ago is listed, 301 s ago is not.
    QTest::newRow("cooking") << false << 3600 << 1;
    QTest::newRow("finished 299 s ago") << true << 299 << 1;
    QTest::newRow("finished 301 s ago") << true << 301 << 0;
}

void TestTableOrders::kitchenDisplayReadsRecentLines()
{
    QFETCH(bool, done);
    QFETCH(int, secondsAgo);
    QFETCH(int, listed);
    auto line = cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50);
    line.isOrder = false;
    line.isOrderSuccess = true;
    line.isOrderSendKdsSuccess = true;
    line.kdsId = QStringLiteral("K1");
    line.kdsSuccess = done;
    line.kdsSuccessTime = Timestamp::now().addMillis(-1000LL * secondsAgo);
    // A second, otherwise equal line belongs to kitchen K2 and never appears in K1's list,
    // whatever the row.
    auto other = line;
    other.orderGuid = QStringLiteral("b");
    other.kdsId = QStringLiteral("K2");
    std::vector<OrderTempObjectBoxStruct> lines{line, other};
    QVERIFY(putAll(lines).ok());
    auto kitchen = peerAt(60);
    QVERIFY(pairStaff(*kitchen, QStringLiteral("kitchen")));
    const auto reply = kitchen->getAndWait(QStringLiteral("kds.order_temp_get_data_from_kitchen"),
                                           QStringLiteral(R"({"kitchenId":"K1"})"));
    auto list = json::parse(reply.body);
    QVERIFY(list.ok());
    // The GET answers a JSON array, and its length is the number of K1 lines listed.
    QCOMPARE(int(list->size()), listed);
}

void TestTableOrders::openingATablePrintsItsSlip_data()
{
    QTest::addColumn<std::int64_t>("opening");
    QTest::newRow("opened as 1") << std::int64_t(1);
    QTest::newRow("opened as 2") << std::int64_t(2);
}

void TestTableOrders::openingATablePrintsItsSlip()
{
    QFETCH(std::int64_t, opening);
    appState().appStorage.reset();
    QStringList slips;
    QList<Timestamp> slipOpened; // the opening time each slip prints
    // Records each slip's table number, QR text and " open" for a full opening slip, together with
    // the opening time the slip prints.
    lanHooks().printTableQrCode = [&slips, &slipOpened](
                                      const QString &qr, const TableProcessObjectBoxStruct &table,
                                      TableSlipAction action, const QString &, const QString &, bool full) {
        slips.append(table.number + QLatin1Char(' ') + qr +
                     (action == TableSlipAction::open && full ? QStringLiteral(" open") : QString()));
        slipOpened.append(table.table_open_datetime);
    };
    QList<TableProcessObjectBoxStruct> mirrored;
    // Records every table update mirrored to the online service.
    lanHooks().clickHouseTableUpdate = [&mirrored](const TableProcessObjectBoxStruct &t) {
        mirrored.append(t);
    };
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)))
                 .text(),
             QStringLiteral("0"));
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    auto row = tableByNumber(u"5"_s).value().value();
    // The row is stored as free, holding the open time a device would have kept since the tables
    // were loaded.
    row.table_status = 0; // free
    // Since the tables were loaded, yesterday; the device sends that time back in the row it read.
    const Timestamp loaded = Timestamp::now().addMillis(-86'400'000);
    row.table_open_datetime = loaded;
    QVERIFY(putOne(row).ok());

    const auto update = [&](std::int64_t status) {
        row.table_status = status;
        return m_staff->postAndWait(QStringLiteral("staff.update_table"), json::dumpText(row.toJson()))
            .status;
    };
    row.id = 12345; // the table is found by its number
    row.man_count = 4;
    const Timestamp before = Timestamp::fromMillis(Timestamp::now().millis()); // as the store keeps times
    // Opening the free table sets its open time to the terminal's now, not the row's. It prints
    // one opening slip and mirrors once, while the earlier 2 x 50 keeps the amount at 100.00.
    QCOMPARE(update(opening), 200);
    const Timestamp after = Timestamp::now();
    const auto stored = tableByNumber(u"5"_s).value();
    // The slip and the table say when the guests sat down, not when the tables were loaded.
    const Timestamp opened = stored->table_open_datetime;
    QVERIFY(before <= opened && opened <= after);
    QCOMPARE(slipOpened, QList<Timestamp>{opened});
    QCOMPARE(stored->man_count, std::int64_t(4));
    QCOMPARE(stored->amount, 100.0);
    QCOMPARE(slips, QStringList{QStringLiteral("5 /?shop=lantables&ticket=ticket5 open")});
    QCOMPARE(mirrored.size(), 1);
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(1));

    // The same opening updated again (guests changed, 1 then 2) prints nothing more; the table
    // freed and opened again is a new opening.
    for (const std::int64_t status : {opening, std::int64_t(1), std::int64_t(2), std::int64_t(3)})
        QCOMPARE(update(status), 200);
    // Four more updates make five mirrors in all, but no new slip: 1, 2 and 3 stay within the same
    // sitting.
    QCOMPARE(slips.size(), 1);
    QCOMPARE(mirrored.size(), 5);
    // The device's row still holds the time it read: the sitting keeps its own, and so does a
    // bill asked for with that row.
    QCOMPARE(tableByNumber(u"5"_s).value()->table_open_datetime, opened);
    // A payMode 0 close asks for the bill without paying, and closeWithoutPaymentMakesNoBill shows
    // it makes no bill. Sent with the device's row, it leaves the stored open time as it was.
    CloseTableModel billPlease;
    billPlease.table = row;
    billPlease.payMode = 0;
    QCOMPARE(
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(billPlease.toJson())).status,
        200);
    QCOMPARE(tableByNumber(u"5"_s).value()->table_open_datetime, opened);
    // A table is freed once nothing of its order is left to bill.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_cancel_by_guid"),
                         QStringLiteral(R"({"guid":"a","qty":2})"));
    // With both units cancelled, nothing is left to bill. Status 0 frees the table, and the next
    // opening counts as new: a second slip with a fresh open time.
    QCOMPARE(update(0), 200);
    QCOMPARE(update(opening), 200);
    QCOMPARE(slips.size(), 2);
    QVERIFY(opened <= slipOpened.last() && slipOpened.last() <= Timestamp::now());
    QCOMPARE(tableByNumber(u"5"_s).value()->table_open_datetime, slipOpened.last());
}

void TestTableOrders::splitMovesOneUnit()
{
    // A line the order took, as a tablet sends it.
    QCOMPARE(
        m_staff->postAndWait(u"staff.order_temp_insert"_s, text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50)))
            .text(),
        u"0"_s);
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    // Table 9 does not exist yet. The split makes it from table 5's row and answers "true".
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_update_for_split"),
                               QStringLiteral(R"({"sourceTable":"5","targetTable":"9","sourceGuid":"a"})"))
                 .text(),
             QStringLiteral("true"));
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(0));
    const auto moved = linesOf(u"9"_s);
    QCOMPARE(moved.size(), std::size_t(1));
    // The unit arrives on the new table under a new guid rather than keeping a.
    QVERIFY(moved[0].orderGuid != QLatin1String("a"));
    QVERIFY(tableByNumber(u"9"_s).value().has_value()); // made from table 5
    QCOMPARE(tableByNumber(u"9"_s).value()->amount, 50.0);
}

// A unit split onto a table that stands free opens it, as a table made for the split is open.
void TestTableOrders::splitOntoAFreeTableOpensIt()
{
    // Table 9 exists but is free, status 0.
    addTable(u"9"_s, 0);
    // A line the order took, as a tablet sends it.
    QCOMPARE(
        m_staff->postAndWait(u"staff.order_temp_insert"_s, text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)))
            .text(),
        u"0"_s);
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_update_for_split"),
                               QStringLiteral(R"({"sourceTable":"5","targetTable":"9","sourceGuid":"a"})"))
                 .text(),
             QStringLiteral("true"));
    const auto target = tableByNumber(u"9"_s).value();
    QVERIFY(target.has_value());
    // Taking the unit opens table 9, status 1, with the unit's 50.00 as its amount.
    QCOMPARE(target->table_status, std::int64_t(1));
    QCOMPARE(target->amount, 50.0);
}

void TestTableOrders::splitOntoItselfWhateverTheCase_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("refused");
    // Three spellings of the same table are refused. A5 to B5 is a real split and moves one of the
    // two units.
    QTest::newRow("A5 to a5") << u"A5"_s << u"a5"_s << true;
    QTest::newRow("a5 to A5") << u"a5"_s << u"A5"_s << true;
    QTest::newRow("A5 to A5") << u"A5"_s << u"A5"_s << true;
    QTest::newRow("A5 to B5") << u"A5"_s << u"B5"_s << false;
}

// Table A5 holds 2 x 50, cooked once. The store finds a table whatever the case of its letters, so
// a split from "A5" to "a5" is onto itself: refused, the line keeps both units, nothing is cooked
// again and the bill is 100.00.
void TestTableOrders::splitOntoItselfWhateverTheCase()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, refused);
    addTable(u"A5"_s);
    addTable(u"B5"_s);
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"A5"_s, u"a"_s, u"1001"_s, 2, 50)));
    QVERIFY(sendAndAccept(*m_staff, u"A5"_s));
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));

    Json split = Json::object(
        {{"sourceTable", json::str(source)}, {"targetTable", json::str(target)}, {"sourceGuid", "a"}});
    const auto reply =
        m_staff->postAndWait(QStringLiteral("staff.order_temp_update_for_split"), json::dumpText(split));
    // A pipeline run after the split shows that no unit was queued to be cooked again.
    QVERIFY(runPipeline());
    if (!refused) {
        QCOMPARE(reply.text(), QStringLiteral("true"));
        QCOMPARE(linesOf(u"A5"_s).at(0).qty, 1.0);
        QCOMPARE(linesOf(u"B5"_s).at(0).qty, 1.0);
        return;
    }
    QCOMPARE(reply.status, 400);
    QVERIFY(!reply.text().isEmpty());
    const auto lines = boxOf<OrderTempObjectBoxStruct>()->getAll().value();
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines[0].qty, 2.0);
    QCOMPARE(lines[0].orderQty, 2.0);
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));
    // Closing A5 bills the untouched 2 x 50 as 100.00.
    const auto closed = closeWithCash(*m_staff, tableByNumber(u"A5"_s).value().value());
    QCOMPARE(closed.status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount, 100.0);
}

void TestTableOrders::moveAndMergeTables()
{
    // Table 3 is added open with 2 guests and a fixed open time for the move to carry over.
    auto three = tableRow(u"3"_s, 1);
    three.man_count = 2;
    three.table_open_datetime = Timestamp::fromMillis(1700000000000);
    QVERIFY(putOne(three).ok());
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"3"_s, u"a"_s, u"1001"_s, 1, 50)))
                 .text(),
             QStringLiteral("0"));
    QVERIFY(sendAndAccept(*m_staff, u"3"_s));

    m_staff->postAndWait(QStringLiteral("staff.move_table"),
                         QStringLiteral(R"({"from_table":"3","to_table":"7"})"));
    // The move frees table 3, with status 0 and no guests. Table 7 takes its guests, open time,
    // amount, line and held row, now under T-7.
    QCOMPARE(tableByNumber(u"3"_s).value()->table_status, std::int64_t(0));
    QCOMPARE(tableByNumber(u"3"_s).value()->man_count, std::int64_t(0));
    const auto seven = tableByNumber(u"7"_s).value();
    QCOMPARE(seven->man_count, std::int64_t(2));
    QCOMPARE(seven->table_open_datetime, three.table_open_datetime);
    QCOMPARE(seven->amount, 50.0);
    QCOMPARE(linesOf(u"7"_s).size(), std::size_t(1));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-7")).value(), std::int64_t(1));

    // A sub-table merged into its main table goes; a missing table changes nothing.
    auto sub = tableRow(u"7#2"_s, 1);
    // Merging sub-table 7#2, with 1 guest, into 7 removes it and adds its guest to 7's 2.
    sub.man_count = 1;
    QVERIFY(putOne(sub).ok());
    m_staff->postAndWait(QStringLiteral("staff.merge_table"),
                         QStringLiteral(R"({"from_table":"7#2","to_table":"7"})"));
    QVERIFY(!tableByNumber(u"7#2"_s).value().has_value());
    QCOMPARE(tableByNumber(u"7"_s).value()->man_count, std::int64_t(3));
    // Takes a snapshot, then merges from a table that does not exist and moves 7 onto itself.
    // Neither changes any table.
    const auto before = boxOf<TableProcessObjectBoxStruct>()->getAll().value();
    m_staff->postAndWait(QStringLiteral("staff.merge_table"),
                         QStringLiteral(R"({"from_table":"42","to_table":"7"})"));
    m_staff->postAndWait(QStringLiteral("staff.move_table"),
                         QStringLiteral(R"({"from_table":"7","to_table":"7"})"));
    QCOMPARE(boxOf<TableProcessObjectBoxStruct>()->getAll().value(), before);
}

void TestTableOrders::closeTableMakesOneBillFromOwnTotals()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"b"_s, u"1002"_s, 1, 80)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    QVERIFY(runPipeline());
    payScreenData().cash_amount = 999; // the cashier's payment in progress is not this table's

    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    // payMode 2 with the device's totals of 1.00. The bill uses the terminal's 100 + 80 = 180.00
    // and records no cash.
    close.payMode = 2;
    close.process.total_amount_pay = 1.0; // the device's totals
    close.process.cash_round_amount = 0.0;
    const QString body = json::dumpText(close.toJson());
    // Sent twice at once (a retry while the first is still being billed) and once more later.
    standin::PeerReply first, second;
    int answered = 0;
    // Two posts go out without waiting and are in flight together. QTRY_COMPARE spins the event
    // loop until both are answered.
    m_staff->post(QStringLiteral("staff.close_table"), body, [&](standin::PeerReply r) {
        first = r;
        ++answered;
    });
    m_staff->post(QStringLiteral("staff.close_table"), body, [&](standin::PeerReply r) {
        second = r;
        ++answered;
    });
    QTRY_COMPARE(answered, 2);
    QCOMPARE(first.status, 200);
    QVERIFY(!first.text().isEmpty());
    // The concurrent retry gets the first close's document number instead of a second bill, and so
    // does a later repeat.
    QCOMPARE(second.text(), first.text());
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.close_table"), body).text(), first.text());

    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount, 180.0); // this terminal's totals, not the device's
    QCOMPARE(bills[0].pay_cash_amount, 0.0);
    QCOMPARE(bills[0].table_number, QStringLiteral("5"));
    QCOMPARE(payScreenData().cash_amount, 999.0);
    QVERIFY(payScreenData().qr.empty());
    // The bill is printed once, with its copy, under that number.
    QCOMPARE(m_neighbours.bills, (QStringList{first.text(), first.text() + QStringLiteral(" copy")}));
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(0));
    // The table's lines and held rows are gone and the table is freed. The last statement to the
    // online service carries table status 2.
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(0));
    QCOMPARE(tableByNumber(u"5"_s).value()->table_status, std::int64_t(0));
    QVERIFY(m_neighbours.statements.last().contains(QStringLiteral("tablestatus = 2")));
}

void TestTableOrders::closeWithoutPaymentMakesNoBill()
{
    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 0;
    // The table then waits for the cashier (status 2, what the cashier's table list shows),
    // whatever status the device's copy of it carries.
    for (const std::int64_t sent : {2, 0, 1, 3}) {
        close.table.table_status = sent;
        // A payMode 0 close answers with empty text and makes no bill.
        QCOMPARE(
            m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson())).text(),
            QString());
        QCOMPARE(tableByNumber(u"5"_s).value()->table_status, std::int64_t(2));
    }
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
    QVERIFY(m_neighbours.statements.isEmpty()); // the service hears of billed closes only
    // A table the terminal does not hold is refused with the reason.
    close.table.number = QStringLiteral("404");
    // With payMode 1, table 404, which the terminal does not hold, is refused with a 400 whose
    // text names it.
    close.payMode = 1;
    const auto unknown =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(unknown.status, 400);
    QVERIFY(unknown.text().contains(QStringLiteral("404")));
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
}

// A table whose order holds a line the bill writer refuses (a command row of 10,000 units left
// in the store from before the bounds) is not billed: the device is told why with a refusal, not
// a failure of the terminal, and the order stays to be put right.
void TestTableOrders::billTheWriterRefusesIsAnsweredAsRefused()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    QVERIFY(runPipeline());
    // 10,000 units at 0.50 come to only 5,000.00, so the refusal does not come from the amount
    // bound.
    PosLogObjectBoxStruct stale(1, 1, QStringLiteral("T-5"), Timestamp::now(),
                                {.price = 0.5, .qty = 10000, .barcode = u"1001"_s});
    QVERIFY(posLogHelper().insert(stale).ok());
    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 1;
    // The status before the close. It must not already be 3, or the later check that the close
    // left it unchanged could not tell the difference.
    const std::int64_t open = close.table.table_status;
    QVERIFY(open != 3);
    const auto reply =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.text(), language(QStringLiteral("bill_past_bounds")));
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1));
    // The table is not left "being billed": it is as the close found it, to be put right.
    QCOMPARE(tableByNumber(u"5"_s).value().value().table_status, open);
    // Once the stale row is gone, the table closes.
    QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().remove(stale.id).ok());
    const auto again =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(again.status, 200);
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(1));
}

void TestTableOrders::failedBillIsNotReportedAsClosed()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50)));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    QVERIFY(runPipeline());
    const auto cashier = userLogin();
    userLogin().reset(); // nobody signed in: the bill cannot be saved
    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 1;
    const auto reply =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    // The cashier is restored before any check, so a failing check cannot leave later tests
    // without a signed-in cashier.
    userLogin() = cashier;
    // A bill that cannot be saved answers 500 and leaves the lines, the held row and the status,
    // so the retry below can bill.
    QCOMPARE(reply.status, 500);
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
    QVERIFY(tableByNumber(u"5"_s).value().value().table_status != 3);
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1)); // the order is still there to be billed
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(1));
    // Once it can be billed, it is.
    const auto again =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(again.status, 200);
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(1));
}

// A device sends its order and closes the table with cash at once, before the pipeline has
// taken the order: the bill holds every sent line, the kitchen still gets them, and a line still
// in a cart stays for the next bill.
void TestTableOrders::sendThenCloseBillsEverySentLine()
{
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 1, 50)));
    // Same product and price as a, but the remark keeps it a line of its own. Both are then sent.
    m_staff->postAndWait(
        QStringLiteral("staff.order_temp_insert"),
        text(cartLine(u"5"_s, u"b"_s, u"1001"_s, 1, 50, QString(), QStringLiteral("ไม่เผ็ด"))));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    // c is inserted after the send, so it stays in the cart.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"c"_s, u"1003"_s, 1, 20)));

    CloseTableModel close;
    close.table = tableByNumber(u"5"_s).value().value();
    close.payMode = 1;
    const auto reply =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    // The close runs before any pipeline run, yet bills a and b: 100.00 in cash.
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.text().isEmpty());
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount, 100.0);
    QCOMPARE(bills[0].pay_cash_amount, 100.0);
    // QTRY waits for the asynchronous kitchen sends, which still cook both billed lines.
    QTRY_COMPARE(m_neighbours.kitchenLines.size(), std::size_t(2)); // cooked all the same

    // Only what was billed is gone: the cart line stays unpaid, the table open with it.
    const auto left = linesOf(u"5"_s);
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(left[0].orderGuid, QStringLiteral("c"));
    QVERIFY(!left[0].isPaySuccess);
    QCOMPARE(tableByNumber(u"5"_s).value()->table_status, std::int64_t(1));
    // A later run sends nothing more for the billed lines.
    QVERIFY(runPipeline()); // the billed lines are not sent to the kitchen again
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(2));
}

void TestTableOrders::closeWithNothingToBillIsRefused_data()
{
    QTest::addColumn<bool>("withCart");
    QTest::addColumn<bool>("billedBefore");
    // Nothing sent is on table 7: it has no lines, only an unsent cart, or it was billed and then
    // opened again through update_table.
    QTest::newRow("no lines") << false << false;
    QTest::newRow("only a cart not sent") << true << false;
    QTest::newRow("re-opened after its bill") << false << true;
}

void TestTableOrders::closeWithNothingToBillIsRefused()
{
    QFETCH(bool, withCart);
    QFETCH(bool, billedBefore);
    QString earlierBill;
    if (billedBefore) {
        // Billed, then new guests open the table again: the old bill is no answer to their close.
        m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                             text(cartLine(u"7"_s, u"old"_s, u"1001"_s, 1, 50)));
        m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("7"));
        CloseTableModel first;
        first.table = tableByNumber(u"7"_s).value().value();
        first.payMode = 1;
        // The earlier bill's number. The later close must not answer with it.
        earlierBill =
            m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(first.toJson())).text();
        QVERIFY(!earlierBill.isEmpty());
        auto reopened = tableByNumber(u"7"_s).value().value();
        reopened.table_status = 1;
        reopened.man_count = 2;
        reopened.table_open_datetime = Timestamp::now();
        QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.update_table"), json::dumpText(reopened.toJson()))
                     .status,
                 200);
        // Drops the first bill's prints, so the check below sees only what this close prints.
        m_neighbours.bills.clear();
    }
    if (withCart)
        m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                             text(cartLine(u"7"_s, u"a"_s, u"1001"_s, 1, 50)));
    CloseTableModel close;
    close.table = tableByNumber(u"7"_s).value().value();
    close.payMode = 1;
    const auto reply =
        m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.text(), QStringLiteral("Table 7 has nothing to bill"));
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(billedBefore ? 1 : 0));
    QCOMPARE(linesOf(u"7"_s).size(), std::size_t(withCart ? 1 : 0));
    // The table stays open, status 1.
    QCOMPARE(tableByNumber(u"7"_s).value()->table_status, std::int64_t(1));
    QVERIFY(m_neighbours.bills.isEmpty());
}

void TestTableOrders::closeAnswersAnEarlierBillOnlyUntilReopened_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<bool>("order");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("earlierBill");
    // A retry, with or without a restart, gets the earlier bill number, and no second bill is
    // made.
    QTest::newRow("retried close") << false << false << false << 200 << true;
    QTest::newRow("retried close after a restart") << true << false << false << 200 << true;
    // Reopened by update_table with the same open time, an empty close is refused with 409, with
    // or without a restart.
    QTest::newRow("re-opened keeping its time, empty close") << false << true << false << 409 << false;
    QTest::newRow("restart, re-opened, empty close") << true << true << false << 409 << false;
    // New lines after reopening, or even without reopening, make a second bill of their own,
    // 100.00 each.
    QTest::newRow("re-opened keeping its time, 2 x 50") << false << true << true << 200 << false;
    QTest::newRow("2 x 50 without re-opening") << false << false << true << 200 << false;
}

// Table 5, opened at a time the device keeps, billed 2 x 50 = 100.00. A close that finds nothing to
// bill is answered with that bill (a retry, after a restart too) until the table is opened again;
// then new guests' empty close is refused, and their lines are always billed on a bill of their own.
void TestTableOrders::closeAnswersAnEarlierBillOnlyUntilReopened()
{
    QFETCH(bool, restart);
    QFETCH(bool, reopen);
    QFETCH(bool, order);
    QFETCH(int, status);
    QFETCH(bool, earlierBill);
    auto five = tableByNumber(u"5"_s).value().value();
    // The open time is fixed, so the device copy and the reopened row both carry it. Reopening
    // must be recognised without a new time.
    five.table_open_datetime = Timestamp::fromMillis(1700000000000);
    QVERIFY(putOne(five).ok());
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)));
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    const auto deviceCopy = tableByNumber(u"5"_s).value().value();
    const auto first = closeWithCash(*m_staff, deviceCopy);
    QCOMPARE(first.status, 200);
    const QString earlier = first.text();
    QVERIFY(!earlier.isEmpty());

    if (restart) { // the store is closed and opened again; nothing the terminal held in memory is left
        // The store is closed and the held results are cleared before reopening, so the earlier
        // bill's answer can only come from what the store kept.
        objectBoxCloseForTests();
        posHoldProcessResult().clear();
        QVERIFY(objectBoxInit(terminalModel()).ok());
    }
    if (reopen) { // the device opens the table again from its copy, open time and all
        auto reopened = deviceCopy;
        reopened.table_status = 1;
        reopened.man_count = 2;
        QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.update_table"), json::dumpText(reopened.toJson()))
                     .status,
                 200);
    }
    if (order) {
        m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                             text(cartLine(u"5"_s, u"b"_s, u"1001"_s, 2, 50)));
        QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    }
    // The second close uses the same device copy as the first, as a retrying device would.
    const auto again = closeWithCash(*m_staff, deviceCopy);
    QCOMPARE(again.status, status);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    if (earlierBill) {
        QCOMPARE(again.text(), earlier);
        QCOMPARE(bills.size(), std::size_t(1));
    } else if (status == 409) {
        QCOMPARE(again.text(), QStringLiteral("Table 5 has nothing to bill"));
        QCOMPARE(bills.size(), std::size_t(1));
    } else {
        QVERIFY(again.text() != earlier);
        QCOMPARE(bills.size(), std::size_t(2));
        for (const BillObjectBoxStruct &bill : bills)
            QCOMPARE(bill.total_amount, 100.0);
        QCOMPARE(linesOf(u"5"_s).size(), std::size_t(0));
    }
}

// The catalogue prices a table's bill at 2 x 6,000,000.00 by the time its close takes the line
// sent at 1.00: the close is refused and the order stays to be billed.
void TestTableOrders::closePastTheBillBoundIsRefused()
{
    // Taken at 2 x 1.00; the catalogue's price then rises (a master-data pull).
    ProductBarcodeObjectBoxStruct dear = product(u"1004"_s, 1, u"ทองคำ"_s);
    QVERIFY(putOne(dear).ok());
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.order_temp_insert"),
                               text(cartLine(u"5"_s, u"a"_s, u"1004"_s, 2, 1)))
                 .text(),
             QStringLiteral("0"));
    // Sent; the close takes it into the order, at the catalogue's price then.
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("5"));
    // Raising the price to 6,000,000 makes the sent 2 units worth 12,000,000.00 at the close, past
    // 9,999,999.99.
    dear.prices = QStringLiteral(R"([{"keynumber":1,"price":6000000}])");
    QVERIFY(putOne(dear).ok());
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.update_table"),
                               json::dumpText(tableByNumber(u"5"_s).value().value().toJson()))
                 .status,
             200);
    const auto reply = closeWithCash(*m_staff, tableByNumber(u"5"_s).value().value());
    // The close is refused with 409 naming the bound. No bill is made, the line stays, the table
    // stays open and nothing prints.
    QCOMPARE(reply.status, 409);
    QVERIFY(reply.text().contains(QStringLiteral("9,999,999.99")));
    QCOMPARE(countOf<BillObjectBoxStruct>(), std::int64_t(0));
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1));
    QCOMPARE(tableByNumber(u"5"_s).value()->table_status, std::int64_t(1));
    QVERIFY(m_neighbours.bills.isEmpty());
}

void TestTableOrders::optionsOffTheLineSellFromATablet_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("priceValue");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<double>("billed"); // < 0: refused
    // Billed is qty x (50 + option): 2 x 60 = 120, 2 x 45 = 90, 1 x 40 = 40.
    QTest::newRow("control: egg +10") << 2.0 << 10.0 << u"10"_s << 120.0;
    QTest::newRow("no egg -5") << 2.0 << -5.0 << u"-5"_s << 90.0;
    QTest::newRow("no rice -10") << 1.0 << -10.0 << u"-10"_s << 40.0;
    // 150.39 is 3 x (50 + 0.13): the option's 0.125 counts as 0.13. Computed as 3 x 50.125 =
    // 150.375, the bill would round to 150.38.
    QTest::newRow("0.125 a gram") << 3.0 << 0.125 << u"0.125"_s << 150.39;
    // Blanks around the option text still read as 10.
    QTest::newRow("blanks around the text") << 2.0 << 10.0 << u" 10 "_s << 120.0;
    // 50 - 50 = 0.00 is taken. 50 - 50.01 = -0.01 is refused, as the billed value below zero
    // marks.
    QTest::newRow("down to 0.00") << 1.0 << -50.0 << u"-50"_s << 0.0;
    QTest::newRow("below 0.00") << 1.0 << -50.01 << u"-50.01"_s << -1.0;
}

// A tablet's line with an option that takes money off ("no egg -5") is taken, cooked and billed
// with it; one that would take the line below 0 is refused with a 400.
void TestTableOrders::optionsOffTheLineSellFromATablet()
{
    QFETCH(double, qty);
    QFETCH(double, priceValue);
    QFETCH(QString, priceText);
    QFETCH(double, billed);
    const standin::PeerReply inserted = m_staff->postAndWait(
        QStringLiteral("staff.order_temp_insert"),
        text(cartLine(u"5"_s, u"a"_s, u"1001"_s, qty, 50, optionAt(priceValue, priceText))));
    // Refused rows end here, with a 400 and no stored line.
    if (billed < 0) {
        QCOMPARE(inserted.status, 400);
        QCOMPARE(linesOf(u"5"_s).size(), std::size_t(0));
        return;
    }
    QCOMPARE(inserted.status, 200);
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    // A taken line is cooked once and the table carries the billed amount. The cash close bills
    // the same figure before rounding.
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));
    QCOMPARE(tableByNumber(u"5"_s).value()->amount, billed);
    QCOMPARE(closeWithCash(*m_staff, tableByNumber(u"5"_s).value().value()).status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount - bills[0].round_amount, billed); // before the cash rounding
}

void TestTableOrders::deliveryNumbersRun()
{
    // Delivery numbers are the date as yyMMdd, a dash and a four-digit running number.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    // D0 holds yesterday's delivery number, ending -0017.
    auto yesterday = tableRow(u"D0"_s, 1);
    yesterday.is_delivery = true;
    yesterday.delivery_number =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyMMdd")) + QStringLiteral("-0017");
    QVERIFY(putOne(yesterday).ok());
    const auto ticket = [&](const QString &number) {
        return m_staff
            ->postAndWait(QStringLiteral("staff.insert_delivery_ticket"),
                          json::dumpText(tableRow(number, 1).toJson()))
            .text();
    };
    // New tickets carry today's date and continue after yesterday's 17: 18, then 19.
    QCOMPARE(ticket(QStringLiteral("D1")), today + QStringLiteral("-0018"));
    QCOMPARE(ticket(QStringLiteral("D2")), today + QStringLiteral("-0019"));
    // Start cooking for an unknown order number answers "true".
    QCOMPARE(m_staff
                 ->postAndWait(QStringLiteral("staff.set_kds_start_cooking"),
                               QStringLiteral(R"({"orderNumber":"x"})"))
                 .text(),
             QStringLiteral("true"));
}

void TestTableOrders::onlineLinesArriveOnceInOrder()
{
    const auto row = [](const char *table, const char *guid, const char *barcode, Json qty) {
        return Json::object({{"orderid", table},
                             {"orderguid", guid},
                             {"barcode", barcode},
                             {"qty", qty},
                             {"optionselected", ""},
                             {"remark", ""},
                             {"orderdatetime", "2026-12-14 11:00:00"},
                             {"istakeaway", 0},
                             {"price", "50"},
                             {"amount", 50}});
    };
    // Three rows are offered: table 5 with qty "2" as text, table 7, and table 5 with qty "x".
    m_neighbours.onlineRows =
        Json::object({{"data", Json::array({row("5", "o1", "1001", "2"), row("7", "o2", "1003", 1),
                                            row("5", "o3", "1002", "x")})}});
    QVERIFY(runPipeline());
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1)); // a quantity that is not a number is no line
    QCOMPARE(linesOf(u"5"_s).at(0).qty, 2.0);
    QCOMPARE(linesOf(u"7"_s).size(), std::size_t(1));
    // One "isclose = 2" update per table, in arrival order. Table 5's lists o3 beside o1, so the
    // unusable row is marked taken as well.
    QStringList updates = m_neighbours.statements.filter(QStringLiteral("isclose = 2"));
    QCOMPARE(updates.size(), 2);
    QVERIFY(updates[0].contains(QStringLiteral("orderid = '5'")) &&
            updates[0].contains(QStringLiteral("'o1','o3'")));
    QVERIFY(updates[1].contains(QStringLiteral("orderid = '7'")));
    // Kitchen tickets print in the same order, 5 then 7.
    QCOMPARE(m_neighbours.kitchenTables, (QStringList{QStringLiteral("5"), QStringLiteral("7")}));

    // The service offers them again (its marking was lost): they are recognised, not doubled.
    QVERIFY(runPipeline());
    // The offered rows are matched to lines already held: still two lines, one held row for T-5
    // and no new kitchen lines.
    QCOMPARE(countOf<OrderTempObjectBoxStruct>(), std::int64_t(2));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(1));
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(2));

    // A shop id with a quote stays inside its literal.
    appState().shopId = QStringLiteral("o'neil");
    QVERIFY(runPipeline());
    // The shop id appears in the last statement with its quote escaped by a backslash.
    QVERIFY(m_neighbours.statements.last().contains(QStringLiteral("'o\\'neil'")));
    // Restores the shop id for later tests.
    appState().shopId = QStringLiteral("lantables");
}

void TestTableOrders::onlineLineWithoutProductWaits()
{
    // A takeaway line, istakeaway 1, for a barcode no product has yet. Its time uses the form with
    // T.
    m_neighbours.onlineRows =
        Json::object({{"data", Json::array({Json::object({{"orderid", "5"},
                                                          {"orderguid", "o9"},
                                                          {"barcode", "7777"},
                                                          {"qty", 1},
                                                          {"optionselected", ""},
                                                          {"remark", ""},
                                                          {"orderdatetime", "2026-12-14T11:00:00"},
                                                          {"istakeaway", 1},
                                                          {"price", 5},
                                                          {"amount", 5}})})}});
    QVERIFY(runPipeline());
    QCOMPARE(linesOf(u"5"_s).size(), std::size_t(1)); // kept, not lost
    QVERIFY(!linesOf(u"5"_s).at(0).isOrderSuccess);
    QVERIFY(m_neighbours.kitchenLines.empty()); // never to the kitchen unbilled
    std::vector<ProductBarcodeObjectBoxStruct> arrived{
        product(QStringLiteral("7777"), 5, QStringLiteral("น้ำ"))};
    // Once the product exists, the next run takes the kept line and cooks it, carrying istakeaway
    // into the kitchen line.
    QVERIFY(putAll(arrived).ok());
    QVERIFY(runPipeline());
    QVERIFY(linesOf(u"5"_s).at(0).isOrderSuccess);
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));
    QCOMPARE(m_neighbours.kitchenLines[0].istakeaway, 1);
}

void TestTableOrders::onlineLinePastBoundsIsRefused_data()
{
    QTest::addColumn<QString>("qty");   // as the service's JSON has it
    QTest::addColumn<QString>("price"); // the same
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("amount"); // of the line taken
    // qty and price are JSON texts: bare numbers, or quoted strings the terminal reads as numbers,
    // as the "as texts" row shows.
    QTest::newRow("2 x 80") << u"2"_s << u"80"_s << QString() << false << 160.0;
    QTest::newRow("2 x 80 as texts") << u"\"2\""_s << u"\"80\""_s << QString() << false << 160.0;
    QTest::newRow("quantity -3") << u"-3"_s << u"80"_s << QString() << true << -1.0;
    QTest::newRow("quantity 1e-9") << u"1e-9"_s << u"80"_s << QString() << true << -1.0;
    QTest::newRow("quantity 9e-7") << u"9e-7"_s << u"80"_s << QString() << true << -1.0;
    QTest::newRow("quantity not a number") << u"\"x\""_s << u"80"_s << QString() << true << -1.0;
    QTest::newRow("price negative") << u"1"_s << u"-80"_s << QString() << true << -1.0;
    QTest::newRow("price huge") << u"1"_s << u"1e12"_s << QString() << true << -1.0;
    // Online prices are rounded to the satang: 80.001 gives 80.00 and "0.125" gives 0.13. A
    // device's price, by contrast, keeps three decimals.
    QTest::newRow("price below a satang") << u"1"_s << u"80.001"_s << QString() << false << 80.0;
    QTest::newRow("price 0.125 as text") << u"1"_s << u"\"0.125\""_s << QString() << false << 0.13;
    QTest::newRow("price -0.001") << u"1"_s << u"-0.001"_s << QString() << true << -1.0;
    // 9,999,999.996 rounds to 10,000,000.00, past the bound.
    QTest::newRow("price 9,999,999.996") << u"1"_s << u"9999999.996"_s << QString() << true << -1.0;
    QTest::newRow("option price -500") << u"2"_s << u"80"_s << optionAt(-500, u"-500"_s) << true << -1.0;
    QTest::newRow("option price 1e12") << u"2"_s << u"80"_s << optionAt(1e12, u"1e12"_s) << true << -1.0;
    QTest::newRow("line past the bound") << u"9999"_s << u"9999999.99"_s << QString() << true << -1.0;
    // The 100.00 already on table 5 plus 9,999,950.00 makes 10,000,050.00.
    QTest::newRow("table past the bound") << u"1"_s << u"9999950"_s << QString() << true << -1.0;
}

// Table 5 holds a device's 2 x 50. A line ordered online is checked where it comes in: one past
// the bounds is not taken, never cooked, marked taken at the service so it is not offered again,
// and the cashier is told; the table still bills 100.00.
void TestTableOrders::onlineLinePastBoundsIsRefused()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, options);
    QFETCH(bool, refused);
    QFETCH(double, amount);
    m_staff->postAndWait(QStringLiteral("staff.order_temp_insert"),
                         text(cartLine(u"5"_s, u"a"_s, u"1001"_s, 2, 50)));
    QVERIFY(sendAndAccept(*m_staff, u"5"_s));
    (void)cashierNotices().takeAll();
    // Statements are cleared so that only the online line's traffic remains; the notices were
    // emptied just before.
    m_neighbours.statements.clear();

    // json::parse turns each column's text into the Json value the row carries.
    m_neighbours.onlineRows =
        Json::object({{"data", Json::array({onlineRow(u"5"_s, u"o1"_s, u"1002"_s, json::parse(qty).value(),
                                                      json::parse(price).value(), options)})}});
    QVERIFY(runPipeline());
    // Emptied so that any later select offers nothing.
    m_neighbours.onlineRows = Json::object();
    // Taken or refused, o1 is marked taken at the service.
    QVERIFY(m_neighbours.statements.filter(QStringLiteral("isclose = 2")).join(u' ').contains(u"'o1'"));
    const QStringList notices = cashierNotices().takeAll();
    const auto lines = linesOf(u"5"_s);
    if (!refused) {
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[1].amount, amount);
        QVERIFY(notices.isEmpty());
        QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(2));
        return;
    }
    // When refused, only the device's line remains. One cashier notice names table 5, nothing is
    // cooked, T-5 keeps one held row, and the bill is 100.00.
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices[0].contains(QStringLiteral("5")));
    QCOMPARE(m_neighbours.kitchenLines.size(), std::size_t(1));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-5")).value(), std::int64_t(1));
    QCOMPARE(closeWithCash(*m_staff, tableByNumber(u"5"_s).value().value()).status, 200);
    const auto bills = boxOf<BillObjectBoxStruct>()->getAll().value();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills[0].total_amount, 100.0);
}

QTEST_GUILESS_MAIN(TestTableOrders)
#include "tst_tableorders.moc"
