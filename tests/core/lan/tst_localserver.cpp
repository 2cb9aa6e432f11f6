// The local server as devices see it: discovery, pairing, registrations, refusals, the GET
// commands and the pushes that follow a recompute.

#include "lanfixture.h"

#include "lan/getcommands.h"
#include "lan/pushes.h"
#include "order/poscompileprocess.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/posloghelper.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

QString deviceJson(const QString &id, const QString &ip, bool connected, const QString &hold = QString())
{
    SyncDeviceModel d;
    d.deviceId = id;
    d.ip = ip;
    d.connected = connected;
    if (!hold.isEmpty()) {
        d.holdCodeActive = hold;
        d.docModeActive = 1;
    }
    return json::dumpText(d.toJson());
}

QString logRowJson(const QString &hold, const QString &barcode, double qty, double price = 80)
{
    PosLogObjectBoxStruct row(1, 1, hold, Timestamp::now(), {.price = price, .qty = qty, .barcode = barcode});
    return json::dumpText(row.toJson());
}

} // namespace

class TestLocalServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void discoveryAnswersWithoutQuery();
    void notSignedInIsNotServed();
    void pairing();
    void wrongCodesMakeTheAddressWait();
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void unknownCommandOrOtherCaseIsIgnored();
    void registrations();
    void getCommands_data();
    void getCommands();
    void getTableCreatesASplitTableOnce();
    void customerDisplayGetsProcessAndInfo();
    void heartbeatDescribesTheTerminal();
    void remoteTerminalRowIsRecomputedAndPushedBack();
    void silentDisplayDoesNotHoldUpOthers();
    void peerProgramTalksToTheTerminal();
};

void TestLocalServer::initTestCase()
{
    QVERIFY(startLan(QStringLiteral("lanserver")));
    QVERIFY(localServer()->port() != 0);
}

void TestLocalServer::init()
{
    resetLan();
}

