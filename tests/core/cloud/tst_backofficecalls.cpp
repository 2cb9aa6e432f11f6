#include "cloudtestfixture.h"

#include "cloud/apirepository.h"
#include "cloud/connectionfailure.h"
#include "cloud/loginremotedatasource.h"
#include "cloud/shopremoterepository.h"

#include "common/servicelocator.h"
#include "model/posconfigmodel.h"

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;
using namespace Qt::StringLiterals;

namespace
{
Fault rawFault(int status, const QByteArray &body)
{
    Fault f;
    f.status = status;
    f.body = Fault::Body::Raw;
    f.raw = body;
    return f;
}
} // namespace

// The back-office calls of both layers against the stand-in.
class TestBackofficeCalls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void posSettingAsksWithTheDeviceIdInUpperCase();
    void memberSearch_data();
    void memberSearch();
    void passwordChangeReachesTheEmployeeList();
    void lastDocNumberAsksForThisTerminal();
    void tableStatePostSendsReadyText();

    void backgroundSignIn_data();
    void backgroundSignIn();

    void profile_data();
    void profile();
    void shopList_data();
    void shopList();
    void shopSelection_data();
    void shopSelection();
    void selectedShop_data();
    void selectedShop();
    void repositoriesForwardThroughTheLocator();

private:
    std::shared_ptr<Request> request();
    testing::CloudFixture m_fx;
};

void TestBackofficeCalls::initTestCase()
{
    QVERIFY(m_fx.start());
    // The second timeout of 1000 ms is shorter than the 1500 ms delays in the timeout cases, so
    // those calls fail instead of waiting for the slow reply.
    requestTimeouts() = Timeouts{3000, 1000};
}

void TestBackofficeCalls::init()
{
    QVERIFY(m_fx.standIn.reset().ok());
    // Restores the default credentials, because tableStatePostSendsReadyText switches to the
    // issued token.
    m_fx.setCredentials(QStringLiteral("tok"), QStringLiteral("key"));
}

// A fresh Request for the data-source layer, sending "user-token" as its bearer token.
// repositoriesForwardThroughTheLocator shows the header taking the form "Bearer <token>".
std::shared_ptr<Request> TestBackofficeCalls::request()
{
    auto r = std::make_shared<Request>();
    r->updateDioInterceptors();
    r->updateAuthorization(QStringLiteral("user-token"));
    return r;
}

void TestBackofficeCalls::posSettingAsksWithTheDeviceIdInUpperCase()
{
    auto reply = testing::waitFor<ApiResponse>([](QObject *ctx, Done<ApiResponse> done) {
        ApiRepository().getPosSetting(QStringLiteral("zpos-baansuan-01"), ctx, std::move(done));
    });
    QVERIFY(reply.has_value() && reply->ok());
    // The device id goes in as lower case and must reach the path upper-cased: "zpos-baansuan-01"
    // becomes "ZPOS-BAANSUAN-01".
    QCOMPARE(m_fx.standIn.requests().last().rawPath, QByteArray("/pos/setting/code/ZPOS-BAANSUAN-01"));
    QVERIFY(reply->value().success);
    QCOMPARE(json::qstr(reply->value().data["code"].get<std::string>()), QStringLiteral("POS01"));
}

void TestBackofficeCalls::memberSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("codes");
    // A text of blanks only is still a success, with an empty list and no request sent.
    QTest::newRow("blanks only ask nothing") << QStringLiteral("  \t ") << false << QStringList();
    QTest::newRow("name part") << QStringLiteral("สมศรี") << true << QStringList{QStringLiteral("M0001")};
    QTest::newRow("blank inside is sent whole")
        << QStringLiteral("Doi Suthep") << true << QStringList{QStringLiteral("M0003")};
    QTest::newRow("phone") << QStringLiteral("053") << true
                           << QStringList{QStringLiteral("M0002"), QStringLiteral("M0003")};
    QTest::newRow("nobody") << QStringLiteral("zzz") << true << QStringList();
}

