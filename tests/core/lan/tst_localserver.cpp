// The local server as devices see it: discovery, pairing, registrations, refusals, the GET
// commands and the pushes that follow a recompute.

#include "lanfixture.h"

#include "lan/getcommands.h"
#include "lan/pushes.h"
#include "model/posconfigmodel.h"
#include "model/profilesettingmodel.h"
#include "order/moneyround.h"
#include "order/poscompileprocess.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/helpers/posloghelper.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QRegularExpression>
#include <QTest>
#include <type_traits>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{
// A row a remote terminal sends for its order, and whether the terminal must refuse it. A +1 row
// names the line of the add row before it, or of the add row numbered `of` (from 0).
struct RemoteRow {
    int command = 1;
    double qty = 0.0;
    double price = 0.0;
    bool refused = false;
    int of = -1;
};
} // namespace
Q_DECLARE_METATYPE(QList<RemoteRow>)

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

// What a command could change: the stored rows, the device lists and the open orders.
struct Snapshot {
    QByteArray rows;
    std::size_t staff = 0;
    std::size_t remotes = 0;
    std::size_t displays = 0;
    QByteArray holds;

    static Snapshot take()
    {
        Snapshot s;
        const auto dumpAll = [&s](auto tag) {
            using T = typename decltype(tag)::type;
            Json list = Json::array();
            for (const T &row : boxOf<T>()->getAll().value())
                list.push_back(row.toJson());
            s.rows += json::dump(list) + '\n';
        };
        dumpAll(std::type_identity<TableProcessObjectBoxStruct>());
        dumpAll(std::type_identity<OrderTempObjectBoxStruct>());
        dumpAll(std::type_identity<PosLogObjectBoxStruct>());
        dumpAll(std::type_identity<ProductBarcodeStatusObjectBoxStruct>());
        dumpAll(std::type_identity<BillObjectBoxStruct>());
        s.staff = staffClientList().size();
        s.remotes = posRemoteDeviceList().size();
        s.displays = customerDisplayDeviceList().size();
        for (const PosHoldProcessModel &hold : posHoldProcessResult())
            s.holds += json::dump(hold.toJson());
        return s;
    }
    bool operator==(const Snapshot &) const = default;
};

// A table with an open order (table 5: lines in the store, its command log and its computed
// order), and one device of each kind registered at 127.0.0.8 (staff), .9 (remote terminal,
// showing table 5) and .10 (customer display); the pairing page is closed.
void fillRestaurant()
{
    addProducts();
    addTable(QStringLiteral("5"), 1);
    std::vector<OrderTempObjectBoxStruct> lines{{.orderId = QStringLiteral("5"),
                                                 .orderGuid = QStringLiteral("a"),
                                                 .barcode = QStringLiteral("1001"),
                                                 .qty = 1,
                                                 .isOrder = false},
                                                {.orderId = QStringLiteral("5"),
                                                 .orderGuid = QStringLiteral("b"),
                                                 .barcode = QStringLiteral("1002"),
                                                 .qty = 2,
                                                 .isOrder = true}};
    QVERIFY(putAll(lines).ok());
    PosLogObjectBoxStruct row(1, 1, QStringLiteral("T-5"), Timestamp::now(),
                              {.price = 50, .qty = 1, .barcode = QStringLiteral("1001")});
    QVERIFY(posLogHelper().insert(row).ok());
    QVERIFY(posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("T-5")}).ok());
    staffClientList().emplace_back(QStringLiteral("staff-8"), QStringLiteral("Tablet"),
                                   QStringLiteral("127.0.0.8"));
    posRemoteDeviceList().push_back(SyncDeviceModel{.deviceId = QStringLiteral("pos-9"),
                                                    .ip = QStringLiteral("127.0.0.9"),
                                                    .holdCodeActive = QStringLiteral("T-5"),
                                                    .docModeActive = 1});
    customerDisplayDeviceList().push_back(
        SyncDeviceModel{.deviceId = QStringLiteral("display-10"), .ip = QStringLiteral("127.0.0.10")});
    closeStaffPairing();
}

// A bare connection from 127.0.0.<host> to the server, connected.
std::unique_ptr<QTcpSocket> rawConnection(int host)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)));
    socket->connectToHost(QHostAddress::LocalHost, localServer()->port());
    socket->waitForConnected(5000);
    return socket;
}

// The server's limits as a test sets them, put back afterwards.
struct LimitsGuard {
    LanSettings saved = lanSettings();
    ~LimitsGuard()
    {
        lanSettings().headerDeadlineMs = saved.headerDeadlineMs;
        lanSettings().requestDeadlineMs = saved.requestDeadlineMs;
        lanSettings().idleTimeoutMs = saved.idleTimeoutMs;
        lanSettings().maxConnections = saved.maxConnections;
        lanSettings().maxConnectionsPerAddress = saved.maxConnectionsPerAddress;
        lanSettings().connectionsKeptForDevices = saved.connectionsKeptForDevices;
        lanSettings().connectionsForRegistration = saved.connectionsForRegistration;
        lanSettings().trialGraceMs = saved.trialGraceMs;
        lanSettings().clockMs = nullptr;
    }
};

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
    void pairingCodeLifetime_data();
    void pairingCodeLifetime();
    void wrongCodesNeverRefuseTheRightCode_data();
    void wrongCodesNeverRefuseTheRightCode();
    void unpairedStaffDeviceGetsTheEmptyReply_data();
    void unpairedStaffDeviceGetsTheEmptyReply();
    void guessingPairsNothing_data();
    void guessingPairsNothing();
    void strangerRegistrationWaitsForTheCashier_data();
    void strangerRegistrationWaitsForTheCashier();
    void takenDeviceIdIsNotMoved_data();
    void takenDeviceIdIsNotMoved();
    void kitchenDisplayNeedsNoPairing();
    void neverPairedDeviceChangesAndReadsNothing_data();
    void neverPairedDeviceChangesAndReadsNothing();
    void eachKindSendsOnlyItsOwnCommands_data();
    void eachKindSendsOnlyItsOwnCommands();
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
    void remoteTerminalRowPastBoundsIsRefused_data();
    void remoteTerminalRowPastBoundsIsRefused();
    void remoteTerminalRemarkIsCut_data();
    void remoteTerminalRemarkIsCut();
    void remoteTerminalOrderKeepsTheBounds_data();
    void remoteTerminalOrderKeepsTheBounds();
    void processResultPastTheBoundsIsRefused_data();
    void processResultPastTheBoundsIsRefused();
    void silentDisplayDoesNotHoldUpOthers();
    void slowRequestsAreCutOff_data();
    void slowRequestsAreCutOff();
    void idleKeptAliveConnectionIsClosed();
    void connectionsAreCapped();
    void connectionsOnTrial_data();
    void connectionsOnTrial();
    void trialPlacesAreShared();
    void devicesAreAnsweredWhileStrangersHoldConnections();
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
    // Closing the page ends the code.
    closeStaffPairing();
    QCOMPARE(send(QStringLiteral("s2"), next).text(), QString());
    QCOMPARE(staffClientList().size(), std::size_t(1));
}

void TestLocalServer::pairingCodeLifetime_data()
{
    QTest::addColumn<std::int64_t>("openForMs");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("paired");
    QTest::newRow("page just opened") << std::int64_t(0) << false << true;
    QTest::newRow("open nearly ten minutes") << std::int64_t(10 * 60 * 1000 - 1) << false << true;
    QTest::newRow("open ten minutes") << std::int64_t(10 * 60 * 1000) << false << false;
    QTest::newRow("page closed") << std::int64_t(1000) << true << false;
}

void TestLocalServer::pairingCodeLifetime()
{
    QFETCH(std::int64_t, openForMs);
    QFETCH(bool, closed);
    QFETCH(bool, paired);
    std::int64_t now = 5000;
    lanSettings().clockMs = [&now] { return now; };
    const QString code = newStaffPairingCode();
    now += openForMs;
    if (closed)
        closeStaffPairing();
    auto tablet = peerAt(3);
    auto display = peerAt(4);
    tablet->postAndWait(
        QStringLiteral("register_staff_device"),
        json::dumpText(
            SyncStaffDeviceModel{QStringLiteral("s1"), QStringLiteral("Tablet"), QString(), code}.toJson()));
    const auto registered =
        display->postAndWait(QStringLiteral("register_customer_display_device"),
                             withCode(deviceJson(QStringLiteral("d1"), QString(), true), code));
    lanSettings().clockMs = nullptr;
    QCOMPARE(staffClientList().size(), std::size_t(paired ? 1 : 0));
    // Displays and remote terminals register in the same window.
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(paired ? 1 : 0));
    QCOMPARE(registered.status, paired ? 200 : 403);
}

