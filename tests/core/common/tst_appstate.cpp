/*
 * Checks the shared application state and the helpers around it with Qt Test: environment name
 * parsing, the cached user in a key-value store, the service locator, PIN generation, device-kind
 * flags and the background timers. Every test works on the global objects returned by appState()
 * and backgroundHooks(), which init() resets before each test function and each data row, so no
 * case sees another's leftovers. The timer tests replace the background hooks with counting
 * lambdas and call the tick methods of BackgroundTimers directly. That way each tick's gating on
 * sign-in, shop and busy flags can be counted without a running event loop.
 */
#include "common/appstate.h"
#include "common/backgroundwork.h"
#include "common/devicekind.h"
#include "common/environment.h"
#include "common/servicelocator.h"
#include "common/usercacheservice.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestAppState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void environmentNames_data();
    void environmentNames();
    void cachedUser_data();
    void cachedUser();
    void deleteUserSignsOut();
    void locatorKinds();
    void randomPin();
    void deviceKind();
    void masterSyncBackOff();
    void timersIdleBeforeSignIn();
    void printQueueNeedsShop();

private:
    // Holds the preference files; each test or row names its own file inside it, because the
    // directory lives as long as the test object.
    QTemporaryDir m_dir;
};

void TestAppState::init()
{
    // Assigning fresh defaults is what lets tests set loginSuccess, shopId or syncInterval freely;
    // timersIdleBeforeSignIn relies on the reset leaving loginSuccess false.
    appState() = AppState{};
    backgroundHooks() = BackgroundHooks{};
}

void TestAppState::environmentNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("config");
    // Only the three upper-case names map to their own configs; any other text, including
    // lower-case "prod" and an empty name, falls back to the dev config.
    QTest::newRow("PROD") << u"PROD"_s << int(BaseConfig::ProdConfig);
    QTest::newRow("STAGING") << u"STAGING"_s << int(BaseConfig::StagingConfig);
    QTest::newRow("DEV") << u"DEV"_s << int(BaseConfig::DevConfig);
    QTest::newRow("prod in lower case") << u"prod"_s << int(BaseConfig::DevConfig);
    QTest::newRow("empty") << u""_s << int(BaseConfig::DevConfig);
}

void TestAppState::environmentNames()
{
    QFETCH(QString, name);
    QFETCH(int, config);
    // initConfig changes the process-wide Environment instance; every row sets it again, so rows
    // do not depend on each other's order.
    Environment::instance().initConfig(name);
    QCOMPARE(int(Environment::instance().config().value()), config);
}

void TestAppState::cachedUser_data()
{
    QTest::addColumn<QString>("stored"); // "<absent>" for no key
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("isDev");

    // The expected isDev is only compared when a user comes back. An object without isDev reads as
    // 0, while malformed text, a non-object or a field of the wrong type gives no user at all.
    QTest::newRow("absent") << u"<absent>"_s << false << qint64(0);
    QTest::newRow("full") << uR"({"name":"Somchai","username":"s","token":"t","isDev":1})"_s << true
                          << qint64(1);
    QTest::newRow("no isDev") << uR"({"name":"Somchai"})"_s << true << qint64(0);
    QTest::newRow("not JSON") << u"{oops"_s << false << qint64(0);
    QTest::newRow("a list") << u"[1,2]"_s << false << qint64(0);
    QTest::newRow("a number") << u"42"_s << false << qint64(0);
    QTest::newRow("wrong kind inside") << uR"({"name":5})"_s << false << qint64(0);
}

void TestAppState::cachedUser()
{
    QFETCH(QString, stored);
    QFETCH(bool, present);
    QFETCH(qint64, isDev);

    // The data tag is part of the file name so each row starts with an empty store.
    auto prefs = std::make_shared<KeyValueStore>(
        m_dir.filePath(QStringLiteral("prefs-%1.json").arg(QString::fromLatin1(QTest::currentDataTag()))));
    QVERIFY(prefs->load().ok());
    if (stored != QLatin1String("<absent>"))
        QVERIFY(prefs->setText(QStringLiteral("usercache"), stored).ok());
    UserCacheService cache(prefs);
    const auto user = cache.getUser();
    QCOMPARE(user.has_value(), present);
    if (present)
        QCOMPARE(user->isDev, isDev);
}

void TestAppState::deleteUserSignsOut()
{
    auto prefs = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("prefs-delete.json")));
    QVERIFY(prefs->load().ok());
    UserCacheService cache(prefs);
    appState().loginSuccess = true;
    // Deleting with nothing stored still succeeds and still clears loginSuccess, so signing out
    // does not depend on a user having been cached.
    QVERIFY(cache.deleteUser()); // key already absent
    QCOMPARE(appState().loginSuccess, false);

    QVERIFY(cache.saveUser(User{QStringLiteral("n"), QStringLiteral("u"), QStringLiteral("tok"), 0}));
    QVERIFY(cache.getUser().has_value());
    appState().loginSuccess = true;
    QVERIFY(cache.deleteUser());
    QVERIFY(!cache.getUser().has_value());
    QCOMPARE(appState().loginSuccess, false);
}

