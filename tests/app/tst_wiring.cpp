#include "app/wiring.h"

#include "app/program.h"

#include "cloud/masterdataapply.h"
#include "cloud/onlineorderapi.h"
#include "cloud/shopconfig.h"
#include "cloud/syncstate.h"
#include "common/appstate.h"
#include "common/backgroundwork.h"
#include "common/translation.h"
#include "lan/lanhooks.h"
#include "order/poscompileprocess.h"
#include "payment/screen/paymenthooks.h"
#include "printing/printerlist.h"
#include "printing/slips.h"
#include "sale/productsearch.h"
#include "sale/salehooks.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"
#include "ui/menu/screenhooks.h"
#include "ui/payment/cardqrtabs.h"

#include "onlineorder/onlineorderstandin.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Every hook through which one part of the terminal reaches another, by name: start-up must
// leave none of them on its "not available" default.
const std::map<QString, std::function<bool()>> &hookTable()
{
    // Built on the first call and kept for the run. Each entry is a lambda that reads its hook
    // when called, not when the table is built, so it reports the state left by installSubsystems.
    // A hook added to one of these structs is only checked once it has a row here.
    static const std::map<QString, std::function<bool()>> table{
        {QStringLiteral("background.startMasterDataPull"), [] { return bool(backgroundHooks().startMasterDataPull); }},
        {QStringLiteral("background.displayHeartbeat"), [] { return bool(backgroundHooks().displayHeartbeat); }},
        {QStringLiteral("background.printQueueTick"), [] { return bool(backgroundHooks().printQueueTick); }},
        {QStringLiteral("background.checkOrderOnline"), [] { return bool(backgroundHooks().checkOrderOnline); }},
        {QStringLiteral("order.remoteTerminals"), [] { return bool(orderHooks().remoteTerminals); }},
        {QStringLiteral("order.markRemoteProcessed"), [] { return bool(orderHooks().markRemoteProcessed); }},
        {QStringLiteral("order.recountProductBadges"), [] { return bool(orderHooks().recountProductBadges); }},
        {QStringLiteral("order.sendProcessToCustomerDisplay"), [] { return bool(orderHooks().sendProcessToCustomerDisplay); }},
        {QStringLiteral("order.sendProcessToRemote"), [] { return bool(orderHooks().sendProcessToRemote); }},
        {QStringLiteral("order.sendPayScreenToCustomerDisplay"), [] { return bool(orderHooks().sendPayScreenToCustomerDisplay); }},
        {QStringLiteral("payment.printBill"), [] { return bool(paymentHooks().printBill); }},
        {QStringLiteral("payment.printBillAndCopy"), [] { return bool(paymentHooks().printBillAndCopy); }},
        {QStringLiteral("payment.syncBillProcess"), [] { return bool(paymentHooks().syncBillProcess); }},
        {QStringLiteral("cardQr.sendProcessToCustomerDisplay"), [] { return bool(ui::cardQrHooks().sendProcessToCustomerDisplay); }},
        {QStringLiteral("sale.uploadTableState"), [] { return bool(saleHooks().uploadTableState); }},
        {QStringLiteral("sale.markRemoteTerminalsStale"), [] { return bool(saleHooks().markRemoteTerminalsStale); }},
        {QStringLiteral("sale.sendProcessToCustomerDisplay"), [] { return bool(saleHooks().sendProcessToCustomerDisplay); }},
        {QStringLiteral("sale.openPayment"), [] { return bool(saleHooks().openPayment); }},
        {QStringLiteral("sale.printBill"), [] { return bool(saleHooks().printBill); }},
        {QStringLiteral("sale.printHoldBill"), [] { return bool(saleHooks().printHoldBill); }},
        {QStringLiteral("sale.openMainMenu"), [] { return bool(saleHooks().openMainMenu); }},
        {QStringLiteral("sale.cashierPrinterReady"), [] { return bool(saleHooks().cashierPrinterReady); }},
        {QStringLiteral("session.startLocalServer"), [] { return bool(session::sessionHooks().startLocalServer); }},
        {QStringLiteral("session.firstMasterDataPull"), [] { return bool(session::sessionHooks().firstMasterDataPull); }},
        {QStringLiteral("session.startUploadPass"), [] { return bool(session::sessionHooks().startUploadPass); }},
        {QStringLiteral("session.printShiftSlip"), [] { return bool(session::sessionHooks().printShiftSlip); }},
        {QStringLiteral("session.sendToSecondScreen"), [] { return bool(session::sessionHooks().sendToSecondScreen); }},
        {QStringLiteral("session.connectCardTerminal"), [] { return bool(session::sessionHooks().connectCardTerminal); }},
        {QStringLiteral("session.connectedCardTerminal"), [] { return bool(session::sessionHooks().connectedCardTerminal); }},
        {QStringLiteral("session.listCardTerminals"), [] { return bool(session::sessionHooks().listCardTerminals); }},
        {QStringLiteral("screens.saleScreen"), [] { return bool(ui::screenHooks().saleScreen); }},
        {QStringLiteral("screens.printerSettings"), [] { return bool(ui::screenHooks().printerSettings); }},
        {QStringLiteral("screens.staffPairing"), [] { return bool(ui::screenHooks().staffPairing); }},
        {QStringLiteral("shopConfig.loadPrinter"), [] { return bool(cloud::shopConfigHooks().loadPrinter); }},
        {QStringLiteral("shopConfig.loadFormDesign"), [] { return bool(cloud::shopConfigHooks().loadFormDesign); }},
        {QStringLiteral("lan.clickHouseSelect"), [] { return bool(lan::lanHooks().clickHouseSelect); }},
        {QStringLiteral("lan.clickHouseSelectRows"), [] { return bool(lan::lanHooks().clickHouseSelectRows); }},
        {QStringLiteral("lan.clickHouseExecute"), [] { return bool(lan::lanHooks().clickHouseExecute); }},
        {QStringLiteral("lan.clickHouseTableUpdate"), [] { return bool(lan::lanHooks().clickHouseTableUpdate); }},
        {QStringLiteral("lan.sendOrderToKitchen"), [] { return bool(lan::lanHooks().sendOrderToKitchen); }},
        {QStringLiteral("lan.sendOrderCancelToKitchen"), [] { return bool(lan::lanHooks().sendOrderCancelToKitchen); }},
        {QStringLiteral("lan.printOrderSummery"), [] { return bool(lan::lanHooks().printOrderSummery); }},
        {QStringLiteral("lan.printTableQrCode"), [] { return bool(lan::lanHooks().printTableQrCode); }},
        {QStringLiteral("lan.printBill"), [] { return bool(lan::lanHooks().printBill); }},
        {QStringLiteral("lan.systemInfoSendToServer"), [] { return bool(lan::lanHooks().systemInfoSendToServer); }},
        {QStringLiteral("lan.syncBillProcess"), [] { return bool(lan::lanHooks().syncBillProcess); }},
        {QStringLiteral("lan.promptPayPayload"), [] { return bool(lan::lanHooks().promptPayPayload); }},
        {QStringLiteral("lan.posScreenRefresh"), [] { return bool(lan::lanHooks().posScreenRefresh); }},
        {QStringLiteral("store.problem"), [] { return bool(storeProblemHook()); }},
        {QStringLiteral("store.scanPreference"), [] { return bool(scanPreferenceHook()); }},
        {QStringLiteral("store.unsentBills"), [] { return bool(unsentBillCounter()); }},
        {QStringLiteral("apply.categoriesApplied"), [] { return bool(cloud::applyHooks().categoriesApplied); }},
        {QStringLiteral("apply.kitchensApplied"), [] { return bool(cloud::applyHooks().kitchensApplied); }},
        {QStringLiteral("apply.productsApplied"), [] { return bool(cloud::applyHooks().productsApplied); }},
    };
    // The same table serves the row names in hooksAreFilled_data and the look-ups in
    // hooksAreFilled, so every name fetched there is present.
    return table;
}