namespace
{

QString staffJson(const QString &guid, const QString &code)
{
    return json::dumpText(SyncStaffDeviceModel{guid, QStringLiteral("Tablet"), QString(), code}.toJson());
}

// A code that is not `code`, the n-th of the sequence a guesser walks through.
QString wrongCode(const QString &code, int n)
{
    const int guess = 1000 + n % 9000;
    return QString::number(guess == code.toInt() ? 1000 + (n + 1) % 9000 : guess);
}

} // namespace

void TestLocalServer::wrongCodesNeverRefuseTheRightCode_data()
{
    QTest::addColumn<int>("wrongCodes");
    QTest::addColumn<bool>("spent");
    QTest::newRow("no wrong code") << 0 << false;
    QTest::newRow("a few wrong codes") << 3 << false;
    QTest::newRow("short of the code's share") << lanSettings().pairingWrongCodes - 2 << false;
    // Past it the code is spent: the page's code pairs nothing until the page is opened again.
    QTest::newRow("ten wrong codes") << 10 << true;
    QTest::newRow("hundreds of wrong codes") << 300 << true;
}

// A stranger at 127.0.0.77 sends wrong codes; the shop's tablet then sends the code shown on the
// page. Within the code's share of guesses it pairs at once; past it the spent code pairs nothing
// and the tablet waits for the cashier, and it pairs with the code of the page opened again. It is never told
// to wait a minute.
void TestLocalServer::wrongCodesNeverRefuseTheRightCode()
{
    QFETCH(int, wrongCodes);
    QFETCH(bool, spent);
    auto paired = peerAt(5);
    QVERIFY(pairStaff(*paired, QStringLiteral("s5")));
    QString code = newStaffPairingCode();
    auto stranger = peerAt(77);
    for (int i = 0; i < wrongCodes; ++i) {
        const auto reply = stranger->postAndWait(QStringLiteral("register_staff_device"),
                                                 staffJson(u"x"_s, wrongCode(code, i)));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QString());
    }
    // A wrong code from a paired address never unpairs it.
    paired->postAndWait(QStringLiteral("register_staff_device"), staffJson(u"s5"_s, wrongCode(code, 1)));
    QCOMPARE(staffClientList().size(), std::size_t(1));

    auto tablet = peerAt(6);
    const auto reply = tablet->postAndWait(QStringLiteral("register_staff_device"), staffJson(u"s6"_s, code));
    QCOMPARE(reply.status, 200);
    QCOMPARE(pairingGuard().codeSpent(), spent);
    const auto pairedAt = [](const QString &host) {
        return std::count_if(staffClientList().cbegin(), staffClientList().cend(),
                             [&](const auto &c) { return c.client_ip == host; });
    };
    if (spent) {
        QCOMPARE(pairedAt(u"127.0.0.6"_s), 0);
        // It waits, unmarked, for the cashier; the stranger's row is its own.
        QVERIFY(std::any_of(pendingDevices().cbegin(), pendingDevices().cend(), [](const PendingDevice &p) {
            return p.peer == u"127.0.0.6"_s && p.id == u"s6"_s && !p.withCode;
        }));
        code = newStaffPairingCode(); // the cashier opens the page again
        QCOMPARE(
            tablet->postAndWait(QStringLiteral("register_staff_device"), staffJson(u"s6"_s, code)).status,
            200);
    }
    QCOMPARE(pairedAt(u"127.0.0.6"_s), 1);
    QCOMPARE(pairedAt(u"127.0.0.77"_s), 0);
    QCOMPARE(tablet->getAndWait(QStringLiteral("get_connect"), QString()).text(),
             QStringLiteral("connected"));
}

void TestLocalServer::unpairedStaffDeviceGetsTheEmptyReply_data()
{
    QTest::addColumn<QString>("before"); // what happened before the tablet at 127.0.0.6 asks
    QTest::addColumn<QString>("sent");   // the code it sends: the page's, a wrong one or none
    QTest::addColumn<bool>("paired");
    QTest::addColumn<bool>("listed"); // waits on the page for the cashier's tap
    QTest::newRow("the page's code") << u"open"_s << u"page"_s << true << false;
    QTest::newRow("a wrong code") << u"open"_s << u"wrong"_s << false << false;
    QTest::newRow("a stranger while the page is closed") << u"closed"_s << u"page"_s << false << false;
    QTest::newRow("the same id paired at another address")
        << u"paired elsewhere"_s << u"page"_s << false << false;
    // A stranger's guesses spent the code: whatever is sent, the tablet waits for the cashier.
    QTest::newRow("the page's code once spent") << u"spent"_s << u"page"_s << false << true;
    QTest::newRow("a wrong code once spent") << u"spent"_s << u"wrong"_s << false << true;
    QTest::newRow("no code once spent") << u"spent"_s << u"none"_s << false << true;
    QTest::newRow("waiting for the cashier's tap, asks again") << u"waiting"_s << u"page"_s << false << true;
    QTest::newRow("paired here, asks again once spent") << u"paired here"_s << u"wrong"_s << true << false;
    QTest::newRow("the waiting list full of devices that sent the code")
        << u"full list"_s << u"page"_s << false << false;
}

// A staff device takes any text in the reply for the name of the shop it is paired to. Only a
// device that is paired reads the shop's name; every other request is answered as a wrong code is,
// empty, and one that waits for the cashier is listed on the page, and pairs with the cashier's tap.
void TestLocalServer::unpairedStaffDeviceGetsTheEmptyReply()
{
    QFETCH(QString, before);
    QFETCH(QString, sent);
    QFETCH(bool, paired);
    QFETCH(bool, listed);
    ProfileSettingModel profile;
    profile.company.names = {{u"th"_s, u"ร้านป้าน้อย"_s}, {u"en"_s, u"Auntie Noi's"_s}};
    profileSetting() = profile;
    const auto restore = qScopeGuard([] { profileSetting().reset(); });
    const QString shop = getNameFromLanguage(profile.company.names, appState().userLanguage);
    QVERIFY(!shop.isEmpty());
    const int savedLimit = lanSettings().pendingDevicesLimit;
    const auto restoreLimit = qScopeGuard([savedLimit] { lanSettings().pendingDevicesLimit = savedLimit; });

    const QString code = newStaffPairingCode();
    auto stranger = peerAt(77);
    const auto spend = [&] {
        for (int i = 0; !pairingGuard().codeSpent() && i < 100; ++i)
            QCOMPARE(stranger->postAndWait(u"register_staff_device"_s, staffJson(u"x"_s, wrongCode(code, i)))
                         .text(),
                     QString());
        QVERIFY(pairingGuard().codeSpent());
    };
    auto tablet = peerAt(6);
    const auto ask = [&](const QString &what) {
        const QString securityCode = what == u"page"_s    ? code
                                     : what == u"wrong"_s ? wrongCode(code, 5)
                                                          : QString();
        return tablet->postAndWait(u"register_staff_device"_s, staffJson(u"s6"_s, securityCode));
    };
    if (before == u"closed"_s) {
        closeStaffPairing();
    } else if (before == u"paired elsewhere"_s) {
        staffClientList().emplace_back(u"s6"_s, u"Tablet"_s, u"127.0.0.66"_s);
    } else if (before == u"spent"_s) {
        spend();
    } else if (before == u"waiting"_s) {
        spend();
        QCOMPARE(ask(u"none"_s).text(), QString());
    } else if (before == u"paired here"_s) {
        staffClientList().emplace_back(u"s6"_s, u"Tablet"_s, u"127.0.0.6"_s);
        spend();
    } else if (before == u"full list"_s) {
        // The shop's remote terminal moving here with the page's code fills a list of one.
        lanSettings().pendingDevicesLimit = 1;
        posRemoteDeviceList().push_back(SyncDeviceModel{.deviceId = u"pos-9"_s, .ip = u"127.0.0.9"_s});
        QCOMPARE(peerAt(40)
                     ->postAndWait(u"register_remote_device"_s,
                                   withCode(deviceJson(u"pos-9"_s, QString(), true), code))
                     .status,
                 202);
        QCOMPARE(pendingDevices().size(), std::size_t(1));
        spend();
    }

    const auto reply = ask(sent);
    QCOMPARE(reply.text(), paired ? shop : QString());
    QCOMPARE(reply.status, 200);
    const auto isPaired = [] {
        return std::any_of(staffClientList().cbegin(), staffClientList().cend(),
                           [](const StaffClientObjectBoxStruct &c) { return c.client_ip == u"127.0.0.6"_s; });
    };
    QCOMPARE(isPaired(), paired);
    const auto waiting = [] {
        return std::count_if(pendingDevices().cbegin(), pendingDevices().cend(),
                             [](const PendingDevice &p) { return p.peer == u"127.0.0.6"_s; });
    };
    QCOMPARE(waiting(), listed ? 1 : 0);
    QVERIFY(std::none_of(staffClientList().cbegin(), staffClientList().cend(),
                         [](const StaffClientObjectBoxStruct &c) { return c.client_ip == u"127.0.0.77"_s; }));
    if (!listed)
        return;
    // The cashier taps it: it is paired, and now reads the shop's name.
    const auto at = std::find_if(pendingDevices().cbegin(), pendingDevices().cend(),
                                 [](const PendingDevice &p) { return p.peer == u"127.0.0.6"_s; });
    QVERIFY(approvePendingDevice(std::size_t(at - pendingDevices().cbegin())));
    QVERIFY(isPaired());
    QCOMPARE(ask(sent).text(), shop);
}

