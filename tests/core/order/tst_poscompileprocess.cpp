/*
 * Tests posCompileProcess, which recomputes the order of one hold, and of any remote terminals
 * that are not yet up to date, from the log rows in the object store and then publishes the
 * result. Each test writes rows through logRow or addItem, calls posCompileProcess with arguments
 * from saleScreen, and reads the hold's stored order through hold(). Network installs order hooks
 * that count customer-display pushes, remote pushes and badge recounts, and that report a terminal
 * list whose processSuccess flags the engine sets. init empties the store, seeds three products,
 * clears every hold's order and reinstalls the hooks before each test. Only the logRow clock and
 * the holds in the list carry from one test to the next.
 */
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "store/entities/terminalmodel.h"

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/storeopen.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Appends one command row, as the sale screen logs it, and gives its key.
QString logRow(const QString &hold, std::int64_t code, PosLogOptions options, std::int64_t docMode = 1,
               std::optional<Timestamp> at = std::nullopt)
{
    // The clock is static, so it keeps running across every test; each call moves it 5 ms on,
    // which gives rows without an explicit time distinct, increasing milliseconds in call order.
    static qint64 clock = 1'700'000'000'000;
    clock += 5;
    // An explicit time replaces the clock for this row only; the clock still advances.
    PosLogObjectBoxStruct row(code, docMode, hold, at ? *at : Timestamp::fromMillis(clock), options);
    // Any failure to store the row ends the whole run, since every later check reads these rows
    // back.
    const Result<std::int64_t> id = objectBoxStore()->box<PosLogObjectBoxStruct>().put(row);
    if (!id)
        qFatal("put failed: %s", qPrintable(id.error().toString()));
    // Later command rows pass this guid as guid_ref to address the line this row starts.
    return row.guid_auto_fixed;
}

QString addItem(const QString &hold, const QString &barcode, double qty, double price,
                std::int64_t docMode = 1)
{
    return logRow(hold, 1, {.price = price, .qty = qty, .barcode = barcode}, docMode);
}

ProcessArgs saleScreen(const QString &hold, std::int64_t docMode = 1, const QString &formula = QString())
{
    // Cash rounding is off and the bill discount applies to food only; an empty formula means no
    // bill discount at all.
    return {.cashRoundAmount = false,
            .detailDiscountFormula = formula,
            .discountFoodOnly = true,
            .docMode = docMode,
            .holdCode = hold};
}

const PosHoldProcessModel &hold(const QString &code)
{
    // The reference points into posHoldProcessResult(), so it is valid only until that list grows.
    const int index = findPosHoldProcessResultIndex(code);
    if (index < 0)
        qFatal("no hold %s", qPrintable(code));
    return posHoldProcessResult()[std::size_t(index)];
}

// A stand-in for the local network service's device list and pushes.
struct Network {
    // The remoteTerminals hook returns a copy of this list, while markRemoteProcessed writes back
    // by index, so the engine's indexes are positions in this vector.
    std::vector<RemoteTerminalState> terminals;
    int customerPushes = 0;
    int remotePushes = 0;
    int badgeCounts = 0;

    void install()
    {
        // Every hook captures this, so the Network must keep its address while the hooks are
        // installed; cleanupTestCase resets them before the test object goes away.
        OrderHooks &h = orderHooks();
        h.remoteTerminals = [this] { return terminals; };
        // There is no bounds check, so the index must lie inside terminals.
        h.markRemoteProcessed = [this](std::size_t i) { terminals[i].processSuccess = true; };
        h.recountProductBadges = [this](const PosProcessModel &) { ++badgeCounts; };
        h.sendProcessToCustomerDisplay = [this] { ++customerPushes; };
        h.sendProcessToRemote = [this] { ++remotePushes; };
    }
};

// The terminal starts out waiting to be brought up to date on the given hold and document mode.
RemoteTerminalState terminal(const QString &hold, std::int64_t docMode)
{
    return {.holdCodeActive = hold, .docModeActive = docMode, .processSuccess = false};
}

} // namespace