// A table in à-la-carte mode with status 1 and the given number, the shape the table-slip printing
// is handed in these tests.
TableProcessObjectBoxStruct alaCarteTable(const QString &number)
{
    TableProcessObjectBoxStruct t;
    t.number = number;
    t.table_al_la_crate_mode = true;
    t.table_status = 1;
    return t;
}

Json tableRow(const QString &shopId, const QString &number)
{
    Json row = Json::object();
    row["shopid"] = json::str(shopId);
    row["tablenumber"] = json::str(number);
    row["qrcode"] = "old-ticket";
    row["tablestatus"] = 0;
    return row;
}

// Yields an empty string when the key is missing or holds no string, so such a field compares as
// empty instead of being read as a string.
QString textOf(const Json &row, const char *key)
{
    return row.contains(key) && row[key].is_string() ? json::qstr(row[key].get<std::string>()) : QString();
}

} // namespace

class TestWiring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void hooksAreFilled_data();
    void hooksAreFilled();
    void storeChildIsToldOfBills();
    void tableSlipMarksTheOnlineTable_data();
    void tableSlipMarksTheOnlineTable();
    void tableSlipLeavesTableAloneWhenLookUpFails_data();
    void tableSlipLeavesTableAloneWhenLookUpFails();
    void localNetworkReachesTheOnlineService();
    void signInFlagsAreOneSet();
    void catalogueToldOfAppliedPages_data();
    void catalogueToldOfAppliedPages();
    void kitchensOfAPullGetTheirPrinters();
    void billHistoryPrintSaysWhyNothingPrinted_data();
    void billHistoryPrintSaysWhyNothingPrinted();

