// Strangers on the shop's network against the local server: however many addresses they use and
// however much they send, the shop's own devices still pair with the cashier's tap, their bodies
// are refused before they are read, and the till's event loop keeps its pace.

#include "lanfixture.h"

#include "lan/postcommands.h"

#include "common/errorreport.h"
#include "common/keyvaluestore.h"
#include "common/memorytrim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QScopeGuard>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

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


// Sends requests from several loopback addresses at once over kept-alive connections, one
// connection per address, each waiting for its answer before sending the next. `make(n)` builds
// the n-th request; `answered(n, status, body)` hears its answer (status 0: the connection broke
// first). A connection the server closes is opened again. Ends when `total` requests have their
// answers or after `timeoutMs`; returns how many were answered.
class Flood : public QObject
{
public:
    using Make = std::function<QByteArray(int n)>;
    using Answered = std::function<void(int n, int status, const QByteArray &body)>;

    int run(const QStringList &hosts, int total, Make make, Answered answered, int timeoutMs = 120000)
    {
        m_total = total;
        m_make = std::move(make);
        m_answered = std::move(answered);
        for (const QString &host : hosts)
            open(host);
        QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
        if (m_done < m_total)
            m_loop.exec();
        m_links.clear();
        return m_done;
    }

private:
    struct Link {
        QString host;
        std::unique_ptr<QTcpSocket> socket;
        QByteArray buffer;
        int n = -1; // the request awaiting its answer
    };

    void open(const QString &host)
    {
        auto link = std::make_shared<Link>();
        link->host = host;
        link->socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = link->socket.get();
        connect(s, &QTcpSocket::connected, this, [this, link] { next(*link); });
        connect(s, &QTcpSocket::readyRead, this, [this, link] { read(*link); });
        connect(s, &QTcpSocket::disconnected, this, [this, link] { broken(link); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, link] { broken(link); });
        m_links.push_back(link);
        s->bind(QHostAddress(host));
        s->connectToHost(QHostAddress::LocalHost, localServer()->port());
    }

    void next(Link &link)
    {
        if (m_sent >= m_total)
            return;
        link.n = m_sent++;
        link.socket->write(m_make(link.n));
    }

    void read(Link &link)
    {
        link.buffer += link.socket->readAll();
        for (;;) {
            const qsizetype end = link.buffer.indexOf("\r\n\r\n");
            if (end < 0 || link.n < 0)
                return;
            qint64 length = 0;
            for (const QByteArray &line : link.buffer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (link.buffer.size() < end + 4 + length)
                return;
            const int status = link.buffer.startsWith("HTTP/1.1 ") ? link.buffer.mid(9, 3).toInt() : 0;
            const QByteArray body = link.buffer.mid(end + 4, length);
            link.buffer.remove(0, end + 4 + length);
            finish(link, status, body);
            next(link);
        }
    }

    void broken(const std::shared_ptr<Link> &link)
    {
        if (!link->socket)
            return;
        if (link->n >= 0)
            finish(*link, 0, {});
        link->socket.release()->deleteLater();
        std::erase(m_links, link);
        if (m_sent < m_total)
            QTimer::singleShot(0, this, [this, host = link->host] { open(host); });
    }

    void finish(Link &link, int status, const QByteArray &body)
    {
        const int n = std::exchange(link.n, -1);
        m_answered(n, status, body);
        if (++m_done >= m_total)
            m_loop.quit();
    }

    int m_total = 0;
    int m_sent = 0;
    int m_done = 0;
    Make m_make;
    Answered m_answered;
    std::vector<std::shared_ptr<Link>> m_links;
    QEventLoop m_loop;
};

// A POST of `body` as sent on a kept-alive connection.
QByteArray keptAlivePost(const QByteArray &body)
{
    return "POST / HTTP/1.1\r\nHost: terminal\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray message(const QString &command, const QString &data)
{
    return json::dump(HttpPost{command, data}.toJson());
}

// The addresses 127.0.0.<first> .. 127.0.0.<first + count - 1>.
QStringList loopbackHosts(int first, int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << u"127.0.0.%1"_s.arg(first + i);
    return hosts;
}

// The process's resident memory in KB, from the kernel's account of it.
qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A stand-in for the messaging service that takes error reports, on 127.0.0.1 at a free port. It
// counts the reports it received and the most connections it had open at once; while holding, it
// answers none, so the posts stay in flight.
class ReportService : public QObject
{
public:
    ReportService()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_open;
                mostOpen = std::max(mostOpen, m_open);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { take(socket, *buffer); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --m_open;
                    socket->deleteLater();
                });
                m_sockets.push_back(socket);
            }
        });
    }

    QString endpoint() const { return u"http://127.0.0.1:%1/api/notify"_s.arg(m_server.serverPort()); }
    void hold(bool on) { m_hold = on; }
    // Drops every connection, so that posts held in flight end.
    void closeAll()
    {
        for (const QPointer<QTcpSocket> &s : m_sockets)
            if (s)
                s->abort();
        m_sockets.clear();
    }

    int reports = 0;
    int mostOpen = 0;