void TestLocalServer::discoveryAnswersWithoutQuery()
{
    auto peer = peerAt(2);
    const auto reply = peer->getPathAndWait("/scan");
    QCOMPARE(reply.status, 200);
    auto device = readRecord<SyncDeviceModel>(reply.text());
    QVERIFY(device.ok());
    QCOMPARE(device->deviceId, QStringLiteral("terminal-1"));
    QCOMPARE(device->ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(device->isCashierTerminal, std::optional<bool>(true));
    QVERIFY(device->connected);
}

void TestLocalServer::notSignedInIsNotServed()
{
    appState().loginSuccess = false;
    auto peer = peerAt(2);
    QCOMPARE(peer->getPathAndWait("/scan").status, 503);
    QCOMPARE(peer->postAndWait(QStringLiteral("register_customer_display_device"),
                               deviceJson(QStringLiteral("d1"), QStringLiteral("127.0.0.2"), true))
                 .status,
             503);
    QVERIFY(customerDisplayDeviceList().empty());
}

void TestLocalServer::pairing()
{
    auto tablet = peerAt(3);
    const auto send = [&](const QString &guid, const QString &code) {
        return tablet->postAndWait(QStringLiteral("register_staff_device"),
                                   json::dumpText(SyncStaffDeviceModel{guid, QStringLiteral("Tablet A"),
                                                                       QStringLiteral("10.9.9.9"), code}
                                                      .toJson()));
    };
    // Before the pairing page has made a code nothing pairs, whatever is sent.
    QCOMPARE(send(QStringLiteral("s1"), QString()).text(), QString());
    QVERIFY(staffClientList().empty());

    const QString code = newStaffPairingCode();
    QCOMPARE(code.size(), 4);
    auto paired = send(QStringLiteral("s1"), code);
    QCOMPARE(paired.status, 200);
    QCOMPARE(staffClientList().size(), std::size_t(1));
    // The device is known by the address its request came from, not the one it wrote.
    QCOMPARE(staffClientList()[0].client_ip, QStringLiteral("127.0.0.3"));

    // A wrong code from a paired address leaves the pairing as it was.
    QCOMPARE(send(QStringLiteral("s1"), QStringLiteral("0000")).text(), QString());
    QCOMPARE(staffClientList().size(), std::size_t(1));

    // The same device from another address is refused while its first entry stands.
    auto other = peerAt(4);
    const auto fromOther = other->postAndWait(
        QStringLiteral("register_staff_device"),
        json::dumpText(SyncStaffDeviceModel{QStringLiteral("s1"), QStringLiteral("Tablet A"), QString(), code}
                           .toJson()));
    QCOMPARE(fromOther.text(), QString());
    QCOMPARE(staffClientList().size(), std::size_t(1));

    // A new code replaces the old one at once.
    const QString next = newStaffPairingCode();
    if (next != code)
        QCOMPARE(send(QStringLiteral("s2"), code).text(), QString());
}

void TestLocalServer::wrongCodesMakeTheAddressWait()
{
    std::int64_t now = 1000;
    lanSettings().clockMs = [&now] { return now; };
    auto tablet = peerAt(5);
    const QString code = newStaffPairingCode();
    const auto send = [&](const QString &c) {
        return tablet->postAndWait(
            QStringLiteral("register_staff_device"),
            json::dumpText(
                SyncStaffDeviceModel{QStringLiteral("s9"), QStringLiteral("T"), QString(), c}.toJson()));
    };
    const QString wrong = code == QLatin1String("1000") ? QStringLiteral("1001") : QStringLiteral("1000");
    for (int i = 0; i < lanSettings().pairingAttempts; ++i)
        QCOMPARE(send(wrong).status, 200);
    // Locked: even the right code waits.
    QCOMPARE(send(code).status, 429);
    QVERIFY(staffClientList().empty());
    // Another address is not held up.
    auto other = peerAt(6);
    QCOMPARE(other
                 ->postAndWait(QStringLiteral("register_staff_device"),
                               json::dumpText(SyncStaffDeviceModel{QStringLiteral("s10"), QStringLiteral("T"),
                                                                   QString(), code}
                                                  .toJson()))
                 .status,
             200);
    now += lanSettings().pairingLockMs + 1;
    QCOMPARE(send(code).status, 200);
    QCOMPARE(staffClientList().size(), std::size_t(2));
    lanSettings().clockMs = nullptr;
}

void TestLocalServer::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const auto post = [](const QString &command, const QString &data) {
        Json j = Json::object();
        j["command"] = json::str(command);
        j["data"] = json::str(data);
        return json::dump(j);
    };
    QTest::newRow("unpaired staff device") << QByteArray("POST") << QByteArray("application/json")
                                           << post(QStringLiteral("staff.update_table"),
                                                   json::dumpText(tableRow(QStringLiteral("5"), 3).toJson()))
                                           << 403;
    QTest::newRow("unregistered remote terminal")
        << QByteArray("POST") << QByteArray("application/json")
        << post(QStringLiteral("PosLogHelper.insert"),
                logRowJson(QStringLiteral("1"), QStringLiteral("1001"), 1))
        << 403;
    QTest::newRow("body too large") << QByteArray("POST") << QByteArray("application/json")
                                    << post(QStringLiteral("register_customer_display_device"),
                                            QString(int(lanSettings().maxBodyBytes), QLatin1Char('x')))
                                    << 413;
    // Cut off while it arrives: refused, or the connection dropped before the answer was read.
    QTest::newRow("body far too large")
        << QByteArray("POST") << QByteArray("application/json")
        << post(QStringLiteral("register_customer_display_device"),
                QString(int(lanSettings().maxBodyBytes) * 2, QLatin1Char('x')))
        << -413;
    QTest::newRow("JSON array") << QByteArray("POST") << QByteArray("application/json") << QByteArray("[1,2]")
                                << 400;
    QTest::newRow("data not a string")
        << QByteArray("POST") << QByteArray("application/json")
        << QByteArray(R"({"command":"register_customer_display_device","data":{"deviceId":"d"}})") << 400;
    QTest::newRow("not JSON") << QByteArray("POST") << QByteArray("application/json") << QByteArray("{oops")
                              << 400;
    QTest::newRow("not UTF-8") << QByteArray("POST") << QByteArray("application/json")
                               << QByteArray("{\"command\":\"x\xff\",\"data\":\"\"}") << 400;
    QTest::newRow("record not an object")
        << QByteArray("POST") << QByteArray("application/json")
        << post(QStringLiteral("register_customer_display_device"), QStringLiteral("[]")) << 400;
    QTest::newRow("plain text") << QByteArray("POST") << QByteArray("text/plain")
                                << post(QStringLiteral("register_customer_display_device"),
                                        deviceJson(QStringLiteral("d"), QStringLiteral("x"), true))
                                << 415;
    QTest::newRow("bad base64") << QByteArray("GET") << QByteArray() << QByteArray("/?json=%%%not-base64")
                                << 400;
    QTest::newRow("GET argument not an object")
        << QByteArray("GET") << QByteArray() << QByteArray("/?json=") + QByteArray("\"x\"").toBase64() << 400;
    QTest::newRow("GET argument too large")
        << QByteArray("GET") << QByteArray()
        << QByteArray("/?json=") + QByteArray(int(lanSettings().maxGetArgumentBytes) + 4, 'A') << 400;
}