void TestLocalServer::guessingPairsNothing_data()
{
    QTest::addColumn<int>("guesses");
    QTest::addColumn<std::int64_t>("paceMs");
    QTest::addColumn<int>("rightCodeAt");
    // Guesses from 500 addresses, as fast as they go or spread over the page's ten minutes; the
    // guesser is lucky and sends the right code early, or late.
    QTest::newRow("fast, right code early") << 2000 << std::int64_t(0) << 20;
    QTest::newRow("paced, right code late") << 2000 << std::int64_t(299) << 1900;
    // Slow enough for any limit per minute: nine a minute for the code's ten minutes.
    QTest::newRow("nine a minute") << 90 << std::int64_t(60000 / 9) << 80;
}

// Every kind of request that carries a code is a guess: staff pairing and the registrations of
// remote terminals and displays. However many and however paced, none pairs or registers.
void TestLocalServer::guessingPairsNothing()
{
    QFETCH(int, guesses);
    QFETCH(std::int64_t, paceMs);
    QFETCH(int, rightCodeAt);
    LimitsGuard limits;
    std::int64_t now = 1000;
    lanSettings().clockMs = [&now] { return now; };
    const QString code = newStaffPairingCode();
    std::vector<std::unique_ptr<standin::PeerStandIn>> guessers;
    for (int i = 0; i < 500; ++i) {
        auto peer = std::make_unique<standin::PeerStandIn>(
            QHostAddress(QStringLiteral("127.0.%1.%2").arg(10 + i / 200).arg(1 + i % 200)));
        peer->setTerminal(QHostAddress::LocalHost, localServer()->port());
        guessers.push_back(std::move(peer));
    }
    int answered = 0;
    for (int n = 0; n < guesses; ++n) {
        const QString guess = n == rightCodeAt ? code : wrongCode(code, n);
        standin::PeerStandIn &peer = *guessers[std::size_t(n % 500)];
        standin::PeerReply reply;
        switch (n % 3) {
        case 0:
            reply = peer.postAndWait(QStringLiteral("register_staff_device"),
                                     staffJson(QStringLiteral("g%1").arg(n), guess));
            break;
        case 1:
            reply =
                peer.postAndWait(QStringLiteral("register_remote_device"),
                                 withCode(deviceJson(QStringLiteral("r%1").arg(n), QString(), true), guess));
            break;
        default:
            reply =
                peer.postAndWait(QStringLiteral("register_customer_display_device"),
                                 withCode(deviceJson(QStringLiteral("d%1").arg(n), QString(), true), guess));
            break;
        }
        answered += reply.status != 0;
        now += paceMs;
    }
    QVERIFY(staffPairingOpen()); // all of it within one opening of the page
    QCOMPARE(answered, guesses);
    QVERIFY(staffClientList().empty());
    QVERIFY(posRemoteDeviceList().empty());
    QVERIFY(customerDisplayDeviceList().empty());
    QCOMPARE(pairingGuard().wrongCodes(), lanSettings().pairingWrongCodes);
    // What waits for the cashier stays bounded.
    QVERIFY(int(pendingDevices().size()) <= lanSettings().pendingDevicesLimit);
}

void TestLocalServer::strangerRegistrationWaitsForTheCashier_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("withPageCode");
    QTest::addColumn<bool>("waitedFirst"); // asked without the code before, and is listed
    const QString remote = u"register_remote_device"_s;
    const QString display = u"register_customer_display_device"_s;
    PosHoldProcessModel replaced(posHoldProcessResult().front().code);
    replaced.customerPhone = u"0899999999"_s;
    const QString processResult = json::dumpText(replaced.toJson());
    const QString phone = uR"({"code":"","phone":"0800000000","name":""})"_s;
    QTest::newRow("remote terminal replaces an open order")
        << remote << u"process_result"_s << processResult << false << false;
    QTest::newRow("remote terminal deletes table 5's log")
        << remote << u"PosLogHelper.deleteByHoldCode"_s << u"T-5"_s << false << false;
    QTest::newRow("display changes the customer")
        << display << u"change_customer_by_phone"_s << phone << false << false;
    QTest::newRow("remote terminal with the page's code")
        << remote << u"PosLogHelper.deleteByHoldCode"_s << u"T-5"_s << true << false;
    QTest::newRow("display with the page's code")
        << display << u"change_customer_by_phone"_s << phone << true << false;
    // Told the code after it first asked without it: its waiting row goes once it is in.
    QTest::newRow("remote terminal waiting, then with the page's code")
        << remote << u"PosLogHelper.deleteByHoldCode"_s << u"T-5"_s << true << true;
    QTest::newRow("display waiting, then with the page's code")
        << display << u"change_customer_by_phone"_s << phone << true << true;
}

// While the pairing page is open, a never-paired address registers and then sends the commands
// of its kind: nothing changes until the cashier approves it on the page, unless it carried the
// page's code.
void TestLocalServer::strangerRegistrationWaitsForTheCashier()
{
    QFETCH(QString, registration);
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(bool, withPageCode);
    QFETCH(bool, waitedFirst);
    fillRestaurant();
    appState().activeHoldCode = u"T-5"_s;
    const QString code = newStaffPairingCode();
    const Snapshot before = Snapshot::take();
    auto stranger = peerAt(77);
    QString device = deviceJson(u"intruder"_s, u"127.0.0.7"_s, true, u"T-5"_s);
    if (waitedFirst) {
        QCOMPARE(stranger->postAndWait(registration, device).status, 202);
        QCOMPARE(pendingDevices().size(), std::size_t(1));
    }
    if (withPageCode)
        device = withCode(device, code);
    const auto registered = stranger->postAndWait(registration, device);
    if (withPageCode) {
        QCOMPARE(registered.status, 200);
        QVERIFY(pendingDevices().empty());
    } else {
        QCOMPARE(registered.status, 202);
        QVERIFY(Snapshot::take() == before);
        QCOMPARE(stranger->postAndWait(command, data).status, 403);
        QVERIFY(Snapshot::take() == before);
        // The page lists it with the address it came from and its kind.
        QCOMPARE(pendingDevices().size(), std::size_t(1));
        QCOMPARE(pendingDevices()[0].peer, u"127.0.0.77"_s);
        QCOMPARE(pendingDevices()[0].kind, registration == u"register_remote_device"_s
                                               ? DeviceKind::remoteTerminal
                                               : DeviceKind::customerDisplay);
        // Refused, it stays out; approved, it is in.
        refusePendingDevice(0);
        QCOMPARE(stranger->postAndWait(command, data).status, 403);
        QCOMPARE(stranger->postAndWait(registration, device).status, 202);
        approvePendingDevice(0);
    }
    QCOMPARE(stranger->postAndWait(command, data).status, 200);
    QVERIFY(!(Snapshot::take() == before));
}

void TestLocalServer::takenDeviceIdIsNotMoved_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("withPageCode");
    const QString phone = uR"({"code":"","phone":"0811111111","name":""})"_s;
    for (bool code : {false, true}) {
        const char *how = code ? " with the page's code" : "";
        QTest::newRow(qPrintable(u"remote terminal"_s + QLatin1String(how)))
            << u"register_remote_device"_s << u"pos-9"_s << 9 << u"PosLogHelper.deleteByHoldCode"_s
            << u"T-5"_s << code;
        QTest::newRow(qPrintable(u"customer display"_s + QLatin1String(how)))
            << u"register_customer_display_device"_s << u"display-10"_s << 10 << u"change_customer_by_phone"_s
            << phone << code;
    }
}