private:
    void take(QTcpSocket *socket, QByteArray &buffer)
    {
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qint64 length = 0;
            for (const QByteArray &line : buffer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            buffer.remove(0, end + 4 + length);
            ++reports;
            if (!m_hold)
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        }
    }

    QTcpServer m_server;
    std::vector<QPointer<QTcpSocket>> m_sockets;
    int m_open = 0;
    bool m_hold = false;
};
} // namespace

class TestStrangers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startLan(QStringLiteral("strangers")));
        appState().appStorage = std::make_shared<KeyValueStore>(docsDir().filePath(u"settings.json"_s));
    }
    void init()
    {
        resetLan();
        closeStaffPairing();
    }
    void cleanup()
    {
        closeStaffPairing();
        QVERIFY(appState().appStorage->removeMany({errorreport::endpointKey, errorreport::tokenKey}).ok());
    }
    void shopDevicePairsWhateverStrangersSend_data();
    void shopDevicePairsWhateverStrangersSend();
    void bodiesAreBoundBySender_data();
    void bodiesAreBoundBySender();
    void headerPastItsBoundIsRefused_data();
    void headerPastItsBoundIsRefused();
    void bigBodiesDoNotStallTheTill();
    void codeBearersPairWhileStrangersHoldConnections_data();
    void codeBearersPairWhileStrangersHoldConnections();
    void spentCodePairsAndMarksNothing_data();
    void spentCodePairsAndMarksNothing();
    void badRequestsPostFewReports_data();
    void badRequestsPostFewReports();
    void reportsInFlightAreFew();
    void knownDeviceFailureIsReportedOnce_data();
    void knownDeviceFailureIsReportedOnce();
    void reportsFlowAgainInTheNextWindow();
    void rightCodeAroundTheLastWrongGuess_data();
    void rightCodeAroundTheLastWrongGuess();
    void tabletPairsByTheTapWhileAStrangerSpendsEveryCode();

private:
    // Error reports go to a stand-in service at `endpoint`, with a fresh window of the bounds.
    static void reportTo(const QString &endpoint)
    {
        QVERIFY(appState().appStorage->setText(errorreport::endpointKey, endpoint).ok());
        QVERIFY(appState().appStorage->setText(errorreport::tokenKey, u"TestToken43"_s).ok());
        ErrorReporter::instance().setLimits(errorreport::Limits{});
    }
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
    QTest::newRow("11 addresses, staff device without the code") << 11 << u"register_staff_device"_s << false;
}

