/*
 * Tests the two request paths, the one-shot Client::init() calls and the long-lived Request
 * object, against the fixture's local server m_fx.standIn, which records every request it receives
 * and can be given faults per method and path. Before each slot, init() clears recorded requests
 * and faults, points the client at that server, selects PROD and restores 3000 ms timeouts, so one
 * slot's changes do not reach the next. Each slot sends through testing::waitFor or waitForReply,
 * which block until the done callback fires. It then compares the recorded headers, path and body,
 * or the reply's failure kind and error code. SelfSignedServer gives a TLS endpoint for the
 * certificate test.
 */
#include "cloudtestfixture.h"

#include "cloud/apiresponse.h"
#include "cloud/request.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;

// A TLS listener with a certificate nobody vouches for.
class SelfSignedServer : public QTcpServer
{
public:
    // Must be set before listen(); each accepted socket takes the configuration held at accept
    // time.
    QSslConfiguration config;

protected:
    // Wraps each accepted descriptor in a QSslSocket parented to the server, so it is destroyed
    // with the server, and drops a descriptor it cannot adopt. Encryption starts at once, so the
    // client's handshake meets the self-signed certificate before any HTTP is exchanged.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSslConfiguration(config);
        socket->startServerEncryption();
    }
};

class TestRequestLayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void credentialHeaders_data();
    void credentialHeaders();
    void featuresLayerHeaders();
    void addressJoinsWithOneSlash_data();
    void addressJoinsWithOneSlash();
    void outsideValuesArePercentEncoded();

    void replyCheck_data();
    void replyCheck();
    void featuresLayerKeepsReplyBodies();
    void noReplyWithinTheTimeOut();
    void refusedConnection();
    void selfSignedCertificateIsRefused();
    void environmentChoosesTheBaseAddress();

private:
    // Shared by all slots; its server is started once, on the first init(), and kept running
    // between slots.
    testing::CloudFixture m_fx;
};

void TestRequestLayer::init()
{
    m_fx.standIn.clearRequests();
    m_fx.standIn.clearFaults();
    // Starts the server only when it has no port yet; a failed start fails the slot here.
    QVERIFY(m_fx.standIn.port() != 0 || m_fx.start());
    m_fx.pointAt(m_fx.standIn.baseUrl());
    Environment::instance().initConfig(QStringLiteral("PROD"));
    // requestTimeouts() is shared state; noReplyWithinTheTimeOut lowers the second value to 200,
    // and this puts it back for the following slots.
    requestTimeouts() = Timeouts{3000, 3000};
}

void TestRequestLayer::credentialHeaders_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("apiKeyHeader");

    // A null QString and an empty one must both send no credential headers.
    QTest::newRow("nothing stored") << QString() << QString() << QByteArray() << QByteArray();
    QTest::newRow("both empty") << QStringLiteral("") << QStringLiteral("") << QByteArray() << QByteArray();
    // The API key depends on the token: with an empty token, the key is not sent either.
    QTest::newRow("API key without token sends nothing")
        << QStringLiteral("") << QStringLiteral("key-1") << QByteArray() << QByteArray();
    QTest::newRow("token only") << QStringLiteral("tok-1") << QString() << QByteArray("Bearer tok-1")
                                << QByteArray();
    QTest::newRow("token and API key") << QStringLiteral("tok-1") << QStringLiteral("key-1")
                                       << QByteArray("Bearer tok-1") << QByteArray("key-1");
}

void TestRequestLayer::credentialHeaders()
{
    QFETCH(QString, token);
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, apiKeyHeader);
    m_fx.setCredentials(token, apiKey);

    auto result = testing::waitFor<Json>([](QObject *ctx, Done<Json> done) {
        Client::init().get(ApiPath("/profileshop"), ctx, std::move(done));
    });
    QVERIFY(result.has_value());
    QCOMPARE(m_fx.standIn.requests().size(), 1);
    const auto &sent = m_fx.standIn.requests().first();
    QCOMPARE(sent.header("authorization"), authorization);
    QCOMPARE(sent.header("x-api-key"), apiKeyHeader);
    // header() yields an empty array both for an absent header and for an empty value, so this
    // check tells the two apart.
    QCOMPARE(sent.headers.contains("x-api-key"), !apiKeyHeader.isEmpty());
    // Without a token the stand-in refuses, as the back office does.
    QCOMPARE(result->ok(), !authorization.isEmpty());
}