// Another address registers the deviceId of a known remote terminal or display while the page is
// open: the device stays where it is, served, until the cashier approves the move, which only a
// request with the page's code can have.
void TestLocalServer::takenDeviceIdIsNotMoved()
{
    QFETCH(QString, registration);
    QFETCH(QString, deviceId);
    QFETCH(int, owner);
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(bool, withPageCode);
    fillRestaurant();
    appState().activeHoldCode = u"T-5"_s;
    const QString code = newStaffPairingCode();
    auto stranger = peerAt(77);
    QString device = deviceJson(deviceId, QString(), true, u"T-5"_s);
    if (withPageCode)
        device = withCode(device, code);
    QCOMPARE(stranger->postAndWait(registration, device).status, 202);
    const auto &list = owner == 9 ? posRemoteDeviceList() : customerDisplayDeviceList();
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].ip, QStringLiteral("127.0.0.%1").arg(owner));
    QCOMPARE(stranger->postAndWait(command, data).status, 403);
    QCOMPARE(peerAt(owner)->postAndWait(command, data).status, 200);
    // The cashier approves the move. With the page's code the device is now at its new address
    // only; without it nothing moves: a listed device is never taken over by one that did not send
    // the code.
    QCOMPARE(approvePendingDevice(0), withPageCode);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].ip, QStringLiteral("127.0.0.%1").arg(withPageCode ? 77 : owner));
    QCOMPARE(stranger->postAndWait(command, data).status, withPageCode ? 200 : 403);
    QCOMPARE(peerAt(owner)->postAndWait(command, data).status, withPageCode ? 403 : 200);
}

// The kitchen display speaks only its two commands and never registers: it reads its lines and
// marks them done from any address of the shop's network; every other command stays closed to it.
void TestLocalServer::kitchenDisplayNeedsNoPairing()
{
    fillRestaurant();
    OrderTempObjectBoxStruct line{
        .orderId = u"5"_s, .orderGuid = u"k1"_s, .barcode = u"1001"_s, .qty = 1, .isOrder = false};
    line.kdsId = u"K1"_s;
    line.isOrderSendKdsSuccess = true;
    line.orderDateTime = Timestamp::now();
    QVERIFY(putOne(line).ok());
    auto kitchen = peerAt(60);

    const auto lines = kitchen->getAndWait(QStringLiteral("kds.order_temp_get_data_from_kitchen"),
                                           uR"({"kitchenId":"K1"})"_s);
    QCOMPARE(lines.status, 200);
    Result<Json> listed = json::parse(lines.text());
    QVERIFY(listed.ok() && listed->is_array());
    QCOMPARE(listed->size(), std::size_t(1));
    QCOMPARE(json::requireText((*listed)[0], "orderGuid"), u"k1"_s);

    const auto done = [] {
        return findFirst<OrderTempObjectBoxStruct>(OT::orderGuid.equals(u"k1"_s)).value()->kdsSuccess;
    };
    QCOMPARE(
        kitchen
            ->postAndWait(QStringLiteral("kds.order_temp_update_kds_success_status"), uR"({"guid":"k1"})"_s)
            .status,
        200);
    QVERIFY(done());
    QCOMPARE(
        kitchen
            ->postAndWait(QStringLiteral("kds.order_temp_update_kds_success_status"), uR"({"guid":"k1"})"_s)
            .status,
        200);
    QVERIFY(!done());

    // Nothing else is answered, read or written.
    const Snapshot before = Snapshot::take();
    for (const auto &[code, argument] : std::initializer_list<std::pair<QString, QString>>{
             {u"get_all_table"_s, QString()},
             {u"get_process"_s, uR"({"holdCode":"T-5","docMode":1})"_s},
             {u"staff.order_temp_get_data_checker"_s, QString()},
             {u"get_connect"_s, QString()}})
        QCOMPARE(kitchen->getAndWait(code, argument).status, 403);
    QCOMPARE(kitchen->getPathAndWait("/?json=%%%not-base64").status, 403);
    for (const auto &[command, data] : std::initializer_list<std::pair<QString, QString>>{
             {u"staff.set_kds_start_cooking"_s, uR"({"orderNumber":"5"})"_s},
             {u"staff.order_temp_served_status_by_guid"_s, uR"({"guid":"k1","status":true})"_s},
             {u"get_device_name"_s, QString()},
             {u"PosLogHelper.deleteByHoldCode"_s, u"T-5"_s}})
        QCOMPARE(kitchen->postAndWait(command, data).status, 403);
    QVERIFY(Snapshot::take() == before);
}

void TestLocalServer::neverPairedDeviceChangesAndReadsNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("status");

    const auto post = [](const char *command, const QString &data, int status = 403) {
        QTest::newRow(command) << u"POST"_s << QString::fromLatin1(command) << data << status;
    };
    SyncDeviceModel device{.deviceId = u"intruder"_s,
                           .ip = u"127.0.0.7"_s,
                           .connected = true,
                           .holdCodeActive = u"T-5"_s,
                           .docModeActive = 1};
    // A guessed code while the page is closed: the empty answer of a refused pairing.
    post("register_staff_device",
         json::dumpText(SyncStaffDeviceModel{u"x"_s, u"X"_s, u"127.0.0.7"_s, u"1234"_s}.toJson()), 200);
    post("register_remote_device", json::dumpText(device.toJson()));
    post("register_customer_display_device", json::dumpText(device.toJson()));
    post("PosLogHelper.insert", logRowJson(u"T-5"_s, u"1001"_s, 1, 0.01));
    post("PosLogHelper.deleteByHoldCode", u"T-5"_s);
    post("process_result", json::dumpText(PosHoldProcessModel(u"T-5"_s).toJson()));
    post("change_customer_by_phone", uR"({"code":"","phone":"0800000000","name":""})"_s);
    post("get_device_name", QString());
    post("staff.print_order_summery", uR"({"orderid":"5"})"_s);
    post("staff.print_table_and_qrcode", uR"({"number":"5"})"_s);
    post("staff.set_kds_start_cooking", uR"({"orderNumber":"5"})"_s);
    post("staff.insert_delivery_ticket", json::dumpText(tableRow(u"D1"_s).toJson()));
    post("staff.update_product_barcode_status_qty", uR"({"barcode":"1001","qty":5})"_s);
    post("staff.product_barcode_status_update", uR"({"barcode":"1001","qtyBalance":0})"_s);
    post("staff.order_temp_cancel_by_guid", uR"({"guid":"a","qty":1})"_s);
    post("staff.order_temp_delete_by_barcode", uR"({"orderId":"5","barcode":"1002"})"_s);
    post("staff.order_temp_delete_by_orderid", u"5"_s);
    post("staff.order_temp_send_order_by_orderid", u"5"_s);
    post("staff.order_temp_delete_by_guid", uR"({"orderId":"5","guid":"b"})"_s);
    OrderTempObjectBoxStruct line{.orderId = u"5"_s, .orderGuid = u"c"_s, .barcode = u"1001"_s, .qty = 1};
    post("staff.order_temp_insert", json::dumpText(line.toJson()));
    post("staff.order_temp_update_for_split", uR"({"source":"5","target":"7","guid":"a","qty":1})"_s);
    post("staff.order_temp_served_status_by_guid", uR"({"guid":"a","status":true})"_s);
    line.orderGuid = u"a"_s;
    line.qty = 9;
    post("staff.order_temp_update", json::dumpText(line.toJson()));
    post("staff.close_table", uR"({"number":"5"})"_s);
    post("staff.update_table", json::dumpText(tableRow(u"5"_s, 3).toJson()));
    post("staff.move_table", uR"({"from_table":"5","to_table":"7"})"_s);
    post("staff.merge_table", uR"({"from_table":"5","to_table":"7"})"_s);

    const auto get = [](const char *code, const QString &argument) {
        QTest::newRow(qPrintable(u"GET "_s + QString::fromLatin1(code)))
            << u"GET"_s << QString::fromLatin1(code) << argument << 403;
    };
    get("get_connect", QString());
    get("get_pay_slip", u"POS-1"_s);
    get("pos_information", QString());
    get("staff.get_product_barcode_status", QString());
    get("staff.order_temp_get_data_checker", QString());
    get("staff.order_temp_get_data_from_orderid_and_barcode",
        uR"({"orderId":"5","barcode":"","isOrder":false})"_s);
    get("staff.order_temp_get_data_from_orderid", uR"({"orderId":"5","isOrder":false})"_s);
    get("staff.order_temp_get_data_from_order_main_id", uR"({"orderMainId":"5","isOrder":false})"_s);
    get("staff.order_temp_get_data_from_order_guid", u"a"_s);
    get("staff.get_all_delivery_ticket", uR"({"sendSuccess":false})"_s);
    get("get_all_buffet_mode", QString());
    get("get_table", uR"({"mainNumber":"5","number":"5#1"})"_s);
    get("get_all_table", QString());
    get("get_all_category", QString());
    get("get_all_kitchen", QString());
    get("get_all_barcode", QString());
    get("PosLogHelper.selectByGuidFixed", uR"({"guid":"x"})"_s);
    get("get_process", uR"({"holdCode":"T-5","docMode":1})"_s);
    get("PosLogHelper.holdCount", uR"({"holdCode":"T-5"})"_s);
    get("selectByBarcodeFirst", uR"({"barcode":"1001"})"_s);
    get("selectByBarcodeList", uR"({"barcode":"1001,1002"})"_s);
    get("selectByCategoryParentGuid", uR"({"parentGuid":""})"_s);
    get("selectByParentCategoryGuidOrderByXorder", uR"({"parentGuid":""})"_s);
    get("selectByCategoryGuidFindFirst", uR"({"guid":"x"})"_s);
}