// Strangers at 11 or 40 addresses send every kind of registration with wrong codes, which spends
// the page's code and fills the waiting list. The shop's device then asks. With the page's code it
// is not paired or marked by the spent code, but listed; the cashier opens the page again and the
// device pairs with the new code at once, and stays paired while the strangers go on. Without a
// code it is listed for the cashier and one tap adds it. No stranger pairs.
void TestStrangers::shopDevicePairsWhateverStrangersSend()
{
    QFETCH(int, strangers);
    QFETCH(QString, command);
    QFETCH(bool, withPageCode);
    QString code = newStaffPairingCode();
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
                QVERIFY2(status == 200 || status == 202 || status == 403, qPrintable(QString::number(status)));
            }
    };
    flood();
    flood();
    QVERIFY(pairingGuard().codeSpent());
    // Every kind waits for the cashier, unmarked, each at its own address.
    const int listedKinds = 3;
    QCOMPARE(int(pendingDevices().size()),
             std::min(lanSettings().pendingDevicesLimit, listedKinds * strangers));

    auto shop = peerAt(6);
    const QString id = u"shop-device"_s;
    const bool staff = command == u"register_staff_device"_s;
    const auto shopRequest = [&](const QString &sent) {
        return shop->postAndWait(command, registration(command, id, sent)).status;
    };
    const auto &pending = pendingDevices();
    const auto waitingShop = [&pending] {
        return std::find_if(pending.cbegin(), pending.cend(),
                            [](const PendingDevice &p) { return p.peer == u"127.0.0.6"_s; });
    };
    if (withPageCode) {
        QCOMPARE(shopRequest(code), staff ? 200 : 202);
        QVERIFY(waitingShop() != pending.cend());
        QVERIFY(!waitingShop()->withCode);
        code = newStaffPairingCode(); // the cashier opens the page again
        QCOMPARE(shopRequest(code), 200);
        flood(); // the strangers go on
        flood();
    } else {
        QCOMPARE(shopRequest(QString()), staff ? 200 : 202);
        const auto at = waitingShop();
        QVERIFY(at != pending.cend());
        QCOMPARE(at->id, id);
        QVERIFY(!at->withCode);
        QCOMPARE(int(pending.size()), std::min(lanSettings().pendingDevicesLimit, listedKinds * strangers + 1));
        QVERIFY(approvePendingDevice(std::size_t(at - pending.cbegin()))); // the cashier's tap
    }

    if (staff) {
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

void TestStrangers::spentCodePairsAndMarksNothing_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &command : kRegistrations)
        QTest::newRow(qPrintable(command)) << command;
}

// Wrong codes spend the page's code; then every code from 1000 to 9999 is sent, from 150
// addresses, through the registration command, the right one last. None pairs or registers a device, none is
// marked as having sent the page's code (so the right one is not listed first), each waits at the address it
// came from, and the right code is answered as every wrong one. The code stays spent. Once the cashier opens
// the page again, the shop's device pairs with the new code at once.
void TestStrangers::spentCodePairsAndMarksNothing()
{
    QFETCH(QString, command);
    const QString code = newStaffPairingCode();
    auto guesser = peerAt(90);
    for (int i = 0; i < lanSettings().pairingWrongCodes; ++i)
        guesser->postAndWait(command, registration(command, u"w%1"_s.arg(i), wrongCode(code, i)));
    QVERIFY(pairingGuard().codeSpent());

    QMap<QByteArray, int> answers; // "status body" and how often
    QByteArray rightAnswer;
    const QStringList hosts = loopbackHosts(100, 150);
    // Every code from 1000 to 9999, the page's own last: no later request from its address takes
    // its place on the page.
    const auto guessOf = [right = code.toInt()](int n) {
        const int guess = 1000 + n;
        return QString::number(n == 8999 ? right : guess >= right ? guess + 1 : guess);
    };
    const int answered = Flood().run(
        hosts, 9000,
        [&](int n) {
            return keptAlivePost(message(command, registration(command, u"g%1"_s.arg(n), guessOf(n))));
        },
        [&](int n, int status, const QByteArray &body) {
            const QByteArray answer = QByteArray::number(status) + ' ' + body;
            ++answers[answer];
            if (guessOf(n) == code)
                rightAnswer = answer;
        });
    QCOMPARE(answered, 9000);
    QVERIFY(staffPairingOpen()); // all of it within one opening of the page
    QCOMPARE(staffPairingCodeInForce(), code);
    QVERIFY(pairingGuard().codeSpent());
    QCOMPARE(pairingGuard().wrongCodes(), lanSettings().pairingWrongCodes);

    QVERIFY(staffClientList().empty());
    QVERIFY(posRemoteDeviceList().empty());
    QVERIFY(customerDisplayDeviceList().empty());
    for (const PendingDevice &waiting : pendingDevices()) {
        QVERIFY2(!waiting.withCode, qPrintable(u"%1 from %2 is marked"_s.arg(waiting.id, waiting.peer)));
        QVERIFY(approvalOf(waiting) != Approval::pairs);
    }
    QVERIFY(!pendingDevices().empty());
    for (const PendingDevice &waiting : pendingDevices())
        QVERIFY2(hosts.contains(waiting.peer), qPrintable(waiting.peer));
    QVERIFY(!rightAnswer.isEmpty());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.firstKey(), rightAnswer);
    // Not paired or registered: a staff device is told so by the empty reply, the others by the status.
    QVERIFY2(command == u"register_staff_device"_s ? rightAnswer == "200 " : !rightAnswer.startsWith("200"),
             rightAnswer.constData());

    // The cashier opens the page again: the shop's device pairs with the new code.
    const QString fresh = newStaffPairingCode();
    auto shop = peerAt(6);
    QCOMPARE(shop->postAndWait(command, registration(command, u"shop-device"_s, fresh)).status, 200);
    QCOMPARE(staffClientList().size() + posRemoteDeviceList().size() + customerDisplayDeviceList().size(),
             std::size_t(1));
}

