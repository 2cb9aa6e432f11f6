// Strangers on the shop's network against the local server: however many addresses they use and
// however much they send, the shop's own devices still pair with the cashier's tap, their bodies
// are refused before they are read, and the till's event loop keeps its pace.

#include "lanfixture.h"

#include "lan/postcommands.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <QTest>

#include <algorithm>

using namespace zelu;
using namespace zelu::lan;
using namespace zelu::lan::testing;
using namespace Qt::StringLiterals;

namespace
{

QString staffJson(const QString &guid, const QString &code)
{
    return json::dumpText(SyncStaffDeviceModel{guid, QStringLiteral("Tablet"), QString(), code}.toJson());
}

QString deviceJson(const QString &id)
{
    SyncDeviceModel d;
    d.deviceId = id;
    d.connected = true;
    return json::dumpText(d.toJson());
}

// A code that is not `code`.
QString wrongCode(const QString &code, int n)
{
    const int guess = 1000 + n % 9000;
    return QString::number(guess == code.toInt() ? 1000 + (n + 1) % 9000 : guess);
}

// What the registration command `command` sends, with `code` ("" for none).
QString registration(const QString &command, const QString &id, const QString &code)
{
    if (command == u"register_staff_device"_s)
        return staffJson(id, code);
    return code.isEmpty() ? deviceJson(id) : withCode(deviceJson(id), code);
}

const QStringList kRegistrations = {u"register_staff_device"_s, u"register_remote_device"_s,
                                    u"register_customer_display_device"_s};

// A message of an unknown command whose whole JSON text is `size` bytes: the server reads and
// parses it, then ignores it.
QByteArray paddedPost(qint64 size)
{
    const QByteArray head = R"({"command":"no_such_command","data":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(std::max<qint64>(0, size - head.size() - tail.size()), 'x') + tail;
}

// Sends `request` from `host` and waits on the event loop for the answer; the status, 0 when the
// connection broke without one (the server may close on a sender still sending).
int exchange(const QString &host, const QByteArray &request, int timeoutMs = 20000)
{
    QTcpSocket socket;
    QByteArray reply;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        reply += socket.readAll();
        if (reply.contains("\r\n\r\n"))
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    socket.bind(QHostAddress(host));
    socket.connectToHost(QHostAddress::LocalHost, localServer()->port());
    loop.exec();
    reply += socket.readAll();
    if (!reply.startsWith("HTTP/1.1 "))
        return 0;
    return reply.mid(9, 3).toInt();
}

QByteArray postRequest(const QByteArray &method, const QByteArray &body, bool chunked)
{
    QByteArray head = method + " / HTTP/1.1\r\nHost: terminal\r\nContent-Type: application/json\r\n";
    if (!chunked)
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += 64 * 1024) {
        const QByteArray piece = body.mid(at, 64 * 1024);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

class TestStrangers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(startLan(QStringLiteral("strangers"))); }
    void init()
    {
        resetLan();
        closeStaffPairing();
    }
    void cleanup() { closeStaffPairing(); }
    void shopDevicePairsWhateverStrangersSend_data();
    void shopDevicePairsWhateverStrangersSend();
    void bodiesAreBoundBySender_data();
    void bodiesAreBoundBySender();
    void headerPastItsBoundIsRefused_data();
    void headerPastItsBoundIsRefused();
    void bigBodiesDoNotStallTheTill();
    void codeBearersPairWhileStrangersHoldConnections_data();
    void codeBearersPairWhileStrangersHoldConnections();
};

void TestStrangers::shopDevicePairsWhateverStrangersSend_data()
{
    QTest::addColumn<int>("strangers");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withPageCode");
    for (int strangers : {11, 40}) {
        for (const QString &command : kRegistrations)
            QTest::addRow("%d addresses, %s with the page's code", strangers, qPrintable(command))
                << strangers << command << true;
    }
    // Remote terminals and displays may register without the code; such a device is listed as the
    // newest request whatever came before it.
    QTest::newRow("11 addresses, remote terminal without the code") << 11 << u"register_remote_device"_s << false;
    QTest::newRow("40 addresses, display without the code")
        << 40 << u"register_customer_display_device"_s << false;
}