// A device that never paired reaches the server from the shop's network: whatever it sends,
// nothing stored or listed changes, no row is made and it reads nothing.
void TestLocalServer::neverPairedDeviceChangesAndReadsNothing()
{
    QFETCH(QString, method);
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(int, status);

    fillRestaurant();
    int uploads = 0;
    lanHooks().systemInfoSendToServer = [&uploads] { ++uploads; };
    const Snapshot before = Snapshot::take();

    auto stranger = peerAt(7);
    const auto reply = method == QLatin1String("GET") ? stranger->getAndWait(command, data)
                                                      : stranger->postAndWait(command, data);
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.body, QByteArray()); // the refused pairing's empty answer
    else
        QVERIFY(!reply.body.isEmpty() && !reply.body.startsWith('[') && !reply.body.startsWith('{'));
    QVERIFY(Snapshot::take() == before);
    if (status != 200)
        QCOMPARE(uploads, 0); // a refused pairing answers as the pairing command does, upload included
}

void TestLocalServer::eachKindSendsOnlyItsOwnCommands_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("status");
    // 8: paired staff device, 9: remote terminal, 10: customer display, 11: never paired.
    const auto row = [](const char *name, int host, const char *command, const QString &data, int status) {
        QTest::newRow(name) << host << QString::fromLatin1(command) << data << status;
    };
    const QString phone = uR"({"code":"","phone":"0811111111","name":""})"_s;
    row("display sets the customer", 10, "change_customer_by_phone", phone, 200);
    row("staff device may not set the customer", 8, "change_customer_by_phone", phone, 403);
    row("remote terminal may not set the customer", 9, "change_customer_by_phone", phone, 403);
    row("remote terminal adds to its order", 9, "PosLogHelper.insert", logRowJson(u"T-5"_s, u"1002"_s, 1),
        200);
    row("display may not add to an order", 10, "PosLogHelper.insert", logRowJson(u"T-5"_s, u"1002"_s, 1),
        403);
    row("staff device may not add to a log", 8, "PosLogHelper.deleteByHoldCode", u"T-5"_s, 403);
    // A date the store could not read back is refused where it comes in; nothing is written.
    QString farDate = logRowJson(u"T-5"_s, u"1002"_s, 1);
    farDate.replace(QRegularExpression(uR"("log_date_time":"[^"]*")"_s),
                    uR"("log_date_time":"280000-01-01T00:00:00")"_s);
    row("remote terminal's far date is refused", 9, "PosLogHelper.insert", farDate, 400);
    row("kitchen display marks a line done", 8, "kds.order_temp_update_kds_success_status",
        uR"({"guid":"a"})"_s, 200);
    row("kitchen display needs no pairing", 11, "kds.order_temp_update_kds_success_status",
        uR"({"guid":"a"})"_s, 200);
    row("remote terminal may not close a table", 9, "staff.update_table",
        json::dumpText(tableRow(u"5"_s, 3).toJson()), 403);
    row("display may not serve a line", 10, "staff.order_temp_served_status_by_guid",
        uR"({"guid":"a","status":true})"_s, 403);
    row("staff device serves a line", 8, "staff.order_temp_served_status_by_guid",
        uR"({"guid":"a","status":true})"_s, 200);
    for (int host : {8, 9, 10})
        QTest::newRow(qPrintable(u"device %1 reads"_s.arg(host)))
            << host << u"GET get_connect"_s << QString() << 200;
}

void TestLocalServer::eachKindSendsOnlyItsOwnCommands()
{
    QFETCH(int, host);
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(int, status);

    fillRestaurant();
    const Snapshot before = Snapshot::take();
    auto device = peerAt(host);
    const auto reply = command.startsWith(QLatin1String("GET ")) ? device->getAndWait(command.mid(4), data)
                                                                 : device->postAndWait(command, data);
    QCOMPARE(reply.status, status);
    if (status == 403 || status == 400) {
        QVERIFY(Snapshot::take() == before);
        QVERIFY(objectBoxStore()->verify().ok()); // the store still reads whole
    } else
        QVERIFY(command.startsWith(QLatin1String("GET ")) || !(Snapshot::take() == before));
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
    QVERIFY(pairStaff(*peerAt(8))); // device 8 is paired; the POSTs come from one that is not
    const auto tablesBefore = boxOf<TableProcessObjectBoxStruct>()->getAll().value();
    int uploads = 0;
    lanHooks().systemInfoSendToServer = [&uploads] { ++uploads; };

    // Malformed commands are read only from a paired device: any other is refused before.
    auto peer = peerAt(method == "GET" ? 8 : 7);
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
    const QString code = newStaffPairingCode(); // the pairing page is open
    auto display = peerAt(10);
    QCOMPARE(display
                 ->postAndWait(
                     QStringLiteral("register_customer_display_device"),
                     withCode(deviceJson(QStringLiteral("d1"), QStringLiteral("192.168.1.50"), false), code))
                 .status,
             200);
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));
    QCOMPARE(customerDisplayDeviceList()[0].ip, QStringLiteral("127.0.0.10"));
    QVERIFY(customerDisplayDeviceList()[0].processSuccess); // missing key reads as true

    // The same display again from another address keeps its first entry (the cashier has not
    // approved the move).
    auto moved = peerAt(11);
    QCOMPARE(moved
                 ->postAndWait(QStringLiteral("register_customer_display_device"),
                               withCode(deviceJson(QStringLiteral("d1"), QStringLiteral("x"), true), code))
                 .status,
             202);
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));
    QCOMPARE(customerDisplayDeviceList()[0].ip, QStringLiteral("127.0.0.10"));
    QVERIFY(!customerDisplayDeviceList()[0].connected);

    // A remote terminal that moves, once the cashier approves, gets its new address and hold and
    // keeps its document mode.
    auto remote = peerAt(12);
    remote->postAndWait(
        QStringLiteral("register_remote_device"),
        withCode(deviceJson(QStringLiteral("r1"), QString(), true, QStringLiteral("3")), code));
    auto remoteMoved = peerAt(13);
    SyncDeviceModel again;
    again.deviceId = QStringLiteral("r1");
    again.connected = false;
    again.holdCodeActive = QStringLiteral("4");
    again.docModeActive = 2;
    QCOMPARE(remoteMoved
                 ->postAndWait(QStringLiteral("register_remote_device"),
                               withCode(json::dumpText(again.toJson()), code))
                 .status,
             202);
    QCOMPARE(posRemoteDeviceList()[0].ip, QStringLiteral("127.0.0.12"));
    QCOMPARE(pendingDevices().size(), std::size_t(2));
    QCOMPARE(pendingDevices()[1].kind, DeviceKind::remoteTerminal);
    approvePendingDevice(1);
    QCOMPARE(posRemoteDeviceList().size(), std::size_t(1));
    const SyncDeviceModel &r = posRemoteDeviceList()[0];
    QCOMPARE(r.ip, QStringLiteral("127.0.0.13"));
    QCOMPARE(r.holdCodeActive, std::optional<QString>(QStringLiteral("4")));
    QCOMPARE(r.docModeActive, std::optional<std::int64_t>(1));
    QVERIFY(r.connected);

    // The page closed: a known remote terminal may still change its active hold from its own
    // address, but not move to another one, and no new device is taken.
    closeStaffPairing();
    again.holdCodeActive = QStringLiteral("5");
    QCOMPARE(
        remoteMoved->postAndWait(QStringLiteral("register_remote_device"), json::dumpText(again.toJson()))
            .status,
        200);
    QCOMPARE(posRemoteDeviceList()[0].holdCodeActive, std::optional<QString>(QStringLiteral("5")));
    QCOMPARE(
        remote->postAndWait(QStringLiteral("register_remote_device"), json::dumpText(again.toJson())).status,
        403);
    QCOMPARE(posRemoteDeviceList()[0].ip, QStringLiteral("127.0.0.13"));
    QCOMPARE(peerAt(14)
                 ->postAndWait(QStringLiteral("register_customer_display_device"),
                               deviceJson(QStringLiteral("d2"), QString(), true))
                 .status,
             403);
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));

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

    auto reader = peerAt(2);
    QVERIFY(pairStaff(*reader));
    const auto answer = reader->getAndWait(code, argument);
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
    const QString arg = QStringLiteral(R"({"mainNumber":"7","number":"7#1"})");
    // A display reads tables but never has one made.
    auto display = peerAt(3);
    QVERIFY(registerDevice(*display, QStringLiteral("register_customer_display_device"),
                           deviceJson(QStringLiteral("d1"), QString(), true)));
    const auto none = display->getAndWait(QStringLiteral("get_table"), arg);
    QCOMPARE(none.status, 200);
    QCOMPARE(none.body, QByteArray());
    QCOMPARE(countOf<TableProcessObjectBoxStruct>(), std::int64_t(1));

    auto peer = peerAt(2);
    QVERIFY(pairStaff(*peer));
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
    QVERIFY(registerDevice(*display, QStringLiteral("register_customer_display_device"),
                           deviceJson(QStringLiteral("d1"), QString(), false)));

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
    QVERIFY(registerDevice(*remote, QStringLiteral("register_remote_device"),
                           deviceJson(QStringLiteral("r1"), QString(), true, QStringLiteral("7"))));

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

void TestLocalServer::remoteTerminalRowPastBoundsIsRefused_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("refused");
    QTest::newRow("2 x 80") << 1 << 2.0 << 80.0 << QString() << false;
    QTest::newRow("quantity -3") << 1 << -3.0 << 80.0 << QString() << true;
    QTest::newRow("quantity 1e-9") << 1 << 1e-9 << 80.0 << QString() << true;
    QTest::newRow("quantity 1234567") << 4 << 1234567.0 << 0.0 << QString() << true;
    QTest::newRow("price -80") << 5 << 0.0 << -80.0 << QString() << true;
    QTest::newRow("price 1e12") << 1 << 1.0 << 1e12 << QString() << true;
    QTest::newRow("price 80.001") << 1 << 1.0 << 80.001 << QString() << false;
    QTest::newRow("price 0.125 a gram") << 1 << 1.0 << 0.125 << QString() << false;
    QTest::newRow("price -0.001") << 1 << 1.0 << -0.001 << QString() << true;
    QTest::newRow("price 9,999,999.996") << 1 << 1.0 << 9999999.996 << QString() << true;
    QTest::newRow("discount -100") << 6 << 0.0 << 0.0 << u"-100"_s << true;
    QTest::newRow("discount 150%") << 6 << 0.0 << 0.0 << u"150%"_s << true;
    QTest::newRow("discount 10%") << 6 << 0.0 << 0.0 << u"10%"_s << false;
}