namespace
{

// The n-th of the malformed requests a sender makes: bodies that are not UTF-8 or not an object,
// a message whose argument is not text, registrations and a kitchen display's command whose
// records do not read, and a GET whose argument does not decode.
QByteArray malformed(int n)
{
    switch (n % 7) {
    case 0:
        return keptAlivePost("\xff\xfe{}");
    case 1:
        return keptAlivePost("[1,2,3]");
    case 2:
        return keptAlivePost(R"({"command":"register_staff_device","data":{}})");
    case 3:
        return keptAlivePost(message(u"register_staff_device"_s, u"not json"_s));
    case 4:
        return keptAlivePost(message(u"register_customer_display_device"_s, u"{"_s));
    case 5:
        return keptAlivePost(message(u"kds.order_temp_update_kds_success_status"_s, u"[]"_s));
    default:
        return "GET /?json=%25%25notbase64 HTTP/1.1\r\nHost: terminal\r\n\r\n";
    }
}

} // namespace

void TestStrangers::badRequestsPostFewReports_data()
{
    QTest::addColumn<QString>("sender"); // "strangers" or "paired"
    QTest::addColumn<int>("fewestReports");
    QTest::addColumn<int>("mostReports");
    // Never-paired senders at 20 addresses: their malformed requests are theirs, not the terminal's.
    QTest::newRow("strangers") << u"strangers"_s << 0 << 0;
    // A paired tablet gone wrong: its failures are reported, a few in each window.
    QTest::newRow("paired device") << u"paired"_s << 1 << 20;
}

// 20,000 malformed requests (after 1,000 to warm up) post at most a few error reports to the
// messaging service, none for senders that never paired, and the terminal grows less than 20 MB
// (its resident memory, measured by the kernel). What is not reported is counted.
void TestStrangers::badRequestsPostFewReports()
{
    QFETCH(QString, sender);
    QFETCH(int, fewestReports);
    QFETCH(int, mostReports);
    ReportService service;
    reportTo(service.endpoint());
    ErrorReporter &reporter = ErrorReporter::instance();
    QStringList hosts = loopbackHosts(100, 20);
    if (sender == u"paired"_s) {
        auto tablet = peerAt(6);
        QVERIFY(pairStaff(*tablet));
        hosts = {u"127.0.0.6"_s};
    }
    QLoggingCategory::setFilterRules(u"zelu.lan.info=false\nzelu.lan.warning=false\nzelu.errorreport.warning=false"_s);
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QMap<int, int> statuses;
    const auto count = [&statuses](int, int status, const QByteArray &) { ++statuses[status]; };

    QCOMPARE(Flood().run(hosts, 1000, malformed, count), 1000);
    QTRY_COMPARE(reporter.inFlight(), 0);
    releaseFreedMemory();
    const qint64 before = residentKb();
    const std::int64_t droppedBefore = reporter.droppedForBounds();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Flood().run(hosts, 20000, malformed, count), 20000);
    const qint64 tookMs = clock.elapsed();
    QTRY_COMPARE(reporter.inFlight(), 0);
    releaseFreedMemory();
    const qint64 after = residentKb();
    qInfo().noquote() << sender << ": 20,000 requests in" << tookMs << "ms;" << service.reports
                      << "reports; dropped past the bounds:" << reporter.droppedForBounds() - droppedBefore
                      << "; resident" << before / 1024 << "MB then" << after / 1024 << "MB; answers" << statuses;

    QVERIFY(!statuses.contains(200));
    QVERIFY2(service.reports >= fewestReports && service.reports <= mostReports,
             qPrintable(u"%1 reports"_s.arg(service.reports)));
    if (mostReports > 0)
        QVERIFY(reporter.droppedForBounds() - droppedBefore > 0);
    QVERIFY(before > 0);
    QVERIFY2(after - before < 20 * 1024, qPrintable(u"grew %1 KB"_s.arg(after - before)));
}

