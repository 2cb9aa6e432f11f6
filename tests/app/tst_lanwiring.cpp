// The local network service as the running terminal wires it: staff devices, the table order
// pipeline, the real print queue with stand-in network printers, and the stand-in online-ordering
// service, with nothing of the neighbours replaced by a test double.

#include "app/wiring.h"

#include "../core/lan/lanfixture.h"
#include "onlineorder/onlineorderstandin.h"
#include "printer/printerstandin.h"

#include "cloud/onlineorderapi.h"
#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/translation.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "order/closetablemodel.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/printqueue.h"
#include "sale/salehooks.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "model/posconfigmodel.h"
#include "store/entities/userlogin.h"
#include "store/helpers/posloghelper.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace zelu;
using namespace Qt::StringLiterals;
using namespace zelu::lan;
using namespace zelu::lan::testing;

namespace
{

printing::PrinterLocalStrongDataModel networkPrinter(const QString &code, const QString &device, quint16 port)
{
    printing::PrinterLocalStrongDataModel p = printing::defaultPrinterRecord(code, code);
    p.deviceName = device;
    p.ipAddress = QStringLiteral("127.0.0.1");
    p.ipPort = port;
    p.paperType = 2;
    p.isConfigConnectSuccess = true;
    return p;
}

std::vector<OrderTempObjectBoxStruct> linesOf(const QString &table)
{
    return findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(table)).value();
}

bool runPipeline()
{
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    backgroundHooks().checkOrderOnline();
    return finished.count() == 1 || finished.wait(10000);
}

// Every picture a printer got, each read back as printer data.
// A line put in a staff device's cart.
QString addToCart(standin::PeerStandIn &staff, const QString &table, const QString &guid,
                  const QString &barcode, double qty)
{
    OrderTempObjectBoxStruct line{.orderId = table,
                                  .orderGuid = guid,
                                  .orderIdMain = table,
                                  .machineId = QStringLiteral("tablet"),
                                  .orderDateTime = Timestamp::now(),
                                  .barcode = barcode,
                                  .orderQty = qty,
                                  .qty = qty,
                                  .price = 50,
                                  .isOrder = true,
                                  .isOrderReadySendKds = true};
    return staff.postAndWait(QStringLiteral("staff.order_temp_insert"), json::dumpText(line.toJson())).text();
}

int printedTickets(const tools::PrinterStandin &printer)
{
    int n = 0;
    for (const QByteArray &job : printer.jobs())
        if (auto decoded = tools::decodeEscPosRaster(job); decoded && decoded->cut)
            ++n;
    return n;
}

Json onlineRow(const QString &table, const QString &guid, const QString &barcode, double qty,
               const QString &at)
{
    return Json::object({{"shopid", "lanwire"},
                         {"isclose", 1},
                         {"orderid", table.toStdString()},
                         {"orderguid", guid.toStdString()},
                         {"barcode", barcode.toStdString()},
                         {"qty", qty},
                         {"optionselected", ""},
                         {"remark", ""},
                         {"orderdatetime", at.toStdString()},
                         {"istakeaway", 0},
                         {"price", 50},
                         {"amount", 50 * qty}});
}

} // namespace

class TestLanWiring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void everyNeighbourIsWired();
    void kitchenTicketsReachThePrinter();
    void eachLineIsSettledOnItsOwn();
    void onlineOrdersArriveOnceInOrder();
    void tillRedrawnWhenADeviceChangesItsTable_data();
    void tillRedrawnWhenADeviceChangesItsTable();

private:
    standin::OnlineOrderStandIn m_online;
    tools::PrinterStandin m_kitchen;
    tools::PrinterStandin m_ticket;
    std::unique_ptr<standin::PeerStandIn> m_staff;
};