void TestBackofficeCalls::memberSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, asked);
    QFETCH(QStringList, codes);
    auto found = testing::waitFor<QList<MemberModel>>([&](QObject *ctx, Done<QList<MemberModel>> done) {
        ApiRepository().findMemberByTelName(text, ctx, std::move(done));
    });
    QVERIFY(found.has_value() && found->ok());
    QStringList got;
    for (const MemberModel &m : found->value())
        got << m.code;
    QCOMPARE(got, codes);
    // Zero requests for the blank row and one for every other row; this relies on init's reset.
    QCOMPARE(m_fx.standIn.requests().size(), asked ? 1 : 0);
    if (asked) {
        const auto &sent = m_fx.standIn.requests().first();
        QCOMPARE(sent.path(), QStringLiteral("/debtaccount/debtor/list"));
        QStringList keys;
        for (const auto &item : sent.query.queryItems())
            keys << item.first;
        // The order of the query keys is checked as well as their presence.
        QCOMPARE(keys, (QStringList{u"q"_s, u"offset"_s, u"limit"_s, u"lang"_s}));
        // Compared fully decoded, so Thai text and the inner blank of "Doi Suthep" must round-trip
        // unchanged.
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("lang")), QStringLiteral("th"));
    }
}

void TestBackofficeCalls::passwordChangeReachesTheEmployeeList()
{
    auto changed = testing::waitFor<bool>([](QObject *ctx, Done<bool> done) {
        ApiRepository().userChangePassword(QStringLiteral("002"), QStringLiteral("777111"), ctx,
                                           std::move(done));
    });
    QVERIFY(changed.has_value() && changed->ok() && changed->value());
    const auto posts = m_fx.standIn.posts();
    QCOMPARE(posts.size(), 1);
    // The body is compared as parsed JSON, so key order and spacing in the sent text do not
    // matter.
    QVERIFY(json::parse(posts.first().body).value() == (Json{{"code", "002"}, {"password", "777111"}}));
    QCOMPARE(posts.first().header("content-type"), QByteArray("application/json"));

    // An error reply is a failure; a refusal too.
    m_fx.standIn.setFault("POST", QStringLiteral("/employee/password"),
                          rawFault(200, R"({"error": {"x": 1}, "code": "P1", "message": "weak"})"));
    auto refused = testing::waitFor<bool>([](QObject *ctx, Done<bool> done) {
        ApiRepository().userChangePassword(QStringLiteral("002"), QStringLiteral("1"), ctx, std::move(done));
    });
    QVERIFY(refused.has_value() && !refused->ok());
    // A 200 reply that carries an "error" object still fails, and its message joins the reply's
    // code and message: "P1" and "weak" give "P1: weak".
    QCOMPARE(refused->error().message, QStringLiteral("P1: weak"));
}

void TestBackofficeCalls::lastDocNumberAsksForThisTerminal()
{
    // The terminal code has a blank and a slash, to show that posid is encoded and decoded intact.
    posConfig().code = QStringLiteral("POS 01/A");
    auto reply = testing::waitFor<ApiResponse>([](QObject *ctx, Done<ApiResponse> done) {
        ApiRepository().serverGetLastDocNumber(QStringLiteral("BS2403059999"), ctx, std::move(done));
    });
    // The global config is restored before any check, because a failing QVERIFY returns at once
    // and would otherwise leave "POS 01/A" for later tests.
    posConfig() = PosConfigModel();
    QVERIFY(reply.has_value() && reply->ok());
    const auto &sent = m_fx.standIn.requests().last();
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("posid"), QUrl::FullyDecoded),
             QStringLiteral("POS 01/A"));
    QCOMPARE(sent.query.queryItemValue(QStringLiteral("maxdocno"), QUrl::FullyDecoded),
             QStringLiteral("BS2403059999"));
    QVERIFY(reply->value().data.is_string());

    // Its failures describe themselves instead of carrying "null".
    Fault slow;
    // 1500 ms is longer than the 1000 ms timeout set in initTestCase, so the call must end as a
    // time-out with its own message.
    slow.delayMs = 1500;
    // The wildcard path catches the last-document-number route whatever follows "/transaction/".
    m_fx.standIn.setFault("GET", QStringLiteral("/transaction/*"), slow);
    auto timedOut = testing::waitFor<ApiResponse>([](QObject *ctx, Done<ApiResponse> done) {
        ApiRepository().serverGetLastDocNumber(QStringLiteral("X"), ctx, std::move(done));
    });
    QVERIFY(timedOut.has_value() && !timedOut->ok());
    QVERIFY(timedOut->error().message.startsWith(QStringLiteral("receive time-out")));
}