void TestAppState::locatorKinds()
{
    ServiceLocator locator;
    int made = 0;
    QVERIFY(locator.registerFactory<QString>([&] { ++made; return std::make_shared<QString>(QStringLiteral("f")); }).ok());
    // A factory runs on every get, so two calls yield two distinct objects and the counter reaches
    // 2.
    QVERIFY(locator.get<QString>() != locator.get<QString>());
    QCOMPARE(made, 2);

    auto one = std::make_shared<int>(7);
    QVERIFY(locator.registerSingleton<int>(one).ok());
    QCOMPARE(locator.get<int>(), one);
    QVERIFY(!locator.registerSingleton<int>(std::make_shared<int>(8)).ok()); // twice is an error

    // A lazy singleton's factory is not run at registration; the first get builds the object and
    // later gets return that same one.
    QVERIFY(locator.registerLazySingleton<double>([] { return std::make_shared<double>(1.5); }).ok());
    QVERIFY(!locator.isMade<double>());
    QCOMPARE(locator.get<double>(), locator.get<double>());
    QVERIFY(locator.isMade<double>());
    // A type never registered gives nullptr rather than an error.
    QVERIFY(locator.get<long>() == nullptr);
}

void TestAppState::randomPin()
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    bool sawLeadingZero = false;
    // Every draw must be exactly eight digits; the anchored pattern rejects shorter or longer text
    // as well as any non-digit.
    for (int i = 0; i < 500; ++i) {
        const QString pin = generateRandomPin();
        QVERIFY2(eightDigits.match(pin).hasMatch(), qPrintable(pin));
        sawLeadingZero |= pin.startsWith(QLatin1Char('0'));
    }
    QVERIFY(sawLeadingZero); // 1 - 0.9^500: leading zeros are kept, not dropped
}

void TestAppState::deviceKind()
{
    // Before getDeviceModel runs, all four predicates read false, so they follow the state it
    // fills in.
    QVERIFY(!isDesktopScreen() && !isTabletScreen() && !isPhoneDevice() && !isTabletDevice());
    getDeviceModel();
    // The test expects windowsDesktop, under which the desktop-screen and tablet-device checks
    // hold and the other two do not.
    QCOMPARE(appState().deviceMode, DeviceModeEnum::windowsDesktop);
    QVERIFY(isDesktopScreen());
    QVERIFY(isTabletDevice());
    QVERIFY(!isTabletScreen());
    QVERIFY(!isPhoneDevice());
}

void TestAppState::masterSyncBackOff()
{
    int pulls = 0;
    backgroundHooks().startMasterDataPull = [&] { ++pulls; };
    BackgroundTimers timers;
    appState().loginSuccess = true;
    appState().syncInterval = 1;

    // The counter must exceed the interval: 2 ticks at interval 1, then 3 at 2, 5 at 4, ...
    QList<int> ticksPerPull;
    for (int n = 0; n < 5; ++n) {
        int ticks = 0;
        const int before = pulls;
        while (pulls == before) {
            timers.masterSyncTick();
            ++ticks;
        }
        ticksPerPull.append(ticks);
    }
    // The fifth round shows the cap: after 8 the interval would double to 16 but is held at 10, so
    // 11 ticks are needed.
    QCOMPARE(ticksPerPull, (QList<int>{2, 3, 5, 9, 11}));
    QCOMPARE(appState().syncInterval, 10); // capped

    appState().syncProcessRunning = true; // a running pull holds the counter
    const int counter = timers.masterSyncCounter();
    timers.masterSyncTick();
    QCOMPARE(timers.masterSyncCounter(), counter);
}

void TestAppState::timersIdleBeforeSignIn()
{
    int calls = 0;
    backgroundHooks().startMasterDataPull = [&] { ++calls; };
    backgroundHooks().displayHeartbeat = [&] { ++calls; };
    backgroundHooks().printQueueTick = [&](PrintQueueTimerState &) { ++calls; };
    backgroundHooks().checkOrderOnline = [&] { ++calls; };
    BackgroundTimers timers;
    // loginSuccess keeps its reset value, so every tick must return before any hook runs.
    for (int i = 0; i < 20; ++i) {
        timers.masterSyncTick();
        timers.displayHeartbeatTick();
        timers.printQueueTick();
        timers.onlineOrderTick();
    }
    QCOMPARE(calls, 0);
    // The sync counter does not advance while signed out either.
    QCOMPARE(timers.masterSyncCounter(), 0);
}

void TestAppState::printQueueNeedsShop()
{
    int prints = 0, online = 0;
    // The hook receives the timer's own PrintQueueTimerState, so setting busy here is seen by the
    // next printQueueTick.
    backgroundHooks().printQueueTick = [&](PrintQueueTimerState &state) {
        ++prints;
        state.busy = true; // a drain in progress: the next ticks wait for it
    };
    backgroundHooks().checkOrderOnline = [&] { ++online; };
    BackgroundTimers timers;
    appState().loginSuccess = true;
    // Signed in but with an empty shopId, neither timer calls its hook.
    timers.printQueueTick();
    timers.onlineOrderTick();
    QCOMPARE(prints, 0); // no shop yet
    QCOMPARE(online, 0);

    appState().shopId = QStringLiteral("shop-1");
    timers.printQueueTick();
    // The second tick finds busy still set from the first and skips, so only one print call is
    // counted.
    timers.printQueueTick();
    QCOMPARE(prints, 1);
    timers.onlineOrderTick();
    // orderOnlineRunning makes the online-order tick skip, as busy does for the print queue.
    appState().orderOnlineRunning = true;
    timers.onlineOrderTick();
    QCOMPARE(online, 1);
}

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