// Strangers at 11 or 40 addresses send every kind of registration with wrong codes, which spends
// the page's code and fills the waiting list. The shop's device then asks (the tablet with the
// code on the page): it is listed for the cashier, stays listed while the strangers go on, and one
// tap pairs it. No stranger pairs.
void TestStrangers::shopDevicePairsWhateverStrangersSend()
{
    QFETCH(int, strangers);
    QFETCH(QString, command);
    QFETCH(bool, withPageCode);
    const QString code = newStaffPairingCode();
    std::vector<std::unique_ptr<standin::PeerStandIn>> peers;
    for (int i = 0; i < strangers; ++i) {
        auto peer = std::make_unique<standin::PeerStandIn>(QHostAddress(u"127.0.3.%1"_s.arg(1 + i)));
        peer->setTerminal(QHostAddress::LocalHost, localServer()->port());
        peers.push_back(std::move(peer));
    }
    int guess = 0;
    const auto flood = [&] {
        for (std::size_t i = 0; i < peers.size(); ++i)
            for (const QString &kind : kRegistrations) {
                const int status =
                    peers[i]->postAndWait(kind, registration(kind, u"x%1"_s.arg(i), wrongCode(code, ++guess))).status;
                QVERIFY2(status == 200 || status == 202, qPrintable(QString::number(status)));
            }
    };
    flood();
    flood();
    QVERIFY(pairingGuard().codeSpent());
    QCOMPARE(int(pendingDevices().size()), lanSettings().pendingDevicesLimit);

    auto shop = peerAt(6);
    const QString id = u"shop-device"_s;
    QCOMPARE(shop->postAndWait(command, registration(command, id, withPageCode ? code : QString())).status, 202);
    if (withPageCode) {
        flood(); // the strangers go on
        flood();
    }
    const auto &pending = pendingDevices();
    const auto at = std::find_if(pending.cbegin(), pending.cend(),
                                 [](const PendingDevice &p) { return p.peer == u"127.0.0.6"_s; });
    QVERIFY(at != pending.cend());
    QCOMPARE(at->id, id);
    QCOMPARE(at->withCode, withPageCode);
    QCOMPARE(int(pending.size()), lanSettings().pendingDevicesLimit);
    approvePendingDevice(std::size_t(at - pending.cbegin())); // the cashier's tap

    if (command == u"register_staff_device"_s) {
        QCOMPARE(staffClientList().size(), std::size_t(1));
        QCOMPARE(staffClientList()[0].client_ip, u"127.0.0.6"_s);
        QCOMPARE(shop->getAndWait(QStringLiteral("get_connect"), QString()).text(), u"connected"_s);
    } else {
        const auto &list = command == u"register_remote_device"_s ? posRemoteDeviceList() : customerDisplayDeviceList();
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].deviceId, id);
        QCOMPARE(list[0].ip, u"127.0.0.6"_s);
    }
    QCOMPARE(staffClientList().size() + posRemoteDeviceList().size() + customerDisplayDeviceList().size(),
             std::size_t(1));
}