private:
    // The data folder for the whole run; its path goes into ZELUPOS_DATA_DIR in initTestCase.
    QTemporaryDir m_data;
    standin::OnlineOrderStandIn m_online;
};

void TestWiring::initTestCase()
{
    // Set first, before installSubsystems is called further down.
    qputenv("ZELUPOS_DATA_DIR", m_data.path().toUtf8());
    // listen must succeed before baseUrl is read on the next line, because that address is what
    // the override hands to the online-order calls.
    QVERIFY(m_online.listen().ok());
    qputenv(cloud::onlineorder::kUrlOverrideEnv, m_online.baseUrl().toUtf8());
    appState().shopId = QStringLiteral("shop-wiring");
    app::installSubsystems();
}

void TestWiring::init()
{
    // Cleared before every test so that statements() and rejected() count only the calls the
    // current test makes.
    m_online.clearRecords();
    // A printer list whose ticket printer is not set up: the slip prints nothing and goes on.
    printing::setPrinterList({printing::PrinterLocalStrongDataModel{}, printing::PrinterLocalStrongDataModel{}});
}

void TestWiring::hooksAreFilled_data()
{
    QTest::addColumn<QString>("hook");
    // One row per hook, named after it, so a failure names the hook that start-up left unset.
    for (const auto &[name, filled] : hookTable())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWiring::hooksAreFilled()
{
    QFETCH(QString, hook);
    // The row name is always a key of the same table, so at() finds it.
    QVERIFY2(hookTable().at(hook)(), qPrintable(hook + QStringLiteral(" is left on its default")));
}

// A table a staff device opens or moves gets its slip, and the online-ordering service's row of
// that table (and of that table only) is marked with the slip's QR code.
void TestWiring::tableSlipMarksTheOnlineTable_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("action");
    QTest::newRow("opened") << QStringLiteral("12") << int(lan::TableSlipAction::open);
    QTest::newRow("moved") << QStringLiteral("7") << int(lan::TableSlipAction::move);
    // A number holding a quote, a backslash and statement-like text. The test still expects
    // exactly row 0 to be marked and nothing rejected, so the number has to reach the service as
    // plain data.
    QTest::newRow("quote and backslash in the number") << QStringLiteral("12\\'; drop table x; --")
                                                       << int(lan::TableSlipAction::open);
}