void TestRequestLayer::featuresLayerHeaders()
{
    m_fx.setCredentials(QStringLiteral("settings-token"), QStringLiteral("settings-key"));
    Request request;
    // Request reads no stored credentials. The first call goes out without authorization, and the
    // server answers 401.
    request.updateDioInterceptors();

    auto first =
        testing::waitForReply([&](QObject *ctx, auto done) { request.get(ApiPath("/profile"), ctx, done); });
    QVERIFY(first.has_value());
    QCOMPARE(first->status, 401);
    request.updateAuthorization(QStringLiteral("user-token"));
    auto second = testing::waitForReply([&](QObject *ctx, auto done) {
        // post() takes only a body; the recorded path below shows it is sent to /select-shop.
        request.post(Json{{"shopid", "2YbSnKuaBaanSuan0001"}}, ctx, done);
    });
    QVERIFY(second.has_value());
    QCOMPARE(second->status, 200);

    const auto &sent = m_fx.standIn.requests();
    QCOMPARE(sent.size(), 2);
    // The long-lived client never takes credentials from the settings.
    QCOMPARE(sent[0].header("authorization"), QByteArray());
    QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer user-token"));
    for (const auto &r : sent) {
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // Neither call carries the API key stored by setCredentials.
        QVERIFY(!r.headers.contains("x-api-key"));
    }
    QCOMPARE(sent[1].path(), QStringLiteral("/select-shop"));
    // The body must arrive as the same JSON object, compared by value, not byte for byte.
    QVERIFY(json::parse(sent[1].body).value() == (Json{{"shopid", "2YbSnKuaBaanSuan0001"}}));
}

void TestRequestLayer::addressJoinsWithOneSlash_data()
{
    QTest::addColumn<QString>("suffix");
    // Each suffix is appended to the base address, for example base plus "//", and both clients
    // must still send the path with exactly one slash.
    QTest::newRow("bare origin") << QString();
    QTest::newRow("trailing slash") << QStringLiteral("/");
    QTest::newRow("two trailing slashes") << QStringLiteral("//");
}

void TestRequestLayer::addressJoinsWithOneSlash()
{
    QFETCH(QString, suffix);
    m_fx.setCredentials(QStringLiteral("t"), QString());
    m_fx.pointAt(m_fx.standIn.baseUrl() + suffix);
    auto api = testing::waitFor<Json>([](QObject *ctx, Done<Json> done) {
        Client::init().get(ApiPath("/organization/branch"), ctx, std::move(done));
    });
    Request request;
    request.updateDioInterceptors();
    request.updateAuthorization(QStringLiteral("t"));
    auto features = testing::waitForReply(
        [&](QObject *ctx, auto done) { request.get(ApiPath("/list-shop"), ctx, done); });
    QVERIFY(api.has_value() && features.has_value());
    // The failure text is built only when the reply failed, because error() is read only in that
    // case.
    QVERIFY2(api->ok(), qPrintable(api->ok() ? QString() : api->error().toString()));
    QCOMPARE(features->status, 200);
    // rawPath is the path as received, before any normalising, so a doubled slash would show up
    // here.
    QCOMPARE(m_fx.standIn.requests().at(0).rawPath, QByteArray("/organization/branch"));
    QCOMPARE(m_fx.standIn.requests().at(1).rawPath, QByteArray("/list-shop"));
}

void TestRequestLayer::outsideValuesArePercentEncoded()
{
    m_fx.setCredentials(QStringLiteral("t"), QString());
    // Holds a space, slash, dot segment, '?', '&', '#', an already-encoded "%2F", non-ASCII
    // letters and '+'. Each of these could split the path or the query, or change it, if sent
    // unencoded.
    const QString hostile = QStringLiteral("a b/../c?d=1&e#f%2F ข้าว+");
    ApiPath path("/shop");
    path.segment(hostile).query("q", hostile).query("limit", QStringLiteral("50"));
    // The encoded form must carry no raw space and no raw '#', since either would cut the address.
    QVERIFY(!path.encoded().contains(' '));
    QVERIFY(!path.encoded().contains('#'));

    auto reply = testing::waitFor<Json>(
        [&](QObject *ctx, Done<Json> done) { Client::init().get(path, ctx, std::move(done)); });
    QVERIFY(reply.has_value());
    QCOMPARE(m_fx.standIn.requests().size(), 1);
    const auto &sent = m_fx.standIn.requests().first();
    // One segment after "/shop", whatever the value held, and the query keeps its two keys.
    QCOMPARE(sent.segments, (QStringList{QStringLiteral("shop"), hostile}));
    QCOMPARE(sent.query.queryItems().size(), 2);
    // FullyDecoded undoes every escape, so the value read back must equal the original string
    // exactly.
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), hostile);
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
}