void TestStrangers::bodiesAreBoundBySender_data()
{
    QTest::addColumn<QString>("sender"); // "stranger", "paired"
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<QList<int>>("answers"); // what may come back

    const qint64 few = 2 * 1024;
    const qint64 past = lanSettings().maxStrangerBodyBytes + 1;
    const qint64 big = 7'500'000;
    const QList<int> served{200};
    // Refused: the server answers 413 and closes, possibly before the sender has sent all.
    const QList<int> refused{413, 0};
    QTest::newRow("stranger, a registration's size") << u"stranger"_s << QByteArray("POST") << false << few << served;
    QTest::newRow("stranger, chunked, a registration's size")
        << u"stranger"_s << QByteArray("POST") << true << few << served;
    QTest::newRow("stranger, just past its bound") << u"stranger"_s << QByteArray("POST") << false << past << refused;
    QTest::newRow("stranger, 7.5 MB") << u"stranger"_s << QByteArray("POST") << false << big << refused;
    QTest::newRow("stranger, 7.5 MB chunked") << u"stranger"_s << QByteArray("POST") << true << big << refused;
    QTest::newRow("stranger, GET with 7.5 MB") << u"stranger"_s << QByteArray("GET") << false << big << refused;
    QTest::newRow("stranger, PUT with 7.5 MB") << u"stranger"_s << QByteArray("PUT") << false << big << refused;
    QTest::newRow("paired device, 7.5 MB") << u"paired"_s << QByteArray("POST") << false << big << served;
    QTest::newRow("paired device, 7.5 MB chunked") << u"paired"_s << QByteArray("POST") << true << big << served;
    QTest::newRow("paired device, past the server's bound")
        << u"paired"_s << QByteArray("POST") << false << lanSettings().maxBodyBytes + 1 << refused;
}

// A request's body is bound by who sends it, checked when its header is in: a never-paired
// address may send a few KB (a registration), a paired device up to the server's bound. Every way
// of sending a body is covered: declared or chunked, with any method.
void TestStrangers::bodiesAreBoundBySender()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, method);
    QFETCH(bool, chunked);
    QFETCH(qint64, bodyBytes);
    QFETCH(QList<int>, answers);
    QString host = u"127.0.0.77"_s;
    if (sender == u"paired"_s) {
        auto tablet = peerAt(6);
        QVERIFY(pairStaff(*tablet));
        host = u"127.0.0.6"_s;
    }
    const int status = exchange(host, postRequest(method, paddedPost(bodyBytes), chunked));
    QVERIFY2(answers.contains(status), qPrintable(u"answered %1"_s.arg(status)));
}

void TestStrangers::headerPastItsBoundIsRefused_data()
{
    QTest::addColumn<QString>("sender");
    QTest::newRow("stranger") << u"stranger"_s;
    QTest::newRow("paired device") << u"paired"_s;
}

// A header that never ends is bound as well, whoever sends it: 1 MB of it is refused (431), or
// the connection is closed on the sender, without the rest being read.
void TestStrangers::headerPastItsBoundIsRefused()
{
    QFETCH(QString, sender);
    QString host = u"127.0.0.77"_s;
    if (sender == u"paired"_s) {
        auto tablet = peerAt(6);
        QVERIFY(pairStaff(*tablet));
        host = u"127.0.0.6"_s;
    }
    const QByteArray request = "POST / HTTP/1.1\r\nHost: terminal\r\nX-Filler: " + QByteArray(1024 * 1024, 'x');
    const int status = exchange(host, request, 5000);
    QVERIFY2(status == 431 || status == 0, qPrintable(u"answered %1"_s.arg(status)));
    QTRY_COMPARE(localServer()->openConnections(), 0);
}