void TestWiring::tableSlipMarksTheOnlineTable()
{
    QFETCH(QString, number);
    QFETCH(int, action);
    const QString shop = appState().shopId;
    // Row 0 matches both shop and number. Row 1 is the same shop with another number, and row 2 is
    // another shop with the same number. Only row 0 may change.
    m_online.tableinfo() = {tableRow(shop, number), tableRow(shop, QStringLiteral("99")),
                            tableRow(QStringLiteral("other-shop"), number)};
    const QString address = QStringLiteral("https://order.example/?shop=shop-wiring&ticket=t-") + number;

    // The slip goes out through the lan hook, the way a staff device's request arrives. The action
    // comes back from the int in the data row.
    lan::lanHooks().printTableQrCode(address, alaCarteTable(number), lan::TableSlipAction(action),
                                     QStringLiteral("5"), number, true);

    // QTRY waits because the row is updated asynchronously. After that the row carries the slip's
    // address and tablestatus 1.
    QTRY_COMPARE(textOf(m_online.tableinfo().at(0), "qrcode"), address);
    QVERIFY(m_online.tableinfo().at(0)["tablestatus"] == Json(1));
    QCOMPARE(textOf(m_online.tableinfo().at(1), "qrcode"), QStringLiteral("old-ticket"));
    QCOMPARE(textOf(m_online.tableinfo().at(2), "qrcode"), QStringLiteral("old-ticket"));
    QCOMPARE(m_online.rejected(), QStringList());
}

// An error status or a table the service does not list: the slip is still printed, and the
// table row is left as it was.
void TestWiring::tableSlipLeavesTableAloneWhenLookUpFails_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("errorStatus");
    QTest::addColumn<bool>("ok");
    QTest::newRow("error status") << QStringLiteral("3") << true << false;
    QTest::newRow("not listed") << QStringLiteral("4") << false << true;
}