// Each row gives the HTTP status and raw bytes the server sends for GET /profileshop, and the
// result readEnvelope must give.
void TestRequestLayer::replyCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("errorCode"); // empty: the reply is a success
    QTest::addColumn<QString>("message");   // the failure's text, or "" when it does not matter
    // For success rows, the envelope's error flag expected after reading: true when "error" is
    // absent or null, false only when it is literally false.
    QTest::addColumn<bool>("envelopeError");

    // An empty code marks a success row.
    const QString ok;
    QTest::newRow("error absent") << 200 << QByteArray(R"({"success": true, "data": 1})") << ok << QString()
                                  << true;
    QTest::newRow("error null") << 200 << QByteArray(R"({"success": true, "error": null, "data": 1})") << ok
                                << QString() << true;
    QTest::newRow("error false is no error")
        << 200 << QByteArray(R"({"success": true, "error": false, "data": 1})") << ok << QString() << false;
    QTest::newRow("any 2xx status") << 201 << QByteArray(R"({"success": true, "data": 1})") << ok << QString()
                                    << true;
    QTest::newRow("success missing") << 200 << QByteArray(R"({"data": 1})") << ok << QString() << true;
    QTest::newRow("pagination read and dropped")
        << 200
        << QByteArray(
               R"({"success": true, "data": [], "pagination": {"perPage": 1, "page": 1, "total": 0, "totalPage": 0}})")
        << ok << QString() << true;

    // An "error" value that is an object, true or text gives kErrorReply with the message "code:
    // message". A missing code or message prints as null.
    QTest::newRow("error object")
        << 200 << QByteArray(R"({"success": true, "error": {"why": 1}, "code": "E42", "message": "no shop"})")
        << errors::kErrorReply << QStringLiteral("E42: no shop") << true;
    QTest::newRow("error true without code or message")
        << 200 << QByteArray(R"({"error": true})") << errors::kErrorReply << QStringLiteral("null: null")
        << true;
    QTest::newRow("error as text") << 200 << QByteArray(R"({"error": "x", "code": 7, "message": "m"})")
                                   << errors::kErrorReply << QStringLiteral("7: m") << true;
    // "success": false gives kRefused, and its message is passed on unchanged.
    QTest::newRow("success false") << 200
                                   << QByteArray(R"({"success": false, "message": "shop closed", "data": 1})")
                                   << errors::kRefused << QStringLiteral("shop closed") << true;
    // A field of the wrong JSON type, a body that is not JSON, a top-level list and an empty body
    // all give kFormat.
    QTest::newRow("success as text") << 200 << QByteArray(R"({"success": "true"})") << errors::kFormat
                                     << QString() << true;
    QTest::newRow("pagination page as text")
        << 200
        << QByteArray(
               R"({"success": true, "pagination": {"perPage": 1, "page": "1", "total": 0, "totalPage": 0}})")
        << errors::kFormat << QString() << true;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>gateway</html>") << errors::kFormat << QString()
                              << true;
    QTest::newRow("top-level list") << 200 << QByteArray("[1, 2]") << errors::kFormat << QString() << true;
    QTest::newRow("empty body") << 200 << QByteArray() << errors::kFormat << QString() << true;
    // A non-2xx status gives kStatus whatever the body. The raw body becomes the message, even
    // when it holds an envelope.
    QTest::newRow("404 with an error body")
        << 404 << QByteArray(R"({"error":true,"code":"NF","message":"missing"})") << errors::kStatus
        << QStringLiteral(R"({"error":true,"code":"NF","message":"missing"})") << true;
    QTest::newRow("500 with a text body")
        << 500 << QByteArray("upstream down") << errors::kStatus << QStringLiteral("upstream down") << true;
    // In a failed body, the values of token, apikey and pincode are replaced with "***", nested
    // keys included, before the body becomes the message.
    QTest::newRow("credentials in a failed body are masked")
        << 401 << QByteArray(R"({"success":false,"token":"s3cret","data":{"apikey":"k3y"}})")
        << errors::kStatus << QStringLiteral(R"({"success":false,"token":"***","data":{"apikey":"***"}})")
        << true;
    QTest::newRow("employee passwords in a failed body are masked")
        << 500 << QByteArray(R"({"data":[{"code":"001","pincode":"1234"}]})") << errors::kStatus
        << QStringLiteral(R"({"data":[{"code":"001","pincode":"***"}]})") << true;
}