void TestLocalServer::refusedRequestsChangeNothing()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    addTable(QStringLiteral("5"), 1);
    QVERIFY(pairStaff(*peerAt(8))); // another device is paired; the sender is not
    const auto tablesBefore = boxOf<TableProcessObjectBoxStruct>()->getAll().value();
    int uploads = 0;
    lanHooks().systemInfoSendToServer = [&uploads] { ++uploads; };

    auto peer = peerAt(7);
    const auto reply = method == "GET" ? peer->getPathAndWait(body) : peer->postRawAndWait(contentType, body);
    if (status == -413) {
        QVERIFY(reply.status == 413 || reply.status == 0);
    } else {
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.body.isEmpty()); // a refusal says why
    }
    QCOMPARE(boxOf<TableProcessObjectBoxStruct>()->getAll().value(), tablesBefore);
    QCOMPARE(countOf<PosLogObjectBoxStruct>(), std::int64_t(0));
    QVERIFY(customerDisplayDeviceList().empty());
    QVERIFY(posRemoteDeviceList().empty());
    QCOMPARE(staffClientList().size(), std::size_t(1));
    QCOMPARE(uploads, 0); // a refused request never reaches the back office
}

void TestLocalServer::unknownCommandOrOtherCaseIsIgnored()
{
    auto peer = peerAt(2);
    for (const QString &command : {QStringLiteral("no_such_command"), QStringLiteral("Staff.close_table")}) {
        const auto reply = peer->postAndWait(command, QStringLiteral("{}"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray());
    }
}

void TestLocalServer::registrations()
{
    auto display = peerAt(10);
    QCOMPARE(display
                 ->postAndWait(QStringLiteral("register_customer_display_device"),
                               deviceJson(QStringLiteral("d1"), QStringLiteral("192.168.1.50"), false))
                 .status,
             200);
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));
    QCOMPARE(customerDisplayDeviceList()[0].ip, QStringLiteral("127.0.0.10"));
    QVERIFY(customerDisplayDeviceList()[0].processSuccess); // missing key reads as true

    // The same display again from another address keeps its first entry.
    auto moved = peerAt(11);
    moved->postAndWait(QStringLiteral("register_customer_display_device"),
                       deviceJson(QStringLiteral("d1"), QStringLiteral("x"), true));
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));
    QCOMPARE(customerDisplayDeviceList()[0].ip, QStringLiteral("127.0.0.10"));
    QVERIFY(!customerDisplayDeviceList()[0].connected);

    // A remote terminal again gets its new address and hold, keeps its document mode.
    auto remote = peerAt(12);
    remote->postAndWait(QStringLiteral("register_remote_device"),
                        deviceJson(QStringLiteral("r1"), QString(), true, QStringLiteral("3")));
    auto remoteMoved = peerAt(13);
    SyncDeviceModel again;
    again.deviceId = QStringLiteral("r1");
    again.connected = false;
    again.holdCodeActive = QStringLiteral("4");
    again.docModeActive = 2;
    remoteMoved->postAndWait(QStringLiteral("register_remote_device"), json::dumpText(again.toJson()));
    QCOMPARE(posRemoteDeviceList().size(), std::size_t(1));
    const SyncDeviceModel &r = posRemoteDeviceList()[0];
    QCOMPARE(r.ip, QStringLiteral("127.0.0.13"));
    QCOMPARE(r.holdCodeActive, std::optional<QString>(QStringLiteral("4")));
    QCOMPARE(r.docModeActive, std::optional<std::int64_t>(1));
    QVERIFY(r.connected);

    QCOMPARE(display->postAndWait(QStringLiteral("get_device_name"), QString()).text(),
             QStringLiteral(R"({"device":""})"));
    // A display sets the customer of the active order by phone.
    const auto customer =
        display->postAndWait(QStringLiteral("change_customer_by_phone"),
                             json::dumpText(SyncCustomerDisplayModel{
                                 QStringLiteral("C1"), QStringLiteral("0812345678"), QStringLiteral("A")}
                                                .toJson()));
    QCOMPARE(customer.text(), QStringLiteral(R"({"code":"0812345678","phone":"0812345678","name":""})"));
    QCOMPARE(posHoldProcessResult()[0].customerPhone, QStringLiteral("0812345678"));
}