void TestWiring::tableSlipLeavesTableAloneWhenLookUpFails()
{
    QFETCH(QString, number);
    QFETCH(bool, errorStatus);
    QFETCH(bool, ok);
    // Only table "3" is listed. The "error status" row asks for 3 with a failing select, and the
    // "not listed" row asks for 4, which the select cannot find.
    m_online.tableinfo() = {tableRow(appState().shopId, QStringLiteral("3"))};
    if (errorStatus)
        m_online.failNext(QStringLiteral("select"), 500);
    printing::TableSlipRequest request;
    request.qrText = QStringLiteral("https://order.example/new");
    request.table = alaCarteTable(number);
    std::optional<Result<printing::PrintOutcome>> outcome;
    // The result arrives through the callback, so outcome stays empty until QTRY_VERIFY sees it
    // filled.
    printing::printTableQrCode(request, this, [&](Result<printing::PrintOutcome> r) { outcome = r; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->ok(), ok);
    if (ok)
        QCOMPARE(**outcome, printing::PrintOutcome::notConfigured);
    QCOMPARE(m_online.statements().size(), errorStatus ? 0 : 1); // the look-up only, when it got through
    // In both rows the listed table keeps "old-ticket": a failed look-up and an unlisted number
    // both leave the row alone.
    QCOMPARE(textOf(m_online.tableinfo().at(0), "qrcode"), QStringLiteral("old-ticket"));
}

// The table order pipeline and the table mirror reach the service through the lan hooks.
void TestWiring::localNetworkReachesTheOnlineService()
{
    const QString shop = appState().shopId;
    m_online.tableinfo() = {tableRow(shop, QStringLiteral("21"))};
    std::optional<Result<Json>> rows;
    lan::callClickHouseSelect(cloud::onlineorder::statements::tableInfoFind(shop, QStringLiteral("21")), this,
                              [&](Result<Json> r) { rows = r; });
    QTRY_VERIFY(rows.has_value());
    QVERIFY(rows->ok());
    QCOMPARE((**rows)["data"].size(), size_t(1));

    std::optional<VoidResult> closed;
    lan::callClickHouseExecute(cloud::onlineorder::statements::tableInfoClose(shop, QStringLiteral("21")),
                               this, [&](VoidResult r) { closed = r; });
    QTRY_VERIFY(closed.has_value());
    QVERIFY(closed->ok());
    QVERIFY(m_online.tableinfo().at(0)["tablestatus"] == Json(2));

    // A statement the service refuses is a failure for the caller.
    closed.reset();
    lan::callClickHouseExecute(cloud::SqlText("drop table zedideravizover.tableinfo"), this,
                               [&](VoidResult r) { closed = r; });
    QTRY_VERIFY(closed.has_value());
    QVERIFY(!closed->ok());
    QCOMPARE(m_online.tableinfo().size(), 1);

    TableProcessObjectBoxStruct mirrored = alaCarteTable(QStringLiteral("22"));
    mirrored.qr_code = QStringLiteral("ticket-22");
    // Table 22 is not listed yet, so the mirror adds it as the second row with its number.
    lan::lanHooks().clickHouseTableUpdate(mirrored);
    QTRY_COMPARE(m_online.tableinfo().size(), 2);
    QCOMPARE(textOf(m_online.tableinfo().at(1), "tablenumber"), QStringLiteral("22"));
}

// What the start road sets is what the synchronisation reads, and the other way round.
// The store's check and salvage run in a child of the terminal, which starts no wiring: the
// child sets the store's hooks itself, so that a salvage there keeps the version of a bill the
// terminal would keep (the unsent one) and counts the bills it carried over.
void TestWiring::storeChildIsToldOfBills()
{
    scanPreferenceHook() = nullptr;
    unsentBillCounter() = nullptr;
    // The argument does not ask for the store child, so the call returns -1. Because the hooks
    // were cleared just above, the two checks after it show the call still set them.
    QCOMPARE(app::runStoreChildIfAsked({u"--not-a-store-child"_s}), -1);
    QVERIFY(scanPreferenceHook());
    QVERIFY(unsentBillCounter());
}

void TestWiring::signInFlagsAreOneSet()
{
    // The sign-in state and the sync state share these fields. A value written on either side is
    // read on the other, in both directions.
    session::sessionState().cloudTokenReady = true;
    session::sessionState().selectedShopGuid = QStringLiteral("shop-a");
    QVERIFY(cloud::syncState().cloudTokenReady);
    QCOMPARE(cloud::syncState().selectedShopGuid, QStringLiteral("shop-a"));
    cloud::syncState().syncMasterSuccess = true;
    QVERIFY(session::sessionState().syncMasterSuccess);
    session::sessionState().syncMasterSuccess = false; // the sign-in page opens again
    QVERIFY(!cloud::syncState().syncMasterSuccess);
}

// A reprint that reaches no printer fails with the reason, so the bill history says it and the
// bill counts no copy.
void TestWiring::billHistoryPrintSaysWhyNothingPrinted_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<int>("connection");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no cashier printer")
        << false << int(printing::PrinterConnectEnum::ip) << u"no_cashier_printer"_s;
    QTest::newRow("a kind without transport")
        << true << int(printing::PrinterConnectEnum::bluetooth) << u"printer_no_transport"_s;
}

void TestWiring::billHistoryPrintSaysWhyNothingPrinted()
{
    QFETCH(bool, configured);
    QFETCH(int, connection);
    QFETCH(QString, reason);
    printing::PrinterLocalStrongDataModel cashier;
    cashier.isConfigConnectSuccess = configured;
    cashier.printerConnectType = printing::PrinterConnectEnum(connection);
    // The list holds only this one cashier printer, so the reason comes from its two fields alone.
    printing::setPrinterList({cashier});
    const VoidResult printed =
        saleHooks().printBill(u"S0001"_s, PosScreenModeEnum::posSale, QString(), false);
    QVERIFY(!printed.ok());
    QCOMPARE(printed.error().message, language(reason));
}