void TestRequestLayer::replyCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, errorCode);
    QFETCH(QString, message);
    QFETCH(bool, envelopeError);
    m_fx.setCredentials(QStringLiteral("t"), QString());
    Fault fault;
    fault.status = status;
    // Raw makes the server send fault.raw as the body, byte for byte, with fault.status.
    fault.body = Fault::Body::Raw;
    fault.raw = body;
    m_fx.standIn.setFault("GET", QStringLiteral("/profileshop"), fault);

    auto result = testing::waitFor<ApiResponse>([](QObject *ctx, Done<ApiResponse> done) {
        // send() hands back the unparsed HttpReply, so the test checks readEnvelope alone on the
        // exact bytes.
        Client::init().send(HttpCall::Verb::Get, ApiPath("/profileshop"), {}, ctx,
                            [done](const HttpReply &reply) { done(readEnvelope(reply)); });
    });
    QVERIFY(result.has_value());
    if (errorCode.isEmpty()) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().toString()));
        // Every success row sends data 1, except the pagination row, whose data is [], and
        // body.contains("[]") picks that row out.
        QVERIFY(result->value().data == (body.contains("[]") ? Json::array() : Json(1)));
        QCOMPARE(result->value().error, envelopeError);
        QCOMPARE(result->value().message, QString());
    } else {
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, errorCode);
        // An empty message column means the failure's text is not checked.
        if (!message.isEmpty())
            QCOMPARE(result->error().message, message);
    }
}

// Even with a 403 status, Request must report that the reply arrived and keep its body unchanged.
void TestRequestLayer::featuresLayerKeepsReplyBodies()
{
    // Every status arrives with its body on both set-ups; only the reading differs.
    Fault fault;
    fault.status = 403;
    fault.body = Fault::Body::Raw;
    fault.raw = R"({"success": false, "message": "not your shop"})";
    m_fx.standIn.setFault("GET", QStringLiteral("/list-shop"), fault);
    Request request;
    request.updateDioInterceptors();
    request.updateAuthorization(QStringLiteral("t"));
    auto reply = testing::waitForReply(
        [&](QObject *ctx, auto done) { request.get(ApiPath("/list-shop"), ctx, done); });
    QVERIFY(reply.has_value());
    QVERIFY(reply->arrived());
    QCOMPARE(reply->status, 403);
    QCOMPARE(reply->body, fault.raw);
}

void TestRequestLayer::noReplyWithinTheTimeOut()
{
    m_fx.setCredentials(QStringLiteral("t"), QString());
    // The 200 ms second value is far below the server's 1500 ms delay, so the receive step must
    // time out.
    requestTimeouts() = Timeouts{3000, 200};
    Fault slow;
    slow.delayMs = 1500;
    m_fx.standIn.setFault("", QStringLiteral("/profileshop"), slow);

    std::optional<HttpReply> raw;
    auto api = testing::waitFor<Json>([&](QObject *ctx, Done<Json> done) {
        Client::init().send(HttpCall::Verb::Get, ApiPath("/profileshop"), {}, ctx,
                            [&raw, done](const HttpReply &r) {
                                raw = r;
                                // checkReply is applied to the same HttpReply kept in raw, so the
                                // test checks both the failure kind and how it is mapped.
                                done(checkReply(r));
                            });
    });
    QVERIFY(api.has_value() && raw.has_value());
    QCOMPARE(raw->failure, FailureKind::ReceiveTimeout);
    QVERIFY(!api->ok());
    QCOMPARE(api->error().code, errors::kTransport);
    // A transport failure has no body, and its message prints as "null".
    QCOMPARE(api->error().message, QStringLiteral("null"));

    // The long-lived client has the same time-outs.
    Request request;
    request.updateDioInterceptors();
    request.updateAuthorization(QStringLiteral("t"));
    auto features = testing::waitForReply(
        [&](QObject *ctx, auto done) { request.get(ApiPath("/profileshop"), ctx, done); });
    QVERIFY(features.has_value());
    QCOMPARE(features->failure, FailureKind::ReceiveTimeout);

    // The stand-in's late answers find the connections gone and do no harm.
    QTest::qWait(1600);
}