void TestLocalServer::getCommands_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("reply");

    QTest::newRow("connect") << u"get_connect"_s << u""_s << u"connected"_s;
    QTest::newRow("unknown code") << u"no_such_code"_s << u""_s << u""_s;
    QTest::newRow("line by unknown guid")
        << u"staff.order_temp_get_data_from_order_guid"_s << u"nope"_s << u"{}"_s;
    QTest::newRow("product not found") << u"selectByBarcodeFirst"_s << uR"({"barcode":"999"})"_s << u"null"_s;
    QTest::newRow("category not found")
        << u"selectByCategoryGuidFindFirst"_s << uR"({"guid":"x"})"_s << u"null"_s;
    QTest::newRow("hold count of unknown hold")
        << u"PosLogHelper.holdCount"_s << uR"({"holdCode":"T-99"})"_s << u"0"_s;
    QTest::newRow("hold count") << u"PosLogHelper.holdCount"_s << uR"({"holdCode":"T-5"})"_s << u"2"_s;
    QTest::newRow("pay slip of unknown bill") << u"get_pay_slip"_s << u"POS-1"_s << u""_s;
    QTest::newRow("information") << u"pos_information"_s << u""_s
                                 << uR"({"shop_id":"lanserver","shop_name":""})"_s;
    QTest::newRow("order lines with their total")
        << u"staff.order_temp_get_data_from_orderid"_s << uR"({"orderId":"5","isOrder":false})"_s
        << u"orderQty=3"_s;
    QTest::newRow("replay of a hold")
        << u"get_process"_s << uR"({"holdCode":"T-5","docMode":1,"discountFormula":"10%"})"_s
        << u"total_amount=130"_s;
}

void TestLocalServer::getCommands()
{
    QFETCH(QString, code);
    QFETCH(QString, argument);
    QFETCH(QString, reply);

    addProducts();
    PosLogObjectBoxStruct a(1, 1, QStringLiteral("T-5"), Timestamp::now(),
                            {.price = 50, .qty = 1, .barcode = QStringLiteral("1001")});
    PosLogObjectBoxStruct b(1, 1, QStringLiteral("T-5"), Timestamp::now(),
                            {.price = 80, .qty = 1, .barcode = QStringLiteral("1002")});
    QVERIFY(posLogHelper().insert(a).ok());
    QVERIFY(posLogHelper().insert(b).ok());
    std::vector<OrderTempObjectBoxStruct> lines{
        {.orderId = QStringLiteral("5"), .orderGuid = QStringLiteral("g1"), .qty = 1},
        {.orderId = QStringLiteral("5"), .orderGuid = QStringLiteral("g2"), .qty = 2},
        {.orderId = QStringLiteral("5"), .orderGuid = QStringLiteral("g3"), .qty = 4, .isPaySuccess = true}};
    QVERIFY(putAll(lines).ok());

    const auto answer = peerAt(2)->getAndWait(code, argument);
    QCOMPARE(answer.status, 200);
    if (reply.contains(QLatin1Char('='))) {
        const QStringList keyValue = reply.split(QLatin1Char('='));
        auto j = json::parse(answer.body);
        QVERIFY(j.ok());
        QCOMPARE((*j)[keyValue[0].toStdString()].get<double>(), keyValue[1].toDouble());
    } else {
        QCOMPARE(answer.text(), reply);
    }
}