// QTEST_MAIN only needs TestWiring declared above it. The slot bodies defined after it are still
// part of the same class.
QTEST_MAIN(TestWiring)
// On a new data folder the kitchens come with the first pull, after the printer list was read at
// start: the page that brings them gives them their printers, so the first orders are cooked.
void TestWiring::kitchensOfAPullGetTheirPrinters()
{
    // Opens the store with the terminal's model unless another test already opened it.
    if (!objectBoxStore())
        QVERIFY(objectBoxInit(terminalModel()).ok());
    // Reloads the list from the store so that `before` counts the printers present before the
    // kitchen page.
    printing::reloadPrinters();
    const qsizetype before = printing::printerList().size();
    // A kitchen with code KW1 and no products or zones. It is new, so no printer for it exists
    // yet.
    const Json kitchen{{"guidfixed", "KIT-W1"},
                       {"code", "KW1"},
                       {"names", Json::array({Json{{"code", "th"}, {"name", "ครัวร้อน"}}})},
                       {"products", Json::array()},
                       {"zones", Json::array()}};
    // A page with one new kitchen and nothing removed.
    const Json page{{"remove", Json::array()}, {"new", Json::array({kitchen})}};
    // Applying the page must add the kitchen's printer to the list in memory. The list grows by
    // one and holds code KW1 with no reload in between.
    const auto applied = cloud::applyMasterPage(*objectBoxStore(), cloud::MasterModule::Kitchen, page);
    QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));
    const printing::PrinterList &list = printing::printerList();
    QCOMPARE(list.size(), before + 1);
    QVERIFY(std::any_of(list.cbegin(), list.cend(),
                        [](const printing::PrinterLocalStrongDataModel &p) { return p.code == u"KW1"_s; }));
}

#include "tst_wiring.moc"

// What a master-data page changed reaches the open sale screen: categories rebuild its category
// rows, products (a page that only removes some included) its cards.
void TestWiring::catalogueToldOfAppliedPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("categoryEvents");
    QTest::addColumn<int>("productEvents");
    // A category page raises one categoriesChanged and no productsChanged.
    QTest::newRow("category page") << u"categories"_s << 1 << 0;
    // A product page that only removes rows still raises one productsChanged.
    QTest::newRow("product page that only removes") << u"removed products"_s << 0 << 1;
    // A product page that writes rows raises one productsChanged, though both product hooks are
    // called for it.
    QTest::newRow("product page that writes") << u"written products"_s << 0 << 1;
}

void TestWiring::catalogueToldOfAppliedPages()
{
    QFETCH(QString, page);
    QFETCH(int, categoryEvents);
    QFETCH(int, productEvents);
    // Spies on the catalogue's signals. The counts are read right after the calls with no waiting,
    // so the signals must be raised during the hook calls.
    QSignalSpy categories(&catalogueEvents(), &CatalogueEvents::categoriesChanged);
    QSignalSpy products(&catalogueEvents(), &CatalogueEvents::productsChanged);
    // Barcode 885 is the one product written by the "written products" row.
    ProductBarcodeObjectBoxStruct product;
    product.barcode = QStringLiteral("885");
    cloud::ApplyHooks &hooks = cloud::applyHooks();
    // The apply hooks are called directly, the way the master-data apply calls them for each kind
    // of page.
    if (page == QStringLiteral("categories")) {
        hooks.categoriesApplied();
    } else if (page == QStringLiteral("removed products")) {
        hooks.productsChanged({QStringLiteral("gone")}, {});
    } else {
        // The apply calls both for a page that wrote rows.
        hooks.productsChanged({}, {product});
        // productsApplied follows productsChanged for the same product. productEvents is still 1,
        // so the pair raises a single productsChanged.
        hooks.productsApplied({product});
    }
    QCOMPARE(categories.size(), categoryEvents);
    QCOMPARE(products.size(), productEvents);
}