class TestPosCompileProcess : public QObject
{
    Q_OBJECT

private:
    // Owns the data directory for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_docs;
    Network m_network;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void recomputesOnlyTheHold();
    void selectsOpenRowsOfTheHold();
    void sameMillisecondKeepsStoreOrder();
    void unknownHoldStillPublishes();
    void remoteTerminalsAreBroughtUpToDate();
    void failureStopsBeforePublishing();
    void recomputeFromAHookIsNotUndone();
};

void TestPosCompileProcess::initTestCase()
{
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docs->isValid());
    // Points the data directory into the temporary directory before objectBoxInit opens the store.
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs->path()));
    appState().shopId = QStringLiteral("compile");
    installOrderEngine();
    QVERIFY(objectBoxInit(terminalModel()).ok());
    // These settings make the tests expect VAT on top of the net amount, e.g. 135 net gives 9.45
    // VAT, and 100 gives a total of 107.
    posConfig().isvatregister = true;
    posConfig().vattype = 1;
    posConfig().vatrate = 7;
}

void TestPosCompileProcess::init()
{
    // Each test starts from an empty store, so rows from earlier tests never reach a replay.
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    // A has an empty option list and food type 0, B has options text null and food type 1, and C
    // keeps the default food type; each guid_fixed equals its barcode.
    std::vector<ProductBarcodeObjectBoxStruct> products(3);
    products[0].barcode = u"A"_s;
    products[0].options_json = u"[]"_s;
    products[0].food_type = 0;
    products[1].barcode = u"B"_s;
    products[1].options_json = u"null"_s;
    products[1].food_type = 1;
    products[2].barcode = u"C"_s;
    products[2].options_json = u"[]"_s;
    for (auto &p : products)
        p.guid_fixed = p.barcode;
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());
    // Holds stay in the list, including any a test appended; only their orders are cleared, so an
    // untouched hold compares equal to a default PosProcessModel.
    for (PosHoldProcessModel &h : posHoldProcessResult())
        h.posProcess = PosProcessModel();
    // A fresh Network zeroes the counters and the terminal list, and reinstalling it replaces any
    // hook a test swapped in.
    m_network = Network();
    m_network.install();
}

void TestPosCompileProcess::cleanupTestCase()
{
    orderHooks() = OrderHooks();
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
}

void TestPosCompileProcess::recomputesOnlyTheHold()
{
    const QString line = addItem(u"1"_s, u"A"_s, 2, 50);
    addItem(u"1"_s, u"A"_s, 1, 50);
    addItem(u"2"_s, u"B"_s, 1, 30);
    // The two A rows merge to 3 x 50 = 150; the 10% formula takes 15, leaving 135; VAT at 7% adds
    // 9.45, so 144.45 is due.
    const Result<PosProcessResultModel> result = posCompileProcess(saleScreen(u"1"_s, 1, u"10%"_s));
    QVERIFY(result.ok());
    // The second row merged into the first line, so the result names the first row's guid, and
    // code 1 is the last command.
    QCOMPARE(result->lineGuid, line);
    QCOMPARE(result->commandCode, std::int64_t(1));

    const PosProcessModel &one = hold(u"1"_s).posProcess;
    QCOMPARE(one.details.size(), std::size_t(1));
    QCOMPARE(one.details[0].qty, 3.0);
    QCOMPARE(one.detail_total_discount, 15.0);
    QCOMPARE(one.total_vat_amount, 9.45); // VAT added on 135
    QCOMPARE(one.total_amount_pay, 144.45);
    // Hold 2 has a row but was neither requested nor on a terminal, so its order stays empty.
    QVERIFY(hold(u"2"_s).posProcess == PosProcessModel()); // untouched
    QVERIFY(hold(u"0"_s).posProcess == PosProcessModel());
    // One compile gives one push to each side and one badge recount.
    QCOMPARE(m_network.customerPushes, 1);
    QCOMPARE(m_network.remotePushes, 1);
    QCOMPARE(m_network.badgeCounts, 1);
}