// A remote terminal's command rows carry what is typed on it: checked where they come in, as the
// sale screen checks them; a row past the bounds is refused with the reason and never stored.
void TestLocalServer::remoteTerminalRowPastBoundsIsRefused()
{
    QFETCH(int, command);
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(QString, discount);
    QFETCH(bool, refused);
    addProducts();
    auto remote = peerAt(31);
    QVERIFY(registerDevice(*remote, QStringLiteral("register_remote_device"),
                           deviceJson(QStringLiteral("r2"), QString(), true, QStringLiteral("8"))));
    PosLogObjectBoxStruct row(command, 1, QStringLiteral("8"), Timestamp::now(),
                              {.discount_text = discount, .price = price, .qty = qty, .barcode = u"1002"_s});
    const auto reply =
        remote->postAndWait(QStringLiteral("PosLogHelper.insert"), json::dumpText(row.toJson()));
    QCOMPARE(reply.status, refused ? 400 : 200);
    QCOMPARE(posLogHelper().holdCount(QStringLiteral("8")).value(), std::int64_t(refused ? 0 : 1));
    if (refused)
        QVERIFY(!reply.text().isEmpty());
}

// A remote terminal's remark of a line is a note like any other: a long one is kept cut with its
// mark, between whole letters, and the row is taken. Before, the whole note was stored and went
// into the order, every hold copy and every ticket.
void TestLocalServer::remoteTerminalRemarkIsCut_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<int>("kept"); // units of the note kept before the mark; -1: kept whole
    const QString thai = QStringLiteral("ก่").repeated(10000); // 20,000 units, a tone mark on each
    QTest::newRow("short") << u"ไม่เผ็ด"_s << -1;
    QTest::newRow("20,000 Thai letters without a space") << thai << 498;
    QTest::newRow("emoji across the cut") << (u"a"_s.repeated(498) + u"😀"_s.repeated(100)) << 498;
    QTest::newRow("one letter of 600 marks, a pair at the cut")
        << (u"a"_s + u"\u0E48"_s.repeated(497) + QString::fromUtf16(u"\U0001D165").repeated(100)) << 498;
}

void TestLocalServer::remoteTerminalRemarkIsCut()
{
    QFETCH(QString, remark);
    QFETCH(int, kept);
    addProducts();
    auto remote = peerAt(31);
    QVERIFY(registerDevice(*remote, QStringLiteral("register_remote_device"),
                           deviceJson(QStringLiteral("r2"), QString(), true, QStringLiteral("8"))));
    PosLogObjectBoxStruct add(1, 1, QStringLiteral("8"), Timestamp::now(),
                              {.price = 80, .qty = 1, .barcode = u"1002"_s});
    QCOMPARE(remote->postAndWait(QStringLiteral("PosLogHelper.insert"), json::dumpText(add.toJson())).status, 200);
    PosLogObjectBoxStruct note(8, 1, QStringLiteral("8"), Timestamp::now(), {.remark = remark});
    note.guid_ref = add.guid_auto_fixed;
    QCOMPARE(remote->postAndWait(QStringLiteral("PosLogHelper.insert"), json::dumpText(note.toJson())).status, 200);
    QString stored;
    for (const PosLogObjectBoxStruct &row : boxOf<PosLogObjectBoxStruct>()->getAll().value())
        if (row.command_code == 8)
            stored = row.remark;
    QCOMPARE(stored, kept < 0 ? remark : remark.left(kept) + u"…"_s);
}

// A remote terminal's rows are judged on the line and the order they lead to, as the sale
// screen judges its own: each row may be within the bounds and still take its line or the
// order past them. Before, each row was checked alone and all of these were stored.
void TestLocalServer::remoteTerminalOrderKeepsTheBounds_data()
{
    QTest::addColumn<QList<RemoteRow>>("rows");
    QTest::addColumn<bool>("vatAdded");
    QTest::addColumn<int>("roundMode"); // 1: the payment page rounds cash
    QTest::addColumn<double>("total");

    QTest::newRow("2 x 9,999,999") << QList<RemoteRow>{{1, 2, 9999999, true}} << false << 0 << 0.0;
    QTest::newRow("9,999 twice") << QList<RemoteRow>{{1, 9999, 1, false}, {1, 9999, 1, true}} << false << 0 << 9999.0;
    QTest::newRow("+1 at 9,999") << QList<RemoteRow>{{1, 9999, 1, false}, {2, 0, 0, true}} << false << 0 << 9999.0;
    QTest::newRow("repriced to 9,999,999")
        << QList<RemoteRow>{{1, 2, 1, false}, {5, 0, 9999999, true}} << false << 0 << 2.0;
    QTest::newRow("VAT added past the bound") << QList<RemoteRow>{{1, 1, 9500000, true}} << true << 0 << 0.0;
    QTest::newRow("cash rounding past the bound")
        << QList<RemoteRow>{{1, 1, 9999999.9, true}} << false << 1 << 0.0;
    QTest::newRow("9,999,999.90 not rounded")
        << QList<RemoteRow>{{1, 1, 9999999.9, false}} << false << 0 << 9999999.9;
    QTest::newRow("9,999,999 is taken")
        << QList<RemoteRow>{{1, 1, 9999999, false}} << false << 0 << 9999999.0;
    QTest::newRow("VAT added under the bound")
        << QList<RemoteRow>{{1, 1, 9300000, false}} << true << 0 << 9951000.0;
    // An option may be below 0 ("no egg -5"), as on the sale screen; its line may not.
    QTest::newRow("an option of -5") << QList<RemoteRow>{{1, 1, 10, false}, {101, 1, -5, false, 0}} << false
                                     << 0 << 5.0;
    QTest::newRow("an option taking its line below 0")
        << QList<RemoteRow>{{1, 1, 3, false}, {101, 1, -5, true, 0}} << false << 0 << 3.0;
    QTest::newRow("a line repriced below its option")
        << QList<RemoteRow>{{1, 1, 10, false}, {101, 1, -5, false, 0}, {5, 0, 0, true, 0}} << false << 0
        << 5.0;
    QTest::newRow("a line -1'd and voided")
        << QList<RemoteRow>{{1, 2, 10, false}, {3, 0, 0, false}, {9, 0, 0, false}} << false << 0 << 0.0;
}