// Four never-paired addresses post 7.5 MB bodies over and over while the paired tablet asks the
// terminal something every 100 ms and a 10 ms timer runs. Every stranger's request is refused
// unread, the tablet is answered each time, and the longest pause of the timer and the slowest
// answer are reported. The bounds here are loose, so that a loaded machine does not fail the
// test; the benchmark bench_strangers holds the figures to 50 ms and 100 ms.
void TestStrangers::bigBodiesDoNotStallTheTill()
{
    const int seconds = qEnvironmentVariableIntValue("ZELU_STRANGERS_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("ZELU_STRANGERS_SECONDS")
                            : 5;
    auto tablet = peerAt(6);
    QVERIFY(pairStaff(*tablet));
    const QByteArray body = postRequest("POST", paddedPost(7'500'000), false);

    bool running = true;
    QMap<int, int> strangerAnswers;
    std::function<void(int)> sendFrom = [&](int n) {
        if (!running)
            return;
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = socket.get();
        s->bind(QHostAddress(u"127.0.0.%1"_s.arg(101 + n)));
        auto reply = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        const auto finish = [&, s, reply, done, n] {
            if (*done)
                return;
            *done = true;
            reply->append(s->readAll());
            ++strangerAnswers[reply->startsWith("HTTP/1.1 ") ? reply->mid(9, 3).toInt() : 0];
            s->deleteLater();
            QTimer::singleShot(0, this, [&sendFrom, n] { sendFrom(n); });
        };
        connect(s, &QTcpSocket::readyRead, this, [s, reply] { reply->append(s->readAll()); });
        connect(s, &QTcpSocket::disconnected, this, finish);
        connect(s, &QTcpSocket::errorOccurred, this, finish);
        connect(s, &QTcpSocket::connected, this, [s, &body] { s->write(body); });
        s->connectToHost(QHostAddress::LocalHost, localServer()->port());
        socket.release(); // deleted by itself once answered
    };
    for (int n = 0; n < 4; ++n)
        sendFrom(n);

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start(10);

    QList<qint64> replyMs;
    int asked = 0;
    int tabletFailures = 0;
    QTimer asker;
    connect(&asker, &QTimer::timeout, this, [&] {
        ++asked;
        const qint64 sent = clock.elapsed();
        tablet->get(QStringLiteral("get_connect"), QString(), [&, sent](standin::PeerReply reply) {
            if (reply.text() != u"connected"_s)
                ++tabletFailures;
            replyMs << clock.elapsed() - sent;
        });
    });
    asker.start(100);
    QTest::qWait(seconds * 1000);
    asker.stop();
    running = false;
    QTRY_VERIFY2_WITH_TIMEOUT(replyMs.size() == asked,
                              qPrintable(u"%1 of %2 questions of the tablet answered"_s.arg(replyMs.size()).arg(asked)),
                              30000);
    QVERIFY(asked > 0);
    ticker.stop();
    QTest::qWait(200); // the senders under way end

    const qint64 slowest = *std::max_element(replyMs.cbegin(), replyMs.cend());
    qInfo().noquote() << "longest pause of the 10 ms timer:" << longestStall << "ms; slowest answer to the tablet:"
                      << slowest << "ms of" << replyMs.size() << "; strangers' answers by status:" << strangerAnswers;
    QCOMPARE(tabletFailures, 0);
    // The strangers never had a body read: only refusals (or a connection closed on the sender).
    QVERIFY(!strangerAnswers.isEmpty());
    for (auto it = strangerAnswers.cbegin(); it != strangerAnswers.cend(); ++it)
        QVERIFY2(it.key() == 413 || it.key() == 0, qPrintable(u"a stranger was answered %1"_s.arg(it.key())));
    QVERIFY2(longestStall < 1000, qPrintable(u"the event loop stalled %1 ms"_s.arg(longestStall)));
    QVERIFY2(slowest < 2000, qPrintable(u"the tablet waited %1 ms"_s.arg(slowest)));
}

void TestStrangers::codeBearersPairWhileStrangersHoldConnections_data()
{
    QTest::addColumn<int>("addresses");
    // 14 addresses of 32 connections fill the strangers' whole share; 16 ask for more than it.
    QTest::newRow("14 stranger addresses") << 14;
    QTest::newRow("16 stranger addresses") << 16;
}

// Never-paired addresses open every connection they can, keep them past the idle time-out with a
// GET now and then, and reopen what the server closes. With the pairing page open, the shop's
// tablet and a display that send the page's code still pair, and the paired tablet is served;
// the strangers never hold more than their share; the till's event loop keeps its pace. The
// strangers stop by themselves after a bounded number of rounds.
void TestStrangers::codeBearersPairWhileStrangersHoldConnections()
{
    QFETCH(int, addresses);
    raiseOpenFileLimit();
    const LanSettings saved = lanSettings();
    lanSettings().idleTimeoutMs = 2000;
    const auto restore = qScopeGuard([&saved] { lanSettings().idleTimeoutMs = saved.idleTimeoutMs; });
    const QString code = newStaffPairingCode(); // the pairing page opens
    const int perAddress = lanSettings().maxConnectionsPerAddress + 8;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start(10);

    std::vector<std::vector<std::unique_ptr<QTcpSocket>>> held;
    held.resize(std::size_t(addresses));
    int opened = 0;
    // Each address tops its connections up to more than it may hold; those the server keeps send a
    // GET to stay open (their answers are read and dropped).
    const auto round = [&] {
        for (int a = 0; a < addresses; ++a) {
            auto &mine = held[std::size_t(a)];
            std::erase_if(mine, [](const std::unique_ptr<QTcpSocket> &s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            });
            for (const auto &s : mine) {
                s->readAll();
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write("GET /scan HTTP/1.1\r\nHost: terminal\r\n\r\n");
            }
            while (int(mine.size()) < perAddress) {
                auto s = std::make_unique<QTcpSocket>();
                s->bind(QHostAddress(u"127.0.4.%1"_s.arg(1 + a)));
                s->connectToHost(QHostAddress::LocalHost, localServer()->port());
                mine.push_back(std::move(s));
                ++opened;
            }
        }
    };
    const auto strangersOpen = [&] {
        int n = 0;
        for (const auto &mine : held)
            n += int(std::count_if(mine.cbegin(), mine.cend(), [](const std::unique_ptr<QTcpSocket> &s) {
                return s->state() == QAbstractSocket::ConnectedState;
            }));
        return n;
    };
    // Rounds until the strangers have held their share past the idle time-out (bounded: a loaded
    // machine takes more rounds).
    const int share = lanSettings().maxConnections - lanSettings().connectionsKeptForDevices -
                      lanSettings().connectionsForRegistration;
    QElapsedTimer holding;
    holding.start();
    for (int r = 0; r < 40 && (holding.elapsed() < lanSettings().idleTimeoutMs + 500 ||
                               localServer()->openConnections() < share);
         ++r) {
        round();
        QTest::qWait(300);
    }
    QVERIFY2(localServer()->openConnections() >= share,
             qPrintable(u"the strangers hold only %1"_s.arg(localServer()->openConnections())));
    const int strangersHold = localServer()->openConnections();
    QVERIFY2(strangersHold <= lanSettings().maxConnections - lanSettings().connectionsKeptForDevices,
             qPrintable(u"strangers hold %1 connections"_s.arg(strangersHold)));

    // The shop's tablet and display, each with the page's code, while the strangers go on.
    auto tablet = peerAt(6);
    auto display = peerAt(7);
    round();
    const standin::PeerReply paired =
        tablet->postAndWait(u"register_staff_device"_s, staffJson(u"shop-tablet"_s, code));
    round();
    const standin::PeerReply registered = display->postAndWait(u"register_customer_display_device"_s,
                                                               withCode(deviceJson(u"shop-display"_s), code));
    round();
    const standin::PeerReply served = tablet->getAndWait(u"get_connect"_s, QString());
    const int heldAtEnd = strangersOpen();
    ticker.stop();
    held.clear();
    QTRY_COMPARE_WITH_TIMEOUT(localServer()->openConnections(), 0, 10000);
    qInfo().noquote() << opened << "connections opened by" << addresses << "addresses; held" << strangersHold
                      << "then" << heldAtEnd << "; longest pause of the 10 ms timer:" << longestStall << "ms";

    QCOMPARE(paired.status, 200);
    QCOMPARE(staffClientList().size(), std::size_t(1));
    QCOMPARE(staffClientList()[0].client_ip, u"127.0.0.6"_s);
    QCOMPARE(registered.status, 200);
    QCOMPARE(customerDisplayDeviceList().size(), std::size_t(1));
    QCOMPARE(customerDisplayDeviceList()[0].ip, u"127.0.0.7"_s);
    QCOMPARE(served.text(), u"connected"_s);
    QVERIFY2(longestStall < 1000, qPrintable(u"the event loop stalled %1 ms"_s.arg(longestStall)));
}

QTEST_GUILESS_MAIN(TestStrangers)
#include "tst_strangers.moc"