void TestBackofficeCalls::tableStatePostSendsReadyText()
{
    // The ".0" in the body shows that the text is sent byte for byte and not re-serialised.
    const QByteArray text = R"({"tables":[],"n":1.0})";
    // The upload routes take only the token the back office issued.
    m_fx.setCredentials(QStringLiteral("standin-access-token"), QStringLiteral("key"));
    auto sent = testing::waitFor<bool>([&](QObject *ctx, Done<bool> done) {
        ApiRepository().radisPost(QStringLiteral("B 01"), text, ctx, std::move(done));
    });
    QVERIFY(sent.has_value() && sent->ok() && sent->value());
    const auto posts = m_fx.standIn.posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().body, text);
    QCOMPARE(posts.first().rawPath, QByteArray("/pos/temp"));
    QCOMPARE(posts.first().query.queryItemValue(QStringLiteral("branch-code"), QUrl::FullyDecoded),
             QStringLiteral("B 01"));
}

void TestBackofficeCalls::backgroundSignIn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");

    QTest::newRow("token at the top") << 0 << QByteArray() << 0 << true << QString();
    // On a 401 the reply's own message ("no") is replaced by a fixed "User Not Found".
    QTest::newRow("401") << 401 << QByteArray(R"({"message": "no"})") << 0 << false
                         << QStringLiteral("User Not Found");
    QTest::newRow("success false") << 200 << QByteArray(R"({"success": false, "message": "locked"})") << 0
                                   << false << QStringLiteral("locked");
    // A non-JSON body fails, and the empty message column leaves its message unchecked.
    QTest::newRow("not JSON") << 200 << QByteArray("ok") << 0 << false << QString();
    QTest::newRow("no answer in time")
        << 0 << QByteArray() << 1500 << false << QStringLiteral("unable to connect to the server : null");
}

void TestBackofficeCalls::backgroundSignIn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // An empty body keeps the reply untouched and only adds the row's delay.
    Fault fault = body.isEmpty() ? Fault() : rawFault(status, body);
    fault.delayMs = delayMs;
    m_fx.standIn.setFault("POST", QStringLiteral("/login"), fault);

    auto reply = testing::waitFor<ApiResponse>(
        [](QObject *ctx, Done<ApiResponse> done) { UserRepository().authenUser(ctx, std::move(done)); });
    QVERIFY(reply.has_value());
    QCOMPARE(reply->ok(), ok);
    const auto posts = m_fx.standIn.requestsTo(QStringLiteral("/login"));
    QCOMPARE(posts.size(), 1);
    // Background sign-in always posts empty username and password, even in the row where no answer
    // comes in time.
    QVERIFY(json::parse(posts.first().body).value() == (Json{{"username", ""}, {"password", ""}}));
    if (ok) {
        QVERIFY(reply->value().success);
        QCOMPARE(json::qstr(reply->value().data["token"].get<std::string>()),
                 QStringLiteral("standin-access-token"));
    } else if (!message.isEmpty()) {
        QCOMPARE(reply->error().message, message);
    }
}

void TestBackofficeCalls::profile_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The rows below are all failures, so their expected name is empty.
    QTest::addColumn<QString>("name"); // empty: the failure
    QTest::newRow("the user") << 0 << QByteArray() << QStringLiteral("สมชาย ใจดี");
    QTest::newRow("500") << 500 << QByteArray(R"({"success": false})") << QString();
    QTest::newRow("success false") << 200 << QByteArray(R"({"success": false, "data": {"name": "x"}})")
                                   << QString();
    // A successful reply whose data lacks the user's fields must still fail.
    QTest::newRow("data not a user") << 200 << QByteArray(R"({"success": true, "data": {"isDev": "1"}})")
                                     << QString();
}