// While the messaging service holds its answers, a paired device's failures keep at most three
// reports in flight; the rest are dropped and counted, and the held ones end when the service
// lets go.
void TestStrangers::reportsInFlightAreFew()
{
    ReportService service;
    service.hold(true);
    reportTo(service.endpoint());
    ErrorReporter &reporter = ErrorReporter::instance();
    auto tablet = peerAt(6);
    QVERIFY(pairStaff(*tablet));
    QLoggingCategory::setFilterRules(u"zelu.lan.warning=false\nzelu.errorreport.warning=false"_s);
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const std::int64_t droppedBefore = reporter.droppedForBounds();
    QCOMPARE(Flood().run({u"127.0.0.6"_s}, 60, malformed, [](int, int, const QByteArray &) {}), 60);
    QTRY_COMPARE(service.reports, reporter.limits().inFlight);
    QCOMPARE(reporter.inFlight(), reporter.limits().inFlight);
    QVERIFY(service.mostOpen <= reporter.limits().inFlight);
    QVERIFY(reporter.droppedForBounds() - droppedBefore >= 60 - 2 * reporter.limits().inFlight);
    service.hold(false);
    service.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(reporter.inFlight(), 0, 20000);
}

void TestStrangers::knownDeviceFailureIsReportedOnce_data()
{
    QTest::addColumn<QString>("sender"); // staff, remote, display, stranger
    QTest::addColumn<QString>("request"); // command, body, get
    for (const QString &sender : {u"staff"_s, u"remote"_s, u"display"_s, u"stranger"_s})
        for (const QString &request : {u"command"_s, u"body"_s, u"get"_s})
            QTest::addRow("%s, %s", qPrintable(sender), qPrintable(request)) << sender << request;
}

// One failing request of a paired tablet, a registered remote terminal or display is reported
// once; a never-paired sender's is not. A later failure of the paired tablet (reported once)
// shows every report the first made has been posted.
void TestStrangers::knownDeviceFailureIsReportedOnce()
{
    QFETCH(QString, sender);
    QFETCH(QString, request);
    ReportService service;
    reportTo(service.endpoint());
    ErrorReporter &reporter = ErrorReporter::instance();
    auto tablet = peerAt(6);
    QVERIFY(pairStaff(*tablet, u"t6"_s));
    auto remote = peerAt(7);
    QVERIFY(registerDevice(*remote, u"register_remote_device"_s, deviceJson(u"pos-7"_s)));
    auto display = peerAt(8);
    QVERIFY(registerDevice(*display, u"register_customer_display_device"_s, deviceJson(u"cd-8"_s)));
    auto stranger = peerAt(9);
    standin::PeerStandIn &peer = sender == u"staff"_s ? *tablet
                                 : sender == u"remote"_s ? *remote
                                 : sender == u"display"_s ? *display
                                                           : *stranger;
    const QString host = peer.ownAddress().toString();
    int status = 0;
    if (request == u"command"_s) {
        const QString command = sender == u"staff"_s    ? u"staff.print_table_and_qrcode"_s
                                : sender == u"remote"_s ? u"PosLogHelper.insert"_s
                                : sender == u"display"_s ? u"change_customer_by_phone"_s
                                                          : u"register_customer_display_device"_s;
        status = peer.postAndWait(command, u"{"_s).status;
    } else if (request == u"body"_s) {
        status = exchange(host, keptAlivePost("\xff\xfe{}"));
    } else {
        status = exchange(host, "GET /?json=%25%25notbase64 HTTP/1.1\r\nHost: terminal\r\n\r\n");
    }
    QVERIFY2(status >= 400, qPrintable(QString::number(status)));
    const int expected = sender == u"stranger"_s ? 0 : 1;
    QCOMPARE(tablet->postAndWait(u"staff.print_table_and_qrcode"_s, u"{"_s).status, 400);
    QTRY_VERIFY(service.reports >= expected + 1);
    QTRY_COMPARE(reporter.inFlight(), 0);
    QCOMPARE(service.reports, expected + 1);
}

