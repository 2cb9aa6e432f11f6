/*
 * Checks the error-report path: the text line built from shop, branch, message and place, its
 * form-encoded POST to the endpoint named in settings, and the network-presence probe. Settings
 * come from a key-value store that init() places in appState() and clears of the report keys, so
 * each test writes its own endpoint, token and presence host. A small in-process HTTP server
 * receives the request and keeps its raw bytes, so tests can read the request line, headers and
 * form body. Sending is asynchronous: tests watch the ErrorReporter singleton's delivered and
 * dropped signals with QSignalSpy and wait with QTRY_COMPARE, which runs the event loop.
 */
#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/keyvaluestore.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// A stand-in for the messaging service: takes one HTTP request, keeps it and answers 200.
class StandInService : public QObject
{
    Q_OBJECT
public:
    // Port 0 lets the system pick a free port, read back through port().
    StandInService()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            // Bytes may arrive over several readyRead calls, so they are appended and the reply
            // waits until the headers' blank line and Content-Length body bytes are all in.
            // Example: headers ending at index 100 with Content-Length 20 are answered once m_raw
            // holds 124 bytes.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // m_raw is one buffer for every connection, so the accessors describe a single
                // request; each test expects at most one.
                m_raw += socket->readAll();
                const qsizetype headerEnd = m_raw.indexOf("\r\n\r\n");
                if (headerEnd < 0 || m_raw.size() < headerEnd + 4 + contentLength())
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                              "Connection: close\r\n\r\n{}");
                socket->disconnectFromHost();
                // The counter rises only after a whole request has been answered, so a partial
                // upload leaves requests at zero.
                ++requests;
            });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray requestLine() const { return m_raw.left(m_raw.indexOf("\r\n")); }
    QByteArray header(const QByteArray &name) const
    {
        // Lines are split on '\n' alone, leaving a trailing '\r' that trimmed() removes; the name
        // match ignores case, and an absent header gives an empty array.
        for (const QByteArray &line : m_raw.left(m_raw.indexOf("\r\n\r\n")).split('\n'))
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
    QByteArray body() const { return m_raw.mid(m_raw.indexOf("\r\n\r\n") + 4); }

    int requests = 0;

private:
    // With no Content-Length header, toLongLong on the empty result gives 0, so a bodiless request
    // is answered as soon as its headers end.
    qsizetype contentLength() const { return header("Content-Length").toLongLong(); }

    QTcpServer m_server;
    QByteArray m_raw;
};

// The value of one field of a form-encoded body, decoded.
QString formField(const QByteArray &body, const QByteArray &name)
{
    // The '+' to space step comes before percent decoding so a literal plus, sent as %2B,
    // survives: "a%2Bb+c" decodes to "a+b c". A missing field gives an empty string.
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && pair.left(eq) == name) {
            QByteArray value = pair.mid(eq + 1);
            value.replace('+', ' ');
            return QUrl::fromPercentEncoding(value);
        }
    }
    return {};
}

} // namespace

class TestErrorReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void reportLine_data();
    void reportLine();
    void reportReachesTheService();
    void unreachableServiceDoesNotHoldTheCaller();
    void notSentWithoutTokenOrSafeEndpoint_data();
    void notSentWithoutTokenOrSafeEndpoint();
    void tokenNeverFollowsARedirect_data();
    void tokenNeverFollowsARedirect();
    void networkPresence_data();
    void networkPresence();

private:
    void setSetting(const QString &key, const QString &value)
    {
        QVERIFY(appState().appStorage->setText(key, value).ok());
    }

    QTemporaryDir m_dir;
};

void TestErrorReport::init()
{
    // The settings file sits in a directory kept for the whole test object, so values from an
    // earlier test can still be in it; removing the three report keys gives each test a clean
    // start.
    appState().appStorage = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
    QVERIFY(appState()
                .appStorage
                ->removeMany({errorreport::endpointKey, errorreport::tokenKey, errorreport::presenceHostKey})
                .ok());
    // Shop and branch are cleared so report lines start from empty fields unless a test sets them.
    appState().shopId.clear();
    appState().branchCode.clear();
}

void TestErrorReport::cleanup()
{
    // Releases the shared store after each test; the next init() builds a new one.
    appState().appStorage.reset();
}