void TestBackofficeCalls::profile()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    if (status)
        m_fx.standIn.setFault("GET", QStringLiteral("/profile"), rawFault(status, body));
    LoginRemoteDataSource source(request());
    auto user =
        testing::waitFor<User>([&](QObject *ctx, Done<User> done) { source.profile(ctx, std::move(done)); });
    QVERIFY(user.has_value());
    if (name.isEmpty()) {
        QVERIFY(!user->ok());
        // Each profile failure, whatever the status or body, becomes kConnectionFailure with one
        // fixed message.
        QCOMPARE(user->error().code, kConnectionFailure);
        QCOMPARE(user->error().message, QStringLiteral("Exception Occurred in LoginRemoteDataSource"));
    } else {
        QVERIFY(user->ok());
        QCOMPARE(user->value().name, name);
        QCOMPARE(user->value().isDev, 0);
    }
}

void TestBackofficeCalls::shopList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("two shops") << 0 << QByteArray() << 2 << QString();
    // -1 in the count column marks an expected failure; a message is then compared only when one
    // is given.
    QTest::newRow("403 with a message") << 403 << QByteArray(R"({"success": false, "message": "not yours"})")
                                        << -1 << QStringLiteral("not yours");
    QTest::newRow("message not a text") << 200 << QByteArray(R"({"success": false, "message": 5})") << -1
                                        << QStringLiteral("the reply's \"message\" is not a text");
    // A missing "success" is a failure even with a "data" array, and the reply's message is kept.
    QTest::newRow("success missing") << 200 << QByteArray(R"({"data": [], "message": "why"})") << -1
                                     << QStringLiteral("why");
    QTest::newRow("an entry of the wrong kind")
        << 200 << QByteArray(R"({"success": true, "data": [{"role": "1"}]})") << -1 << QString();
}

void TestBackofficeCalls::shopList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, message);
    if (status)
        m_fx.standIn.setFault("GET", QStringLiteral("/list-shop"), rawFault(status, body));
    ShopRemoteRepositoryImpl repo(request());
    auto shops = testing::waitFor<QList<ShopUser>>(
        [&](QObject *ctx, Done<QList<ShopUser>> done) { repo.listMyShop(ctx, std::move(done)); });
    QVERIFY(shops.has_value());
    QCOMPARE(shops->ok(), count >= 0);
    if (count >= 0) {
        QCOMPARE(shops->value().size(), count);
        // Only the success row reaches these indices, and its count of 2 makes at(1) valid.
        QCOMPARE(shops->value().first().shopid, QStringLiteral("2YbSnKuaBaanSuan0001"));
        QCOMPARE(shops->value().at(1).role, 2);
    } else {
        QCOMPARE(shops->error().code, kConnectionFailure);
        if (!message.isEmpty())
            QCOMPARE(shops->error().message, message);
    }
}

void TestBackofficeCalls::shopSelection_data()
{
    QTest::addColumn<QString>("shopId");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("known shop") << QStringLiteral("2YbSnKuaBaanSuan0002") << QByteArray() << true;
    QTest::newRow("unknown shop") << QStringLiteral("nope") << QByteArray() << false;
    QTest::newRow("200 with success false") << QStringLiteral("2YbSnKuaBaanSuan0002")
                                            << QByteArray(R"({"success": false, "message": "x"})") << false;
}

void TestBackofficeCalls::shopSelection()
{
    QFETCH(QString, shopId);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    if (!body.isEmpty())
        m_fx.standIn.setFault("POST", QStringLiteral("/select-shop"), rawFault(200, body));
    ShopRemoteRepositoryImpl repo(request());
    auto selected = testing::waitFor<bool>(
        [&](QObject *ctx, Done<bool> done) { repo.selectShop(shopId, ctx, std::move(done)); });
    QVERIFY(selected.has_value());
    QCOMPARE(selected->ok(), ok);
    if (!ok)
        QCOMPARE(selected->error().message, QString());

    // The same call of the API layer.
    auto api = testing::waitFor<ApiResponse>([&](QObject *ctx, Done<ApiResponse> done) {
        // init runs once per data row, so the fault installed above still applies to this second
        // call.
        UserRepository().selectShop(shopId, ctx, std::move(done));
    });
    QVERIFY(api.has_value());
    QCOMPARE(api->ok(), ok);
}