// Past the window's share reports are dropped; once the window has passed they flow again.
void TestStrangers::reportsFlowAgainInTheNextWindow()
{
    ReportService service;
    reportTo(service.endpoint());
    ErrorReporter &reporter = ErrorReporter::instance();
    std::int64_t now = 1000;
    errorreport::Limits limits;
    limits.clockMs = [&now] { return now; };
    reporter.setLimits(limits);
    const auto restore = qScopeGuard([&reporter] { reporter.setLimits(errorreport::Limits{}); });
    auto tablet = peerAt(6);
    QVERIFY(pairStaff(*tablet, u"t6"_s));
    const auto fail = [&] {
        QCOMPARE(tablet->postAndWait(u"staff.print_table_and_qrcode"_s, u"{"_s).status, 400);
        QTRY_COMPARE(reporter.inFlight(), 0);
    };
    for (int i = 0; i < limits.perWindow + 5; ++i)
        fail();
    QCOMPARE(service.reports, limits.perWindow);
    now += limits.windowMs - 1;
    fail();
    QCOMPARE(service.reports, limits.perWindow);
    now += 1;
    fail();
    QCOMPARE(service.reports, limits.perWindow + 1);
    for (int i = 0; i < limits.perWindow + 5; ++i)
        fail();
    QCOMPARE(service.reports, 2 * limits.perWindow);
}

void TestStrangers::rightCodeAroundTheLastWrongGuess_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("wrongBefore");
    for (const QString &command : kRegistrations)
        for (int wrong : {lanSettings().pairingWrongCodes - 1, lanSettings().pairingWrongCodes})
            QTest::addRow("%s after %d wrong", qPrintable(command), wrong) << command << wrong;
}

// The shop's device sends the page's code just before or just after the wrong guess that spends
// it: before, it pairs; after, it waits unmarked for the cashier, and nothing pairs.
// The cashier opens the page again: the new code has its whole share of guesses, and a device
// sending it after one guess short of the share pairs at once.
void TestStrangers::rightCodeAroundTheLastWrongGuess()
{
    QFETCH(QString, command);
    QFETCH(int, wrongBefore);
    QString code = newStaffPairingCode();
    auto guesser = peerAt(90);
    const auto guess = [&](int count) {
        for (int i = 0; i < count; ++i)
            guesser->postAndWait(command, registration(command, u"w%1"_s.arg(i), wrongCode(code, i)));
    };
    guess(wrongBefore);
    auto shop = peerAt(6);
    const int status = shop->postAndWait(command, registration(command, u"shop"_s, code)).status;
    const bool spent = wrongBefore >= lanSettings().pairingWrongCodes;
    QCOMPARE(pairingGuard().codeSpent(), spent);
    QCOMPARE(status, !spent || command == u"register_staff_device"_s ? 200 : 202);
    QCOMPARE(std::any_of(pendingDevices().cbegin(), pendingDevices().cend(),
                         [](const PendingDevice &p) { return p.peer == u"127.0.0.6"_s; }),
             spent);
    QCOMPARE(isKnownDevice(u"127.0.0.6"_s), !spent);
    QVERIFY(!isKnownDevice(u"127.0.0.90"_s));
    for (const PendingDevice &p : pendingDevices())
        QVERIFY2(!p.withCode, qPrintable(p.peer));

    code = newStaffPairingCode(); // the cashier opens the page again
    QVERIFY(!pairingGuard().codeSpent());
    QVERIFY(pendingDevices().empty());
    guess(lanSettings().pairingWrongCodes - 1);
    auto second = peerAt(16);
    QCOMPARE(second->postAndWait(command, registration(command, u"shop-2"_s, code)).status, 200);
    QVERIFY(isKnownDevice(u"127.0.0.16"_s));
    QVERIFY(!isKnownDevice(u"127.0.0.90"_s));
}

// A stranger that watches for the pairing page: it asks to pair over and over, so each code the
// page makes is spent by its wrong guesses within moments of the opening, before anyone types it.
class CodeSpender : public QObject
{
public:
    explicit CodeSpender(int host) : m_peer(peerAt(host)) { guess(); }
    ~CodeSpender() override { m_stopped = true; }
    int guesses() const { return m_guesses; }

private:
    void guess()
    {
        if (m_stopped)
            return;
        ++m_guesses;
        // Named as the shop's tablet names itself, with an id of its own.
        m_peer->post(
            u"register_staff_device"_s,
            json::dumpText(SyncStaffDeviceModel{u"spender"_s, u"Tablet-1"_s, QString(),
                                                QString::number(1000 + m_guesses % 9000)}
                               .toJson()),
            [this](const standin::PeerReply &) { QTimer::singleShot(1, this, [this] { guess(); }); });
    }