void TestLanWiring::initTestCase()
{
    QVERIFY(m_online.listen().ok());
    qputenv(cloud::onlineorder::kUrlOverrideEnv, m_online.baseUrl().toUtf8());
    QVERIFY(m_kitchen.start());
    QVERIFY(m_ticket.start());
    app::installSubsystems();
    QVERIFY(startLan(QStringLiteral("lanwire")));
    addProducts();
    // The grill makes fried rice and tom yum.
    KitchenObjectBoxStruct grill{0, QStringLiteral("k-grill"), QStringLiteral("K1"),
                                 QStringLiteral(R"([{"code":"th","name":"ครัวร้อน"}])"),
                                 {QStringLiteral("1001"), QStringLiteral("1002")}, {}};
    QVERIFY(putOne(grill).ok());
    // The bar makes beer and has no printer: its display shows its orders. No kitchen makes the
    // bottled water.
    KitchenObjectBoxStruct bar{0,
                               QStringLiteral("k-bar"),
                               QStringLiteral("K2"),
                               QStringLiteral(R"([{"code":"th","name":"บาร์"}])"),
                               {QStringLiteral("1004")},
                               {}};
    QVERIFY(putOne(bar).ok());
    std::vector<ProductBarcodeObjectBoxStruct> drinks{
        product(QStringLiteral("1004"), 90, QStringLiteral("เบียร์")),
        product(QStringLiteral("1005"), 15, QStringLiteral("น้ำเปล่า"))};
    QVERIFY(putAll(drinks).ok());
    // The tables the staff device orders for.
    for (const QString &table : {QStringLiteral("8"), QStringLiteral("11"), QStringLiteral("12")})
        QVERIFY(addTable(table) > 0);
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
    // The printers' pauses, shrunk: the order of the bytes is what counts here.
    printing::SenderTiming fast;
    fast.connectTimeoutMs = 2000;
    fast.afterConnectMs = fast.betweenBandsMs = fast.afterLastBandMs = fast.afterCutMs = 1;
    fast.afterPictureMinMs = 5;
    fast.afterPicturePerThousandRowsMs = 1;
    fast.stallTimeoutMs = 2000;
    printing::PrintQueue::instance().setTiming(fast);
    printing::setPrinterList({networkPrinter(printing::ticketPrinterKey, QStringLiteral("ticket"), m_ticket.port()),
                              networkPrinter(QStringLiteral("K1"), QStringLiteral("grill"), m_kitchen.port())});
    m_staff = peerAt(31);
    QVERIFY(pairStaff(*m_staff));
}

void TestLanWiring::init()
{
    m_online.clearRecords();
    m_online.ordertemp().clear();
}

// Each command of the server that needs a neighbour finds it on the running terminal: no hook
// is left to answer "not available".
void TestLanWiring::everyNeighbourIsWired()
{
    const LanHooks &h = lanHooks();
    QVERIFY(h.clickHouseSelect);
    QVERIFY(h.clickHouseSelectRows);
    QVERIFY(h.clickHouseExecute);
    QVERIFY(h.clickHouseTableUpdate);
    QVERIFY(h.sendOrderToKitchen);
    QVERIFY(h.sendOrderCancelToKitchen);
    QVERIFY(h.printOrderSummery);
    QVERIFY(h.printTableQrCode);
    QVERIFY(h.printBill);
    QVERIFY(h.systemInfoSendToServer);
    QVERIFY(h.syncBillProcess);
    QVERIFY(h.promptPayPayload);
    QVERIFY(h.posScreenRefresh);
    QVERIFY(backgroundHooks().checkOrderOnline);
    QVERIFY(backgroundHooks().displayHeartbeat);
}

void TestLanWiring::kitchenTicketsReachThePrinter()
{
    const int before = int(m_kitchen.jobs().size());
    const auto add = [&](const QString &guid, const QString &barcode, double qty) {
        return addToCart(*m_staff, QStringLiteral("8"), guid, barcode, qty);
    };
    QCOMPARE(add(QStringLiteral("k1"), QStringLiteral("1001"), 1), QStringLiteral("0"));
    QCOMPARE(add(QStringLiteral("k2"), QStringLiteral("1002"), 2), QStringLiteral("0"));
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("8")).status,
             200);
    QVERIFY(runPipeline());
    for (const auto &line : linesOf(QStringLiteral("8")))
        QVERIFY(line.isOrderSendKdsSuccess);

    // The print queue's own pump sends the queued tickets to the kitchen's network printer.
    printing::PrintQueue::instance().tick();
    QTRY_COMPARE(printedTickets(m_kitchen) - before, 3); // one ticket for each unit
    QTRY_VERIFY(printedTickets(m_ticket) >= 1);           // and the order summary

    // A second run prints nothing again.
    QVERIFY(runPipeline());
    printing::PrintQueue::instance().tick();
    QTRY_VERIFY(printing::PrintQueue::instance().foldersInProgress().isEmpty());
    QCOMPARE(printedTickets(m_kitchen) - before, 3);
}