void TestErrorReport::reportLine_data()
{
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");

    // Fields follow a fixed prefix, joined with " : ", and an empty shop or branch stays as an
    // empty field rather than being left out.
    QTest::newRow("before a shop is loaded")
        << u""_s << u""_s << u"Print Queue : disk full"_s << u"bootstrap->initializeEnvironmentConfig"_s
        << u"ZELUPOS :  :  : Print Queue : disk full : bootstrap->initializeEnvironmentConfig"_s;
    QTest::newRow("shop and branch") << u"2Ab9"_s << u"B01"_s << u"พิมพ์ไม่ได้"_s << u"syncBillProcess"_s
                                     << u"ZELUPOS : 2Ab9 : B01 : พิมพ์ไม่ได้ : syncBillProcess"_s;
    // Messages longer than errorreport::maxMessageLength and places longer than maxPlaceLength are
    // cut to those lengths.
    QTest::newRow("long error text is cut")
        << u"s"_s << u"b"_s << QString(2000, QLatin1Char('e')) << u"p"_s
        << u"ZELUPOS : s : b : "_s + QString(errorreport::maxMessageLength, QLatin1Char('e')) + u" : p"_s;
    QTest::newRow("long place is cut")
        << u"s"_s << u"b"_s << u"m"_s << QString(300, QLatin1Char('p'))
        << u"ZELUPOS : s : b : m : "_s + QString(errorreport::maxPlaceLength, QLatin1Char('p'));
    // An emoji is two UTF-16 units; a cut between them would leave half a character.
    const QString emoji = QStringLiteral("\U0001F600");
    // The message is one unit over the limit, so the expected line keeps only the maxMessageLength
    // - 1 'x' characters and drops the emoji entirely rather than its first half.
    QTest::newRow("cut keeps characters whole")
        << u"s"_s << u"b"_s << QString(errorreport::maxMessageLength - 1, QLatin1Char('x')) + emoji << u"p"_s
        << u"ZELUPOS : s : b : "_s + QString(errorreport::maxMessageLength - 1, QLatin1Char('x')) + u" : p"_s;
}

void TestErrorReport::reportLine()
{
    QFETCH(QString, shop);
    QFETCH(QString, branch);
    QFETCH(QString, message);
    QFETCH(QString, place);
    QFETCH(QString, expected);

    appState().shopId = shop;
    appState().branchCode = branch;
    QCOMPARE(errorReportLine(place, message), expected);
}

void TestErrorReport::reportReachesTheService()
{
    StandInService service;
    setSetting(errorreport::endpointKey,
               QStringLiteral("http://127.0.0.1:%1/api/notify").arg(service.port()));
    setSetting(errorreport::tokenKey, QStringLiteral("TestToken43"));
    appState().shopId = QStringLiteral("shop-1");
    appState().branchCode = QStringLiteral("B01");

    QSignalSpy delivered(&ErrorReporter::instance(), &ErrorReporter::delivered);
    // The Thai text and the '&', '%', '+' and '=' characters all need percent-encoding in a form
    // body; any of them left raw would split or change the decoded field.
    const QString message = QStringLiteral("เครื่องพิมพ์ไม่ตอบ & 100%+ a=b");
    sendErrorToDevTeam(QStringLiteral("printer_config_select_printer->printTestByIpAddress"), message);
    // QTRY_COMPARE keeps running the event loop until the reply has come back and delivered has
    // fired once.
    QTRY_COMPARE(delivered.size(), 1);

    QCOMPARE(service.requests, 1);
    QCOMPARE(service.requestLine(), QByteArray("POST /api/notify HTTP/1.1"));
    QCOMPARE(service.header("Authorization"), QByteArray("Bearer TestToken43"));
    QCOMPARE(service.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(formField(service.body(), "message"),
             QStringLiteral("ZELUPOS : shop-1 : B01 : ") + message +
                 QStringLiteral(" : printer_config_select_printer->printTestByIpAddress"));
    QCOMPARE(service.body().count('='), 1); // one field: the "=" of the text is encoded
}

void TestErrorReport::unreachableServiceDoesNotHoldTheCaller()
{
    quint16 port = 0;
    {
        // Listening and then closing at the end of the block yields a local port with nothing
        // behind it, so the request fails.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } // closed again: nothing listens on the port
    setSetting(errorreport::endpointKey, QStringLiteral("http://127.0.0.1:%1/api/notify").arg(port));
    setSetting(errorreport::tokenKey, QStringLiteral("TestToken43"));

    ErrorReporter &reporter = ErrorReporter::instance();
    QSignalSpy dropped(&reporter, &ErrorReporter::dropped);
    // ignoreMessage both silences the warning and fails the test if no matching warning appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^error report not sent:")));
    // The count is compared with its earlier value rather than zero, since the singleton persists
    // across tests.
    const int before = reporter.inFlight();
    sendErrorToDevTeam(QStringLiteral("server->startServer"), QStringLiteral("bind failed"));
    // Back in the caller before anything happened on the wire: the report is still travelling.
    QCOMPARE(reporter.inFlight(), before + 1);
    QTRY_COMPARE(dropped.size(), 1);
    QCOMPARE(reporter.inFlight(), before);
    // The reason carried by dropped is checked for the token, which must not appear in it.
    QVERIFY(!dropped.first().first().toString().contains(QStringLiteral("TestToken43")));
}

void TestErrorReport::notSentWithoutTokenOrSafeEndpoint_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("token");

    QTest::newRow("no token: reports are off") << u"http://127.0.0.1:%1/api/notify"_s << u""_s;
    QTest::newRow("plain http to another host") << u"http://192.0.2.1:%1/api/notify"_s << u"TestToken43"_s;
    QTest::newRow("not http at all") << u"ftp://127.0.0.1:%1/api/notify"_s << u"TestToken43"_s;
}

void TestErrorReport::notSentWithoutTokenOrSafeEndpoint()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, token);

    StandInService service;
    setSetting(errorreport::endpointKey, endpoint.arg(service.port()));
    setSetting(errorreport::tokenKey, token);
    if (!token.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not an https address")));

    QSignalSpy dropped(&ErrorReporter::instance(), &ErrorReporter::dropped);
    sendErrorToDevTeam(QStringLiteral("p"), QStringLiteral("m"));
    // The refusal is still reported through dropped; inFlight of 0 and no request at the local
    // server show nothing reached the network.
    QTRY_COMPARE(dropped.size(), 1);
    QCOMPARE(ErrorReporter::instance().inFlight(), 0);
    QCOMPARE(service.requests, 0);
}