void TestLocalServer::getTableCreatesASplitTableOnce()
{
    addTable(QStringLiteral("7"), 1);
    auto peer = peerAt(2);
    const QString arg = QStringLiteral(R"({"mainNumber":"7","number":"7#1"})");
    const auto first = peer->getAndWait(QStringLiteral("get_table"), arg);
    const auto second = peer->getAndWait(QStringLiteral("get_table"), arg);
    auto t1 = readRecord<TableProcessObjectBoxStruct>(first.text());
    auto t2 = readRecord<TableProcessObjectBoxStruct>(second.text());
    QVERIFY(t1.ok() && t2.ok());
    QCOMPARE(t1->number_main, QStringLiteral("7"));
    QCOMPARE(t1->qr_code.size(), 32);
    QCOMPARE(t1->id, t2->id);
    QCOMPARE(countOf<TableProcessObjectBoxStruct>(), std::int64_t(2));

    const auto all = peer->getAndWait(QStringLiteral("get_all_table"), QString());
    auto list = json::parse(all.body);
    QVERIFY(list.ok());
    QCOMPARE(list->size(), std::size_t(2));
    QCOMPARE((*list)[0]["table_child_count"].get<int>(), 1);
}

void TestLocalServer::customerDisplayGetsProcessAndInfo()
{
    auto display = peerAt(20);
    auto port = display->listenForPushes(0);
    QVERIFY(port.ok());
    lanSettings().displayPort = *port;
    display->postAndWait(QStringLiteral("register_customer_display_device"),
                         deviceJson(QStringLiteral("d1"), QString(), false));

    // Not yet connected: the heartbeat goes, order pushes do not.
    addProducts();
    PosLogObjectBoxStruct row(1, 1, QStringLiteral("0"), Timestamp::now(),
                              {.qty = 2, .barcode = QStringLiteral("1001")});
    QVERIFY(posLogHelper().insert(row).ok());
    QVERIFY(posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("0")}).ok());
    systemProcess();
    QTRY_COMPARE(display->pushesOf(QStringLiteral("info")).size(), 1);
    QVERIFY(display->pushesOf(QStringLiteral("process")).isEmpty());
    QTRY_VERIFY(customerDisplayDeviceList()[0].connected); // the answer said connected

    // Every change now reaches it, in order.
    for (int qty = 3; qty <= 5; ++qty) {
        PosLogObjectBoxStruct more(4, 1, QStringLiteral("0"), Timestamp::now(),
                                   {.guid_ref = row.guid_auto_fixed, .qty = double(qty)});
        QVERIFY(posLogHelper().insert(more).ok());
        QVERIFY(posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("0")}).ok());
    }
    QTRY_COMPARE(display->pushesOf(QStringLiteral("process")).size(), 3);
    const auto pushes = display->pushesOf(QStringLiteral("process"));
    for (int i = 0; i < 3; ++i) {
        auto hold = json::parse(pushes[i].data);
        QVERIFY(hold.ok());
        QCOMPARE((*hold)["posProcess"]["total_piece"].get<double>(), double(3 + i));
    }

    // An answer with connected false stops order pushes.
    display->setInfoConnected(false);
    systemProcess();
    QTRY_VERIFY(!customerDisplayDeviceList()[0].connected);
    sendProcessToCustomerDisplay();
    sendPayScreenCommandToCustomerDisplay(); // goes to every display
    QTRY_COMPARE(display->pushesOf(QStringLiteral("pay_screen")).size(), 1);
    QCOMPARE(display->pushesOf(QStringLiteral("process")).size(), 3);
}

void TestLocalServer::remoteTerminalRowIsRecomputedAndPushedBack()
{
    addProducts();
    auto remote = peerAt(30);
    auto port = remote->listenForPushes(0);
    QVERIFY(port.ok());
    lanSettings().remoteTerminalPort = *port;
    remote->postAndWait(QStringLiteral("register_remote_device"),
                        deviceJson(QStringLiteral("r1"), QString(), true, QStringLiteral("7")));

    const auto reply = remote->postAndWait(QStringLiteral("PosLogHelper.insert"),
                                           logRowJson(QStringLiteral("7"), QStringLiteral("1002"), 2));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.text().toLongLong() > 0);
    QTRY_COMPARE(remote->pushesOf(QStringLiteral("process_result")).size(), 1);
    auto hold = json::parse(remote->pushesOf(QStringLiteral("process_result"))[0].data);
    QVERIFY(hold.ok());
    QCOMPARE(json::qstr((*hold)["code"].get<std::string>()), QStringLiteral("7"));
    QCOMPARE((*hold)["posProcess"]["total_amount"].get<double>(), 160.0);
    QVERIFY(posRemoteDeviceList()[0].processSuccess);

    // The remote terminal clears its order.
    remote->postAndWait(QStringLiteral("PosLogHelper.deleteByHoldCode"), QStringLiteral("7"));
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("7")).value(), std::int64_t(0));
    QCOMPARE(posHoldProcessResult()[7].posProcess.details.size(), std::size_t(0));

    // process_result from the remote terminal replaces the slot; an unknown hold changes nothing.
    PosHoldProcessModel sent(QStringLiteral("17"));
    sent.customerName = QStringLiteral("คุณบี");
    QCOMPARE(remote->postAndWait(QStringLiteral("process_result"), json::dumpText(sent.toJson())).status,
             200);
    QCOMPARE(posHoldProcessResult()[17].customerName, QStringLiteral("คุณบี"));
    const std::size_t before = posHoldProcessResult().size();
    QVERIFY(remote
                ->postAndWait(QStringLiteral("process_result"),
                              json::dumpText(PosHoldProcessModel(QStringLiteral("T-99")).toJson()))
                .status != 200);
    QCOMPARE(posHoldProcessResult().size(), before);
}