void TestLocalServer::remoteTerminalOrderKeepsTheBounds()
{
    QFETCH(QList<RemoteRow>, rows);
    QFETCH(bool, vatAdded);
    QFETCH(int, roundMode);
    QFETCH(double, total);
    ProductBarcodeObjectBoxStruct water = product(u"1009"_s, 1, u"น้ำ"_s);
    water.options_json = u"[]"_s; // no options: the same item added again joins its line
    QVERIFY(putOne(water).ok());
    posHoldProcessResult()[9] = PosHoldProcessModel(QStringLiteral("9"));
    const PosConfigModel config = posConfig();
    auto restore = qScopeGuard([config] {
        posConfig() = config;
        payTotalMoneyRoundMode() = 0;
    });
    posConfig().isvatregister = vatAdded;
    posConfig().vattype = vatAdded ? 1 : 0;
    posConfig().vatrate = 7;
    payTotalMoneyRoundMode() = roundMode;
    auto remote = peerAt(32);
    QVERIFY(registerDevice(*remote, QStringLiteral("register_remote_device"),
                           deviceJson(QStringLiteral("r3"), QString(), true, QStringLiteral("9"))));
    QStringList lines;
    std::int64_t stored = 0;
    for (const RemoteRow &r : rows) {
        const QString named = r.command == 1 || lines.isEmpty() ? QString()
                              : r.of < 0                        ? lines.last()
                                                                : lines.at(r.of);
        PosLogObjectBoxStruct row(r.command, 1, QStringLiteral("9"), Timestamp::now(),
                                  {.guid_ref = named, .price = r.price, .qty = r.qty, .barcode = u"1009"_s});
        if (r.command == 1)
            lines.append(row.guid_auto_fixed);
        const auto reply =
            remote->postAndWait(QStringLiteral("PosLogHelper.insert"), json::dumpText(row.toJson()));
        QCOMPARE(reply.status, r.refused ? 400 : 200);
        stored += r.refused ? 0 : 1;
        QCOMPARE(posLogHelper().holdCount(QStringLiteral("9")).value(), stored);
        if (r.refused)
            QVERIFY(!reply.text().isEmpty());
    }
    QTRY_COMPARE(posHoldProcessResult()[9].posProcess.total_amount, total);
}

// An open order a remote terminal sends back whole is put where the payment page bills it: one
// past the bounds is refused and the slot keeps what it held.
void TestLocalServer::processResultPastTheBoundsIsRefused_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("roundMode");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("lineSum"); // the line's sums as sent; -1: qty x price
    QTest::newRow("a line of 10,000 units") << 10000.0 << 1.0 << 10000.0 << 0 << true << -1.0;
    QTest::newRow("a line of 20,000,067") << 2.0 << 10000033.5 << 20000067.0 << 0 << true << -1.0;
    QTest::newRow("a total past the bound") << 1.0 << 9999999.0 << 10000000.5 << 0 << true << -1.0;
    QTest::newRow("a total that rounds past the bound") << 1.0 << 9999999.9 << 9999999.9 << 1 << true << -1.0;
    QTest::newRow("9,999,999.90 not rounded") << 1.0 << 9999999.9 << 9999999.9 << 0 << false << -1.0;
    QTest::newRow("9,999,999") << 1.0 << 9999999.0 << 9999999.0 << 1 << false << -1.0;
    QTest::newRow("9,999 x 9,999,999 with sums of 1") << 9999.0 << 9999999.0 << 1.0 << 0 << true << 1.0;
}

void TestLocalServer::processResultPastTheBoundsIsRefused()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, total);
    QFETCH(int, roundMode);
    QFETCH(bool, refused);
    QFETCH(double, lineSum);
    payTotalMoneyRoundMode() = roundMode;
    auto restore = qScopeGuard([] { payTotalMoneyRoundMode() = 0; });
    auto remote = peerAt(33);
    QVERIFY(registerDevice(*remote, QStringLiteral("register_remote_device"),
                           deviceJson(QStringLiteral("r4"), QString(), true, QStringLiteral("11"))));
    posHoldProcessResult()[11].customerName = QStringLiteral("before");
    PosHoldProcessModel sent(QStringLiteral("11"));
    sent.customerName = QStringLiteral("after");
    PosProcessDetailModel sold;
    sold.guid = u"g"_s;
    sold.barcode = u"1002"_s;
    sold.qty = qty;
    sold.price = price;
    sold.total_amount = lineSum < 0 ? qty * price : lineSum;
    sold.total_amount_with_extra = sold.total_amount;
    sent.posProcess.details = {sold};
    sent.posProcess.total_amount = total;
    sent.posProcess.total_amount_pay = total;
    sent.posProcess.detail_total_amount_before_discount = total;
    const auto reply = remote->postAndWait(QStringLiteral("process_result"), json::dumpText(sent.toJson()));
    QCOMPARE(reply.status, refused ? 400 : 200);
    QCOMPARE(posHoldProcessResult()[11].customerName, refused ? u"before"_s : u"after"_s);
    posHoldProcessResult()[11] = PosHoldProcessModel(QStringLiteral("11"));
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

void TestLocalServer::slowRequestsAreCutOff_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("drip");
    // A header that never ends, a byte at a time, and a body slower than the request deadline.
    QTest::newRow("header a byte at a time")
        << QByteArray("GET /scan HTTP/1.1\r\nHost: t\r\n") << QByteArray("X");
    QTest::newRow("body a byte at a time")
        << QByteArray("POST / HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: "
                      "1000\r\n\r\n{")
        << QByteArray(" ");
}

// A client that keeps sending, too slowly to finish, is answered 408 and dropped at the deadline;
// a device that asks at the same time is served meanwhile.
void TestLocalServer::slowRequestsAreCutOff()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, drip);
    LimitsGuard limits;
    lanSettings().headerDeadlineMs = 300;
    lanSettings().requestDeadlineMs = 600;
    auto slow = rawConnection(90);
    QCOMPARE(slow->state(), QAbstractSocket::ConnectedState);
    slow->write(start);
    QTimer dripper;
    QObject::connect(&dripper, &QTimer::timeout, slow.get(), [&] { slow->write(drip); });
    dripper.start(50);
    QCOMPARE(peerAt(91)->getPathAndWait("/scan").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(slow->state(), QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(slow->readAll().startsWith("HTTP/1.1 408"));
}

void TestLocalServer::idleKeptAliveConnectionIsClosed()
{
    LimitsGuard limits;
    lanSettings().idleTimeoutMs = 300;
    auto socket = rawConnection(92);
    socket->write("GET /scan HTTP/1.1\r\nHost: t\r\n\r\n");
    QTRY_VERIFY(socket->bytesAvailable() > 0);
    QVERIFY(socket->readAll().startsWith("HTTP/1.1 200"));
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState); // kept alive for the next request
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
}

