// Replies a broken or hostile back office may send: nested without end, far too large, or so
// slow that a call would hang for minutes. Each must end as a failure within its limit, and the
// terminal must go on with the next call.

#include "cloudtestfixture.h"

#include "cloud/apiresponse.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;

namespace
{

// Answers every request with a status line and headers at once, then one byte of the body per
// tick: the connection never goes idle, yet the reply never ends.
class DripServer : public QTcpServer
{
public:
    explicit DripServer(int tickMs) : m_tickMs(tickMs) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        connect(socket, &QTcpSocket::readyRead, socket, [socket, tickMs = m_tickMs] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(tickMs);
        });
    }

private:
    int m_tickMs;
};

std::optional<HttpReply> getProfile(Result<Json> *checked = nullptr)
{
    std::optional<HttpReply> raw;
    auto api = testing::waitFor<Json>([&](QObject *ctx, Done<Json> done) {
        Client::init().send(HttpCall::Verb::Get, ApiPath("/profileshop"), {}, ctx,
                            [&raw, done](const HttpReply &r) {
                                raw = r;
                                done(checkReply(r));
                            });
    });
    if (checked && api)
        *checked = *api;
    return raw;
}

} // namespace

class TestHostileReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_fx.start());
        m_fx.setCredentials(QStringLiteral("t"), QString());
    }
    void cleanup() { requestTimeouts() = Timeouts{}; }

    void deepNesting_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");

        QTest::newRow("80,000 lists") << QByteArray(80000, '[') + QByteArray(80000, ']') << false;
        QTest::newRow("80,000 objects") << QByteArray("{\"a\":").repeated(80000) + "1" + QByteArray(80000, '}')
                                        << false;
        QTest::newRow("unclosed, with a secret")
            << QByteArray("{\"token\":\"s\",\"x\":") + QByteArray(80000, '[') << false;
        // Brackets inside texts are not nesting.
        QTest::newRow("brackets in a text")
            << QByteArray("{\"success\":true,\"data\":\"") + QByteArray(80000, '[') + "\"}" << true;
    }

    void deepNesting()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        for (const int status : {200, 500}) {
            Fault fault;
            fault.status = status;
            fault.body = Fault::Body::Raw;
            fault.raw = body;
            m_fx.standIn.setFault("", QStringLiteral("/profileshop"), fault);
            Result<Json> checked = makeError(QStringLiteral("none"), QString());
            const std::optional<HttpReply> raw = getProfile(&checked);
            QVERIFY(raw.has_value());
            QCOMPARE(checked.ok(), readable && status == 200);
            if (!checked.ok() && status == 500) {
                QCOMPARE(checked.error().code, errors::kStatus);
                QVERIFY(!checked.error().message.contains(QLatin1String("\"s\"")));
            }
        }
        // The terminal goes on: the next call is answered as usual.
        m_fx.standIn.clearFaults();
        Result<Json> next = makeError(QStringLiteral("none"), QString());
        QVERIFY(getProfile(&next).has_value());
        QVERIFY2(next.ok(), qPrintable(next.ok() ? QString() : next.error().message));
    }

    void parseRefusesOnlyBeyondTheLimit()
    {
        const auto nested = [](int depth) -> QByteArray { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        QVERIFY(json::parse(nested(json::kMaxDepth)).ok());
        QVERIFY(!json::parse(nested(json::kMaxDepth + 1)).ok());
        // Brackets in texts, and an escaped quote before one, are not nesting.
        QCOMPARE(json::nestingDepth("{\"a\":\"[[[{{{\",\"b\":[{\"c\":\"\\\"]\"}]}"), 3);
    }

    void hugeReply()
    {
        Fault fault;
        fault.body = Fault::Body::Raw;
        fault.raw = "{\"success\":true,\"data\":\"" + QByteArray(kMaxReplyBytes + 1024, 'x') + "\"}";
        m_fx.standIn.setFault("", QStringLiteral("/profileshop"), fault);
        const std::optional<HttpReply> raw = getProfile();
        QVERIFY(raw.has_value());
        QCOMPARE(raw->failure, FailureKind::TooLarge);
        QVERIFY(raw->body.isEmpty());
    }

    void tricklingReplyMeetsTheDeadline()
    {
        DripServer drip(20);
        QVERIFY(drip.listen(QHostAddress::LocalHost, 0));
        m_fx.pointAt(QStringLiteral("http://127.0.0.1:%1").arg(drip.serverPort()));
        requestTimeouts() = Timeouts{3000, 500, 400};
        const std::optional<HttpReply> raw = getProfile();
        QVERIFY(raw.has_value());
        QCOMPARE(raw->failure, FailureKind::ReceiveTimeout);
    }

private:
    testing::CloudFixture m_fx;
};

QTEST_GUILESS_MAIN(TestHostileReplies)
#include "tst_hostilereplies.moc"