// The heartbeat to a display describes this terminal as the discovery answer does, but with no
// address and not as the cashier terminal.
void TestLocalServer::heartbeatDescribesTheTerminal()
{
    auto display = peerAt(21);
    const Result<quint16> port = display->listenForPushes(0);
    QVERIFY(port.ok());
    lanSettings().displayPort = *port;
    customerDisplayDeviceList().push_back(
        SyncDeviceModel{.deviceId = QStringLiteral("d1"), .ip = QStringLiteral("127.0.0.21")});

    systemProcess();
    QTRY_COMPARE(display->pushesOf(QStringLiteral("info")).size(), 1);
    auto self = readRecord<SyncDeviceModel>(display->pushesOf(QStringLiteral("info")).at(0).data);
    QVERIFY(self.ok());
    QCOMPARE(self->deviceId, QStringLiteral("terminal-1"));
    QCOMPARE(self->ip, QString());
    QVERIFY(self->connected);
    QCOMPARE(self->isCashierTerminal, std::optional<bool>(false));
    QCOMPARE(self->isClient, std::optional<bool>(false));
    QVERIFY(self->processSuccess);
}

void TestLocalServer::silentDisplayDoesNotHoldUpOthers()
{
    // A display that accepts the connection but never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.40")), 0));
    auto live = peerAt(41);
    QVERIFY(live->listenForPushes(silent.serverPort()).ok());
    lanSettings().displayPort = silent.serverPort();
    lanSettings().pushTimeoutMs = 300;
    customerDisplayDeviceList().push_back(SyncDeviceModel{
        .deviceId = QStringLiteral("silent"), .ip = QStringLiteral("127.0.0.40"), .connected = true});
    customerDisplayDeviceList().push_back(SyncDeviceModel{
        .deviceId = QStringLiteral("live"), .ip = QStringLiteral("127.0.0.41"), .connected = true});

    for (int i = 0; i < 3; ++i)
        sendProcessToCustomerDisplay();
    // The live display gets all three while the silent one still holds its first push.
    QTRY_COMPARE(live->pushesOf(QStringLiteral("process")).size(), 3);
    const QString silentHost = QStringLiteral("127.0.0.40");
    QCOMPARE(pushClient().waitingFor(silentHost, silent.serverPort()), 3);
    // Heartbeats to the silent one are not piled up behind its waiting pushes.
    systemProcess();
    systemProcess();
    QCOMPARE(pushClient().waitingFor(silentHost, silent.serverPort()), 4);
    // Each of its pushes is dropped at the time-out, and nothing is left waiting.
    QTRY_COMPARE_WITH_TIMEOUT(pushClient().waiting(), 0, 10000);
    lanSettings().pushTimeoutMs = 3000;
}

void TestLocalServer::peerProgramTalksToTheTerminal()
{
    QProcess peer;
    QSignalSpy finished(&peer, &QProcess::finished);
    const QString terminal = QStringLiteral("127.0.0.1:%1").arg(localServer()->port());
    peer.start(QStringLiteral(ZELU_TOOLS_DIR "/peer/zelu-peer-standin"),
               {QStringLiteral("--terminal"), terminal, QStringLiteral("--address"),
                QStringLiteral("127.0.0.70"), QStringLiteral("--get"), QStringLiteral("get_connect"),
                QStringLiteral("{}")});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(peer.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(peer.readAllStandardOutput()).trimmed(), QStringLiteral("200 connected"));
}

QTEST_GUILESS_MAIN(TestLocalServer)
#include "tst_localserver.moc"