// Idle connections from one address, or from many, cannot take every connection: past the cap a
// connection is only on trial, and a request on it that does not come to pair is answered 503 and
// the connection closed; a paired device is still served.
void TestLocalServer::connectionsAreCapped()
{
    LimitsGuard limits;
    auto staff = peerAt(99);
    QVERIFY(pairStaff(*staff));
    lanSettings().maxConnectionsPerAddress = 3;
    lanSettings().maxConnections = 8;
    lanSettings().connectionsKeptForDevices = 0;
    lanSettings().connectionsForRegistration = 2;
    QTRY_COMPARE(localServer()->openConnections(), 0);
    // Answers what a request that does not come to pair got, once the server has closed on it.
    const auto trialAnswer = [](QTcpSocket &socket) {
        socket.write("GET /scan HTTP/1.1\r\nHost: t\r\n\r\n");
        QByteArray answer;
        (void)QTest::qWaitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        answer += socket.readAll();
        return answer;
    };

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(rawConnection(93));
    QTRY_COMPARE(localServer()->openConnections(), 3);
    auto extra = rawConnection(93);
    QVERIFY(trialAnswer(*extra).startsWith("HTTP/1.1 503"));
    QCOMPARE(extra->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(localServer()->openConnections(), 3);
    // Other addresses are still taken, up to the strangers' share; a paired device is served.
    held.push_back(rawConnection(94));
    held.push_back(rawConnection(95));
    QTRY_COMPARE(localServer()->openConnections(), 5);
    QCOMPARE(staff->getAndWait(QStringLiteral("get_connect"), QString()).text(), QStringLiteral("connected"));
    QTRY_COMPARE(localServer()->openConnections(), 5);
    held.push_back(rawConnection(96));
    QTRY_COMPARE(localServer()->openConnections(), 6);
    auto overTotal = rawConnection(97);
    QVERIFY(trialAnswer(*overTotal).startsWith("HTTP/1.1 503"));
    QCOMPARE(overTotal->state(), QAbstractSocket::UnconnectedState);
    for (const auto &socket : held)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    // Connections that go free their places.
    held.clear();
    QTRY_COMPARE(localServer()->openConnections(), 0);
}

void TestLocalServer::connectionsOnTrial_data()
{
    QTest::addColumn<QString>("sends"); // what the connection on trial sends: "get", "register", "nothing"
    QTest::addColumn<bool>("pageOpen"); // whether the pairing page is open
    QTest::addColumn<bool>("pageCode"); // a registration with the page's code
    QTest::addColumn<int>("answer");    // its status; 0 for none (closed)
    QTest::addColumn<bool>("kept");     // the connection stays open after the answer
    QTest::addColumn<bool>("busy");     // the strangers' connections are in the middle of a request
    QTest::newRow("a GET") << u"get"_s << true << false << 503 << false << false;
    QTest::newRow("a registration, page closed") << u"register"_s << false << true << 503 << false << false;
    QTest::newRow("a registration with the code, page open")
        << u"register"_s << true << true << 200 << true << false;
    QTest::newRow("a registration without the code, page open")
        << u"register"_s << true << false << 202 << true << false;
    QTest::newRow("a registration with the code, strangers mid-request")
        << u"register"_s << true << true << 200 << true << true;
    QTest::newRow("nothing, past the header deadline")
        << u"nothing"_s << true << false << 0 << false << false;
}

// Strangers hold their whole share, idle. A connection past it is taken on trial: a registration
// while the pairing page is open keeps it (and a stranger's idle connection is closed, so the
// strangers stay within their share); anything else, or nothing in time, closes it.
void TestLocalServer::connectionsOnTrial()
{
    QFETCH(QString, sends);
    QFETCH(bool, pageOpen);
    QFETCH(bool, pageCode);
    QFETCH(int, answer);
    QFETCH(bool, kept);
    QFETCH(bool, busy);
    LimitsGuard limits;
    lanSettings().maxConnectionsPerAddress = 3;
    lanSettings().maxConnections = 8;
    lanSettings().connectionsKeptForDevices = 0;
    lanSettings().connectionsForRegistration = 2;
    lanSettings().headerDeadlineMs = busy ? 4000 : 400;
    QTRY_COMPARE(localServer()->openConnections(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 6; ++i)
        held.push_back(rawConnection(93 + i % 2));
    QTRY_COMPARE(localServer()->openConnections(), 6);
    if (busy) {
        for (const auto &socket : held)
            socket->write("GET /scan HTTP/1.1\r\nHost: t\r\n"); // and no more
        QTest::qWait(100);
    }
    const QString code = newStaffPairingCode();
    if (!pageOpen)
        closeStaffPairing();

    auto trial = rawConnection(95);
    QCOMPARE(trial->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(localServer()->openConnections(), 7);
    if (sends == u"get"_s) {
        trial->write("GET /scan HTTP/1.1\r\nHost: t\r\n\r\n");
    } else if (sends == u"register"_s) {
        const QByteArray body =
            json::dumpText(HttpPost{u"register_customer_display_device"_s,
                                    pageCode ? withCode(deviceJson(u"d95"_s, QString(), true), code)
                                             : deviceJson(u"d95"_s, QString(), true)}
                               .toJson())
                .toUtf8();
        trial->write("POST / HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    QByteArray reply;
    QTRY_VERIFY_WITH_TIMEOUT((reply += trial->readAll()).contains("\r\n\r\n") ||
                                 trial->state() == QAbstractSocket::UnconnectedState,
                             5000);
    reply += trial->readAll();
    QCOMPARE(reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0, answer);
    const auto open = [&held] {
        return int(std::count_if(held.cbegin(), held.cend(), [](const std::unique_ptr<QTcpSocket> &s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    };
    if (kept) {
        // It stays, and an idle stranger's connection made room for it: the strangers hold 6.
        QTRY_COMPARE(open(), 5);
        QCOMPARE(trial->state(), QAbstractSocket::ConnectedState);
        QTRY_COMPARE(localServer()->openConnections(), 6);
    } else {
        QTRY_COMPARE(trial->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(open(), 6);
        QTRY_COMPARE(localServer()->openConnections(), 6);
    }
    closeStaffPairing();
}

// One address waits on trial with one connection at a time, and when every place on trial is
// taken the one that waited longest goes once its grace is over (within it, the newcomer is
// refused); a device that comes to pair meanwhile still does.
void TestLocalServer::trialPlacesAreShared()
{
    LimitsGuard limits;
    lanSettings().maxConnectionsPerAddress = 3;
    lanSettings().maxConnections = 8;
    lanSettings().connectionsKeptForDevices = 0;
    lanSettings().connectionsForRegistration = 2;
    lanSettings().trialGraceMs = 0;
    QTRY_COMPARE(localServer()->openConnections(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 6; ++i)
        held.push_back(rawConnection(93 + i % 2));
    QTRY_COMPARE(localServer()->openConnections(), 6);
    auto first = rawConnection(95);
    auto again = rawConnection(95); // the same address: the first goes
    QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(again->state(), QAbstractSocket::ConnectedState);
    auto other = rawConnection(96);
    auto third = rawConnection(97); // the places are taken: the longest waiting goes
    QTRY_COMPARE(again->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(other->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(third->state(), QAbstractSocket::ConnectedState);
    lanSettings().trialGraceMs = 60000; // the two on trial are in their grace: a newcomer is refused
    auto refused = rawConnection(99);
    QTRY_COMPARE(refused->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(refused->readAll().startsWith("HTTP/1.1 503"));
    QCOMPARE(other->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(third->state(), QAbstractSocket::ConnectedState);
    lanSettings().trialGraceMs = 0;
    const QString code = newStaffPairingCode();
    auto tablet = peerAt(98);
    const auto reply = tablet->postAndWait(
        u"register_staff_device"_s,
        json::dumpText(SyncStaffDeviceModel{u"tablet"_s, u"Tablet"_s, QString(), code}.toJson()));
    closeStaffPairing();
    QCOMPARE(reply.status, 200);
    QCOMPARE(staffClientList().size(), std::size_t(1));
    QCOMPARE(staffClientList()[0].client_ip, u"127.0.0.98"_s);
    held.clear();
    other.reset();
    third.reset();
    QTRY_COMPARE(localServer()->openConnections(), 0);
}

// Strangers at sixteen addresses keep every connection they can get and reopen them as they go;
// a paired tablet and a registered display are answered every time all the same.
void TestLocalServer::devicesAreAnsweredWhileStrangersHoldConnections()
{
    LimitsGuard limits;
    auto tablet = peerAt(99);
    QVERIFY(pairStaff(*tablet));
    auto display = peerAt(98);
    QVERIFY(registerDevice(*display, QStringLiteral("register_customer_display_device"),
                           deviceJson(QStringLiteral("d98"), QString(), false)));
    lanSettings().maxConnectionsPerAddress = 4;
    lanSettings().maxConnections = 40;
    lanSettings().connectionsKeptForDevices = 4;
    lanSettings().connectionsForRegistration = 4;
    QTRY_COMPARE(localServer()->openConnections(), 0);

    std::vector<std::unique_ptr<QTcpSocket>> held;
    int opened = 0;
    int answered = 0;
    for (int round = 0; round < 12; ++round) {
        // Every stranger fills its share again; the server refuses what is over the cap.
        for (int host = 0; host < 16; ++host) {
            std::vector<QTcpSocket *> batch;
            for (int i = 0; i < 4; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(150 + host)));
                socket->connectToHost(QHostAddress::LocalHost, localServer()->port());
                batch.push_back(socket.get());
                held.push_back(std::move(socket));
                ++opened;
            }
            QTRY_VERIFY(std::none_of(batch.cbegin(), batch.cend(), [](const QTcpSocket *socket) {
                return socket->state() == QAbstractSocket::ConnectingState;
            }));
        }
        QTRY_VERIFY(localServer()->openConnections() >= 32);
        for (int ask = 0; ask < 3; ++ask) {
            answered += tablet->getAndWait(QStringLiteral("get_connect"), QString()).status == 200;
            answered += display->postAndWait(QStringLiteral("get_device_name"), QString()).status == 200;
        }
        // Some of them drop, and are reopened in the next round.
        std::erase_if(held, [](const std::unique_ptr<QTcpSocket> &socket) {
            return socket->state() != QAbstractSocket::ConnectedState;
        });
        for (std::size_t k = 0; k < held.size(); k += 3)
            held[k]->abort();
        std::erase_if(held, [](const std::unique_ptr<QTcpSocket> &socket) {
            return socket->state() != QAbstractSocket::ConnectedState;
        });
    }
    QVERIFY(opened >= 700);
    QCOMPARE(answered, 12 * 6);
    held.clear();
    QTRY_COMPARE(localServer()->openConnections(), 0);
}

void TestLocalServer::peerProgramTalksToTheTerminal()
{
    staffClientList().emplace_back(QStringLiteral("peer"), QStringLiteral("Peer"),
                                   QStringLiteral("127.0.0.70"));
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