void TestErrorReport::tokenNeverFollowsARedirect_data()
{
    QTest::addColumn<int>("status");
    // Every redirect status is covered, including 307 and 308, under which a client would repeat
    // the POST with its body.
    for (int status : {301, 302, 303, 307, 308})
        QTest::addRow("%d", status) << status;
}

// The service's address answers with a redirect to another host. The report is not posted there:
// the token goes only to the endpoint the settings name, never where an answer points.
void TestErrorReport::tokenNeverFollowsARedirect()
{
    QFETCH(int, status);
    StandInService elsewhere; // on 127.0.0.1, another host than the endpoint's
    QTcpServer endpoint;
    QVERIFY(endpoint.listen(QHostAddress(u"127.0.0.2"_s), 0));
    int asked = 0;
    // Every request gets the same redirect answer; asked must end at one, so the endpoint is not
    // called a second time either.
    connect(&endpoint, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = endpoint.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            socket->readAll();
            ++asked;
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: http://127.0.0.1:" +
                          QByteArray::number(elsewhere.port()) + "/api/notify\r\nContent-Length: 0\r\n\r\n");
        });
    });
    setSetting(errorreport::endpointKey, u"http://127.0.0.2:%1/api/notify"_s.arg(endpoint.serverPort()));
    setSetting(errorreport::tokenKey, QStringLiteral("TestToken43"));

    ErrorReporter &reporter = ErrorReporter::instance();
    QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
    QSignalSpy dropped(&reporter, &ErrorReporter::dropped);
    sendErrorToDevTeam(QStringLiteral("p"), QStringLiteral("m"));
    // Either outcome is accepted; what matters is that exactly one is reported and that the other
    // host gets no request and no Authorization header.
    QTRY_COMPARE(delivered.size() + dropped.size(), 1);
    QCOMPARE(asked, 1);
    QCOMPARE(elsewhere.header("Authorization"), QByteArray());
    QCOMPARE(elsewhere.requests, 0);
}

void TestErrorReport::networkPresence_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("online");

    // Literal addresses and names that resolve count as online; a name under the reserved .invalid
    // domain answers ok with false; a blank host is treated as unset and gives an error result.
    QTest::newRow("address literal") << u"127.0.0.1"_s << true << true;
    QTest::newRow("local name") << u"localhost"_s << true << true;
    QTest::newRow("name that never resolves") << u"no-such-host.invalid"_s << true << false;
    QTest::newRow("no host configured") << u" "_s << false << false;
}

void TestErrorReport::networkPresence()
{
    QFETCH(QString, host);
    QFETCH(bool, ok);
    QFETCH(bool, online);

    setSetting(errorreport::presenceHostKey, host);
    std::optional<Result<bool>> answer;
    QObject context;
    // The callback is tied to the context object, and its Result separates a check that failed (ok
    // false) from one that found no network (value false).
    hasNetwork(
        &context, [&answer](Result<bool> r) { answer = std::move(r); }, 3000);
    QVERIFY(!answer.has_value()); // always answered later, on the event loop
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->ok(), ok);
    if (ok)
        QCOMPARE(answer->value(), online);
}

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