// Rows of the other document mode, billed rows and void rows take no part; the hold code
// matches in any letter case.
void TestPosCompileProcess::selectsOpenRowsOfTheHold()
{
    // T-7 stays in the hold list for later tests, since init clears only orders.
    posHoldProcessResult().emplace_back(QStringLiteral("T-7"),
                                        PosHoldOptions{.holdType = 2, .tableNumber = u"7"_s});
    addItem(u"t-7"_s, u"A"_s, 1, 10);
    addItem(u"T-7"_s, u"C"_s, 1, 20, 2);
    logRow(u"T-7"_s, 1, {.success = 1, .price = 30, .qty = 1, .barcode = u"B"_s});
    logRow(u"T-7"_s, 1, {.is_void = 1, .price = 40, .qty = 1, .barcode = u"B"_s});
    // Doc mode 1 picks only the lowercase t-7 row; the C row is mode 2, and the B rows are billed
    // (success) or void.
    QVERIFY(posCompileProcess(saleScreen(u"T-7"_s)).ok());
    const PosProcessModel &sale = hold(u"T-7"_s).posProcess;
    QCOMPARE(sale.details.size(), std::size_t(1));
    QCOMPARE(sale.details[0].barcode, QStringLiteral("A"));

    // Recomputing in mode 2 replaces the order with the C row alone.
    QVERIFY(posCompileProcess(saleScreen(u"T-7"_s, 2)).ok());
    QCOMPARE(hold(u"T-7"_s).posProcess.details.size(), std::size_t(1));
    QCOMPARE(hold(u"T-7"_s).posProcess.details[0].barcode, QStringLiteral("C"));
}

void TestPosCompileProcess::sameMillisecondKeepsStoreOrder()
{
    const QString line = addItem(u"3"_s, u"A"_s, 1, 10);
    const Timestamp same = Timestamp::fromMillis(1'800'000'000'000);
    // Four set-quantity rows fall in one millisecond, at 50, 90, 20 and 70 microseconds; quantity
    // 7, the last one stored, wins over 9, which has the latest clock reading.
    for (double qty : {5.0, 9.0, 2.0, 7.0})
        logRow(u"3"_s, 4, {.guid_ref = line, .qty = qty}, 1, same.addMicros(qty * 10));
    QVERIFY(posCompileProcess(saleScreen(u"3"_s)).ok());
    QCOMPARE(hold(u"3"_s).posProcess.details[0].qty, 7.0);
}

void TestPosCompileProcess::unknownHoldStillPublishes()
{
    addItem(u"4"_s, u"A"_s, 1, 10);
    m_network.terminals = {terminal(u"4"_s, 1)};
    // No hold has this code, so the result is empty, yet the terminal on hold 4 is still replayed
    // and both pushes still happen.
    const Result<PosProcessResultModel> result = posCompileProcess(saleScreen(u"no such hold"_s));
    QVERIFY(result.ok());
    QCOMPARE(result.value(), PosProcessResultModel());
    QCOMPARE(m_network.terminals[0].processSuccess, true);
    QCOMPARE(hold(u"4"_s).posProcess.details.size(), std::size_t(1)); // the terminal's hold
    QCOMPARE(m_network.customerPushes, 1);
    QCOMPARE(m_network.remotePushes, 1);
}