// A table with a dish for the printed grill, a beer for the printer-less bar and a bottled water
// no kitchen makes: the grill gets one ticket however often the pipeline runs, the cashier hears
// of the other two once, and the next table is not held back.
void TestLanWiring::eachLineIsSettledOnItsOwn()
{
    printing::PrintQueue::instance().tick();
    QTRY_VERIFY(printing::PrintQueue::instance().foldersInProgress().isEmpty());
    const int before = printedTickets(m_kitchen);
    cashierNotices().takeAll();

    QCOMPARE(addToCart(*m_staff, QStringLiteral("11"), QStringLiteral("s1"), QStringLiteral("1001"), 1),
             QStringLiteral("0"));
    QCOMPARE(addToCart(*m_staff, QStringLiteral("11"), QStringLiteral("s2"), QStringLiteral("1004"), 1),
             QStringLiteral("0"));
    QCOMPARE(addToCart(*m_staff, QStringLiteral("11"), QStringLiteral("s3"), QStringLiteral("1005"), 1),
             QStringLiteral("0"));
    QCOMPARE(
        m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("11"))
            .status,
        200);
    for (int run = 0; run < 3; ++run)
        QVERIFY(runPipeline());
    for (const auto &line : linesOf(QStringLiteral("11")))
        QVERIFY2(line.isOrderSendKdsSuccess, qPrintable(line.orderGuid));
    QCOMPARE(linesOf(QStringLiteral("11")).at(1).kdsId, QStringLiteral("K2")); // the bar's display shows it
    printing::PrintQueue::instance().tick();
    QTRY_COMPARE(printedTickets(m_kitchen) - before, 1);
    QTRY_VERIFY(printing::PrintQueue::instance().foldersInProgress().isEmpty());
    QCOMPARE(printedTickets(m_kitchen) - before, 1);

    const QStringList notices = cashierNotices().takeAll();
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices.filter(QStringLiteral("11")).size() == 2, qPrintable(notices.join(QLatin1Char('\n'))));
    QCOMPARE(notices.filter(QStringLiteral("เบียร์")).size(), 1);
    QCOMPARE(notices.filter(QStringLiteral("บาร์")).size(), 1);
    QCOMPARE(notices.filter(QStringLiteral("น้ำเปล่า")).size(), 1);

    // The next table's order gets its ticket; nothing more is told.
    QCOMPARE(addToCart(*m_staff, QStringLiteral("12"), QStringLiteral("s4"), QStringLiteral("1002"), 1),
             QStringLiteral("0"));
    m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), QStringLiteral("12"));
    QVERIFY(runPipeline());
    QVERIFY(linesOf(QStringLiteral("12")).at(0).isOrderSendKdsSuccess);
    printing::PrintQueue::instance().tick();
    QTRY_COMPARE(printedTickets(m_kitchen) - before, 2);
    QVERIFY(cashierNotices().takeAll().isEmpty());
}

void TestLanWiring::onlineOrdersArriveOnceInOrder()
{
    QVERIFY(lan::testing::addTable(QStringLiteral("9")) > 0); // online lines name a table the terminal holds
    m_online.ordertemp() = {onlineRow(QStringLiteral("9"), QStringLiteral("w2"), QStringLiteral("1002"), 1,
                                      QStringLiteral("2026-12-14 12:00:02")),
                            onlineRow(QStringLiteral("9"), QStringLiteral("w1"), QStringLiteral("1001"), 2,
                                      QStringLiteral("2026-12-14 12:00:01")),
                            onlineRow(QStringLiteral("9"), QStringLiteral("w3"), QStringLiteral("1003"), 1,
                                      QStringLiteral("2026-12-14 12:00:03"))};
    QVERIFY(runPipeline());
    QVERIFY2(m_online.rejected().isEmpty(), qPrintable(m_online.rejected().join(QLatin1Char('\n'))));
    const auto lines = linesOf(QStringLiteral("9"));
    QCOMPARE(lines.size(), std::size_t(3));
    QCOMPARE(lines[0].orderGuid, QStringLiteral("w1")); // in the order they were ordered
    QCOMPARE(lines[1].orderGuid, QStringLiteral("w2"));
    QCOMPARE(lines[2].orderGuid, QStringLiteral("w3"));
    // Taken at the service; the marking goes out after the lines were stored, without waiting.
    const auto allTaken = [this] {
        return std::all_of(m_online.ordertemp().cbegin(), m_online.ordertemp().cend(),
                           [](const Json &row) { return row.value("isclose", 0) == 2; });
    };
    QTRY_VERIFY(allTaken());
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-9")).value(), std::int64_t(3));

    // A line ordered after the terminal took the others is still offered, and taken next time;
    // nothing already stored comes twice.
    m_online.ordertemp().append(onlineRow(QStringLiteral("9"), QStringLiteral("w4"), QStringLiteral("1001"), 1,
                                          QStringLiteral("2026-12-14 12:00:04")));
    QVERIFY(runPipeline());
    QCOMPARE(linesOf(QStringLiteral("9")).size(), std::size_t(4));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("T-9")).value(), std::int64_t(4));
    QTRY_VERIFY(allTaken());
    QVERIFY(runPipeline());
    QCOMPARE(linesOf(QStringLiteral("9")).size(), std::size_t(4));
}