void TestRequestLayer::refusedConnection()
{
    // Binds to a free port and closes it at once, leaving an address on which a connection is
    // expected to be refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    m_fx.pointAt(QStringLiteral("http://127.0.0.1:%1").arg(port));
    std::optional<HttpReply> raw;
    auto api = testing::waitFor<Json>([&](QObject *ctx, Done<Json> done) {
        Client::init().send(HttpCall::Verb::Get, ApiPath("/profileshop"), {}, ctx,
                            [&raw, done](const HttpReply &r) {
                                raw = r;
                                done(checkReply(r));
                            });
    });
    QVERIFY(api.has_value() && raw.has_value());
    // A refused connection must be reported as ConnectionError, and checkReply must map it to
    // kTransport.
    QCOMPARE(raw->failure, FailureKind::ConnectionError);
    QCOMPARE(api->error().code, errors::kTransport);
}

void TestRequestLayer::selfSignedCertificateIsRefused()
{
    // Without a TLS backend the server cannot encrypt, so the slot is skipped rather than failed.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QFile certFile(QStringLiteral(ZELU_SOURCE_DIR "/tests/core/cloud/data/selfsigned.crt"));
    QFile keyFile(QStringLiteral(ZELU_SOURCE_DIR "/tests/core/cloud/data/selfsigned.key"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    // The key file is read as an RSA key; a key of another type would not load here.
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    SelfSignedServer server;
    server.config = config;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    m_fx.pointAt(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));

    auto raw = testing::waitForReply([](QObject *ctx, auto done) {
        Client::init().send(HttpCall::Verb::Get, ApiPath("/profileshop"), {}, ctx, done);
    });
    QVERIFY(raw.has_value());
    // The client's default verification must reject the certificate before any HTTP exchange, and
    // report BadCertificate.
    QCOMPARE(raw->failure, FailureKind::BadCertificate);
}

void TestRequestLayer::environmentChoosesTheBaseAddress()
{
    auto &settings = appState().appStorage;
    (void)settings->setText(QString::fromLatin1(kProductionUrlKey), QStringLiteral("https://prod.example"));
    (void)settings->setText(QString::fromLatin1(kDevelopmentUrlKey), QStringLiteral("https://dev.example"));
    // STAGING reads the production address key, as the comparison below shows.
    Environment::instance().initConfig(QStringLiteral("STAGING"));
    // Client's base address comes back with a trailing slash; Request's has none.
    QCOMPARE(Client::init().baseUrl(), QStringLiteral("https://prod.example/"));
    Request request;
    request.updateDioInterceptors();
    QCOMPARE(request.baseUrl(), QStringLiteral("https://prod.example"));

    Environment::instance().initConfig(QStringLiteral("DEV"));
    QCOMPARE(Client::init().baseUrl(), QStringLiteral("https://dev.example/"));
    // A Request keeps the address it was set up with until updateEndpoint() is called.
    QCOMPARE(request.baseUrl(), QStringLiteral("https://prod.example")); // until told
    request.updateEndpoint();
    QCOMPARE(request.baseUrl(), QStringLiteral("https://dev.example"));

    // Without settings: the built-in addresses; the override wins over both.
    (void)settings->remove(QString::fromLatin1(kProductionUrlKey));
    // With the production key removed, the address for ProdConfig falls back to the built-in
    // default.
    QCOMPARE(baseUrlFor(BaseConfig::ProdConfig), defaultBaseUrl(BaseConfig::ProdConfig));
    qputenv(kBaseUrlOverrideEnv, "http://127.0.0.1:1");
    // The override environment variable wins over both the stored and the built-in addresses, for
    // both configs.
    QCOMPARE(baseUrlFor(BaseConfig::DevConfig), QStringLiteral("http://127.0.0.1:1"));
    QCOMPARE(baseUrlFor(BaseConfig::ProdConfig), QStringLiteral("http://127.0.0.1:1"));
    // Cleared again so the override cannot reach later slots.
    qunsetenv(kBaseUrlOverrideEnv);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRequestLayer)
#include "tst_requestlayer.moc"