void TestPosCompileProcess::remoteTerminalsAreBroughtUpToDate()
{
    addItem(u"5"_s, u"A"_s, 1, 100);
    addItem(u"6"_s, u"A"_s, 1, 100);
    addItem(u"6"_s, u"B"_s, 1, 50, 2);
    // Sets a 50% formula on entry 6 of the hold list; the checks below expect no discount in hold
    // 6's terminal replay.
    posHoldProcessResult()[6].detailDiscountFormula = u"50%"_s; // not used for a terminal's hold
    m_network.terminals = {
        terminal(u"6"_s, 1), // replayed
        terminal(u"6"_s, 1), // replayed again
        terminal(u"5"_s, 1), // the requested hold
        {.holdCodeActive = u"8"_s, .docModeActive = std::nullopt, .processSuccess = false}, // no mode
        {.holdCodeActive = u"9"_s, .docModeActive = 1, .processSuccess = true},             // up to date
        terminal(u"missing"_s, 1),                                                          // no such entry
    };
    // This row is logged for hold 9 after its terminal was marked up to date, so hold 9 is never
    // replayed and the row never shows.
    addItem(u"9"_s, u"A"_s, 1, 1);
    QVERIFY(posCompileProcess(saleScreen(u"5"_s, 1, u"10%"_s)).ok());

    // Terminals without a mode, already up to date or on an unknown hold are marked processed
    // without a recount.
    QCOMPARE(m_network.badgeCounts, 3); // hold 5 once, hold 6 twice
    const PosProcessModel &six = hold(u"6"_s).posProcess;
    QCOMPARE(six.details.size(), std::size_t(1));
    QCOMPARE(six.detail_total_discount, 0.0);
    // Hold 6 replays mode 1 only: 100 plus 7% VAT is 107, and the mode 2 B row stays out.
    QCOMPARE(six.total_amount, 107.0);
    QCOMPARE(hold(u"5"_s).posProcess.detail_total_discount, 10.0);
    QVERIFY(hold(u"9"_s).posProcess == PosProcessModel());
    for (const RemoteTerminalState &t : m_network.terminals)
        QCOMPARE(t.processSuccess, true);
}

void TestPosCompileProcess::failureStopsBeforePublishing()
{
    addItem(u"5"_s, u"A"_s, 1, 100);
    m_network.terminals = {terminal(u"6"_s, 1)};
    // With the store closed the compile fails before any terminal is marked or any push is made.
    objectBoxCloseForTests();
    const Result<PosProcessResultModel> result = posCompileProcess(saleScreen(u"5"_s));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, QStringLiteral("store.closed"));
    QCOMPARE(m_network.terminals[0].processSuccess, false);
    QCOMPARE(m_network.customerPushes, 0);
    QCOMPARE(m_network.remotePushes, 0);
    // After the store reopens, the row logged before the close is still there.
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QVERIFY(posCompileProcess(saleScreen(u"5"_s)).ok());
    QCOMPARE(hold(u"5"_s).posProcess.details.size(), std::size_t(1));
}

// A push that logs a new command and recomputes before the first recompute has returned: the
// hold ends with the newer computed order.
void TestPosCompileProcess::recomputeFromAHookIsNotUndone()
{
    const QString line = addItem(u"0"_s, u"A"_s, 1, 10);
    bool nested = false;
    // The display push logs a quantity-4 row for hold 0 and recomputes it while the outer compile
    // is still running; nested stops the inner compile's own push from recursing.
    orderHooks().sendProcessToCustomerDisplay = [&] {
        if (nested)
            return;
        nested = true;
        logRow(u"0"_s, 4, {.guid_ref = line, .qty = 4});
        QVERIFY(posCompileProcess(saleScreen(u"0"_s)).ok());
    };
    m_network.terminals = {terminal(u"0"_s, 1)};
    // The outer compile asks for hold 1, which has no rows; the terminal on hold 0 causes the
    // replay whose push runs the hook.
    QVERIFY(posCompileProcess(saleScreen(u"1"_s)).ok());
    QVERIFY(nested);
    // The outer call must not overwrite hold 0 with the order it computed before the quantity-4
    // row.
    QCOMPARE(hold(u"0"_s).posProcess.details[0].qty, 4.0);

    addItem(u"0"_s, u"A"_s, 1, 10);
    // The first part marked the terminal processed, so it is set up again.
    m_network.terminals = {terminal(u"0"_s, 1)};
    nested = false;
    // Both hooks check the shared nested flag, so only the first to run does the nested work; the
    // expected 8 relies on the badge recount running before the display push.
    orderHooks().recountProductBadges = [&](const PosProcessModel &) {
        if (nested)
            return;
        nested = true;
        logRow(u"0"_s, 4, {.guid_ref = line, .qty = 8});
        QVERIFY(posCompileProcess(saleScreen(u"0"_s)).ok());
    };
    QVERIFY(posCompileProcess(saleScreen(u"0"_s)).ok());
    QCOMPARE(hold(u"0"_s).posProcess.details[0].qty, 8.0);
}

QTEST_GUILESS_MAIN(TestPosCompileProcess)
#include "tst_poscompileprocess.moc"