    std::unique_ptr<standin::PeerStandIn> m_peer;
    int m_guesses = 0;
    bool m_stopped = false;
};

// At each of three openings of the page the stranger spends the code before the shop's tablet
// sends it. The tablet is not paired by the code, nor marked, but listed at its own address
// beside the stranger's row (same name, its own address), and the cashier's tap on the tablet's
// row pairs it: its next request is answered as a paired device's. The stranger pairs nothing, and
// every tablet paired before stays paired.
void TestStrangers::tabletPairsByTheTapWhileAStrangerSpendsEveryCode()
{
    CodeSpender stranger(90);
    const QString strangerAt = u"127.0.0.90"_s;
    for (int opening = 0; opening < 3; ++opening) {
        const QString code = newStaffPairingCode(); // the cashier opens the page
        // The stranger's guesses come over HTTP: on a busy till that may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(pairingGuard().codeSpent(), 60000);
        auto tablet = peerAt(6 + opening);
        const QString tabletAt = tablet->ownAddress().toString();
        const QString tabletJson = json::dumpText(
            SyncStaffDeviceModel{u"tablet-%1"_s.arg(opening), u"Tablet-1"_s, QString(), code}.toJson());
        const auto sent = tablet->postAndWait(u"register_staff_device"_s, tabletJson);
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.text(), QString());
        QVERIFY(!isKnownDevice(tabletAt));

        // The page's rows: the tablet's and the stranger's, each at the address it came from.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(pendingDevices().cbegin(), pendingDevices().cend(),
                                             [&](const PendingDevice &p) { return p.peer == strangerAt; }),
                                 60000);
        std::optional<std::size_t> tabletRow;
        for (std::size_t i = 0; i < pendingDevices().size(); ++i) {
            const PendingDevice &p = pendingDevices()[i];
            QVERIFY2(!p.withCode, qPrintable(p.peer));
            QCOMPARE(p.kind, DeviceKind::staffDevice);
            QVERIFY2(p.peer == tabletAt || p.peer == strangerAt, qPrintable(p.peer));
            QCOMPARE(p.id, p.peer == tabletAt ? u"tablet-%1"_s.arg(opening) : u"spender"_s);
            if (p.peer == tabletAt)
                tabletRow = i;
        }
        QVERIFY(tabletRow);
        QCOMPARE(approvalOf(pendingDevices()[*tabletRow]), Approval::addsWithoutCode);
        QVERIFY(approvePendingDevice(*tabletRow)); // the cashier's tap

        QVERIFY(isKnownDevice(tabletAt));
        const auto again = tablet->postAndWait(u"register_staff_device"_s, tabletJson);
        QCOMPARE(again.status, 200);
        QCOMPARE(tablet->getAndWait(u"get_connect"_s, QString()).text(), u"connected"_s);
        QCOMPARE(int(staffClientList().size()), opening + 1);
        QVERIFY(!isKnownDevice(strangerAt));
        QVERIFY(pairingGuard().codeSpent());
        if (opening > 0) {
            // Another address with the id of the first tablet: its row moves nothing.
            auto forger = peerAt(66);
            const QString forged =
                json::dumpText(SyncStaffDeviceModel{u"tablet-0"_s, u"Tablet-1"_s, QString(), code}.toJson());
            QCOMPARE(forger->postAndWait(u"register_staff_device"_s, forged).text(), QString());
            const auto row = std::find_if(pendingDevices().cbegin(), pendingDevices().cend(),
                                          [](const PendingDevice &p) { return p.peer == u"127.0.0.66"_s; });
            QVERIFY(row != pendingDevices().cend());
            QCOMPARE(approvalOf(*row), Approval::listedElsewhere);
            QVERIFY(!approvePendingDevice(std::size_t(row - pendingDevices().cbegin())));
            QVERIFY(isKnownDevice(u"127.0.0.6"_s));
            QVERIFY(!isKnownDevice(u"127.0.0.66"_s));
        }
        closeStaffPairing();
    }
    QVERIFY(stranger.guesses() >= 3 * lanSettings().pairingWrongCodes);
    for (const StaffClientObjectBoxStruct &c : staffClientList())
        QVERIFY2(c.client_ip != strangerAt && c.client_guid != u"spender"_s, qPrintable(c.client_ip));
}

QTEST_GUILESS_MAIN(TestStrangers)
#include "tst_strangers.moc"