void TestBackofficeCalls::selectedShop_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("guidfixed");
    QTest::addColumn<QString>("message");
    QTest::newRow("the shop of the token")
        << QString() << 0 << QByteArray() << QStringLiteral("2YbSnKuaBaanSuan0001") << QString();
    QTest::newRow("profileshop fails")
        << QStringLiteral("/profileshop") << 500 << QByteArray("{}") << QString() << QString();
    // A successful profile reply with no shop key also fails, with an empty message.
    QTest::newRow("profileshop without a key")
        << QStringLiteral("/profileshop") << 200 << QByteArray(R"({"success": true, "data": {}})")
        << QString() << QString();
    QTest::newRow("shop lookup fails") << QStringLiteral("/shop/*") << 404
                                       << QByteArray(R"({"success": false, "message": "shop not found"})")
                                       << QString() << QStringLiteral("shop not found");
}

void TestBackofficeCalls::selectedShop()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, guidfixed);
    QFETCH(QString, message);
    if (!path.isEmpty())
        m_fx.standIn.setFault("GET", path, rawFault(status, body));
    ShopRemoteRepositoryImpl repo(request());
    auto shop = testing::waitFor<Shop>(
        [&](QObject *ctx, Done<Shop> done) { repo.getSelectedShop(ctx, std::move(done)); });
    QVERIFY(shop.has_value());
    QCOMPARE(shop->ok(), !guidfixed.isEmpty());
    if (shop->ok()) {
        QCOMPARE(shop->value().guidfixed, guidfixed);
        QCOMPARE(shop->value().name1, QStringLiteral("ครัวบ้านสวน"));
        QCOMPARE(m_fx.standIn.requests().size(), 2); // one after the other
    } else {
        // Only the shop-lookup failure passes its reply's message on; the profile-shop failures
        // give an empty message.
        QCOMPARE(shop->error().message, message);
    }
}

void TestBackofficeCalls::repositoriesForwardThroughTheLocator()
{
    ServiceLocator &locator = serviceLocator();
    // Clears any earlier registrations, so only the factories below are resolved.
    locator.reset();
    auto shared = request();
    QVERIFY(locator.registerSingleton<Request>(shared).ok());
    // Each factory builds its data source around the one shared Request, so a later change to that
    // Request reaches every source it builds.
    QVERIFY(locator
                .registerFactory<LoginRemoteDataSource>(
                    [] { return std::make_shared<LoginRemoteDataSource>(serviceLocator().get<Request>()); })
                .ok());
    QVERIFY(locator
                .registerFactory<ShopRemoteRepository>([] {
                    return std::make_shared<ShopRemoteRepositoryImpl>(serviceLocator().get<Request>());
                })
                .ok());

    // LoginUserRepositoryImpl and ShopRepositoryData are built with no arguments and reach their
    // data sources through the locator.
    auto user = testing::waitFor<User>(
        [](QObject *ctx, Done<User> done) { LoginUserRepositoryImpl().profile(ctx, std::move(done)); });
    QVERIFY(user.has_value() && user->ok());
    auto shop = testing::waitFor<Shop>(
        [](QObject *ctx, Done<Shop> done) { ShopRepositoryData().getSelectedShop(ctx, std::move(done)); });
    QVERIFY(shop.has_value() && shop->ok());
    // Changing the one Request's token reaches the next call of every data source.
    shared->updateAuthorization(QStringLiteral("next-token"));
    auto shops = testing::waitFor<QList<ShopUser>>([](QObject *ctx, Done<QList<ShopUser>> done) {
        ShopRepositoryData().listMyShop(ctx, std::move(done));
    });
    QVERIFY(shops.has_value() && shops->ok());
    // The last request was the shop list, and it carries the token set after the sources were
    // first used.
    QCOMPARE(m_fx.standIn.requests().last().header("authorization"), QByteArray("Bearer next-token"));
    // After this reset no factory is registered, which sets up the failure case below.
    locator.reset();

    // Without a data source the repositories answer with a failure, later.
    auto missing = testing::waitFor<bool>([](QObject *ctx, Done<bool> done) {
        ShopRepositoryData().selectShop(QStringLiteral("x"), ctx, std::move(done));
    });
    // The failure still arrives through the callback, so waitFor gets a value instead of none.
    QVERIFY(missing.has_value() && !missing->ok());
}

// The GUI-less main still runs an event loop, which the queued replies and QTest::qWaitFor need.
QTEST_GUILESS_MAIN(TestBackofficeCalls)
#include "tst_backofficecalls.moc"