// The cashier has the table open on the sale screen while a waiter's tablet changes its order: the
// screen is drawn again from the changed order, so it never shows dishes that were cancelled,
// moved to another table or already billed.
void TestLanWiring::tillRedrawnWhenADeviceChangesItsTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("shown"); // the total the screen shows afterwards: one tom yum at 80, or none
    QTest::newRow("one unit cancelled") << QStringLiteral("20") << QStringLiteral("cancel") << 80.0;
    QTest::newRow("one unit split to another table") << QStringLiteral("21") << QStringLiteral("split") << 80.0;
    QTest::newRow("billed in cash from the tablet") << QStringLiteral("22") << QStringLiteral("close") << 0.0;
}

void TestLanWiring::tillRedrawnWhenADeviceChangesItsTable()
{
    QFETCH(QString, table);
    QFETCH(QString, command);
    QFETCH(double, shown);
    QVERIFY(addTable(table, 2) > 0);
    const QString guid = QStringLiteral("till-") + table;
    QCOMPARE(addToCart(*m_staff, table, guid, QStringLiteral("1002"), 2), QStringLiteral("0"));
    QCOMPARE(m_staff->postAndWait(QStringLiteral("staff.order_temp_send_order_by_orderid"), table).status, 200);
    QVERIFY(runPipeline());
    QVERIFY(linesOf(table).at(0).isOrderSuccess);

    // The sale screen shows the table and, when told to redraw, draws the table's open order.
    const QString hold = QStringLiteral("T-") + table;
    appState().activeHoldCode = hold;
    QList<double> drawn;
    posScreenRefresh() = [&drawn, hold](const QString &) {
        const int index = findPosHoldProcessResultIndex(hold);
        drawn << (index < 0 ? 0.0 : posHoldProcessResult()[std::size_t(index)].posProcess.total_amount);
    };
    const auto closeScreen = qScopeGuard([] {
        posScreenRefresh() = nullptr;
        appState().activeHoldCode = QStringLiteral("0");
    });

    standin::PeerReply reply;
    if (command == QLatin1String("cancel")) {
        reply = m_staff->postAndWait(QStringLiteral("staff.order_temp_cancel_by_guid"),
                                     QStringLiteral(R"({"guid":"%1","qty":1})").arg(guid));
    } else if (command == QLatin1String("split")) {
        QVERIFY(addTable(table + QStringLiteral("b"), 2) > 0);
        Json split = Json::object({{"sourceTable", json::str(table)},
                                   {"targetTable", json::str(table + QStringLiteral("b"))},
                                   {"sourceGuid", json::str(guid)}});
        reply = m_staff->postAndWait(QStringLiteral("staff.order_temp_update_for_split"), json::dumpText(split));
    } else {
        // A cashier is signed in at the till, which numbers the bill.
        posConfig().doccode = QStringLiteral("POS");
        posConfig().docformatinv = QStringLiteral("YYMM-####");
        EmployeeObjectBoxStruct cashier;
        cashier.code = QStringLiteral("E01");
        cashier.name = QStringLiteral("สมศรี");
        userLogin() = cashier;
        CloseTableModel close;
        close.table = tableByNumber(table).value().value();
        close.payMode = 1;
        reply = m_staff->postAndWait(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    }
    QVERIFY2(reply.status == 200, qPrintable(reply.text()));
    const auto drawnText = [&drawn] {
        QStringList totals;
        for (double d : drawn)
            totals << QString::number(d);
        return u"the sale screen drew [%1]"_s.arg(totals.join(u", "_s));
    };
    QTRY_VERIFY2(!drawn.isEmpty() && drawn.constLast() == shown, qPrintable(drawnText()));
}

QTEST_MAIN(TestLanWiring)
#include "tst_lanwiring.moc"
