/*
 * Checks the terminal's start-up against fresh data and assets folders named through environment
 * variables. Before each test, init resets the shared app state and the language code and makes
 * new background timers. Each test then runs the environment step and the app step into one
 * StartupReport and checks one of four things: the order of steps it records, the language taken
 * from settings.json, look-ups in the language.json table, or what the service locator holds. Bad
 * input is expected to land in report.problems while start-up still reaches its last step.
 */
#include "app/bootstrap.h"

#include "common/appstate.h"
#include "common/environment.h"
#include "common/servicelocator.h"
#include "common/translation.h"
#include "common/usercacheservice.h"
#include "session/usecases.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::app;
using namespace Qt::StringLiterals;

// Start-up against a data folder and an assets folder of the test's own.
class TestBootstrap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startupOrder();
    void languageFallbacks_data();
    void languageFallbacks();
    void translationTableFallbacks_data();
    void translationTableFallbacks();
    void locatorFilledOnce();

private:
    void writeFile(const QString &path, const QByteArray &bytes);
    void runStartup(StartupReport &report);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_assets;
    std::unique_ptr<BackgroundTimers> m_timers;
};

void TestBootstrap::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    m_assets = std::make_unique<QTemporaryDir>();
    qputenv("ZELUPOS_DATA_DIR", m_data->path().toUtf8());
    qputenv("ZELUPOS_ASSETS_DIR", m_assets->path().toUtf8());
    // appState() hands back shared state, so without this reset one test's start-up would leak
    // into the next.
    appState() = AppState{};
    languageSystemCode().clear();
    m_timers = std::make_unique<BackgroundTimers>();
}

// Only the timers are dropped here; the temporary folders are replaced, and so removed, by the
// next init.
void TestBootstrap::cleanup() { m_timers.reset(); }

void TestBootstrap::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY returns only from this helper, so the calling test goes on without the
    // file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestBootstrap::runStartup(StartupReport &report)
{
    // The environment step runs first and gets the timers; initializeApp follows, and startupOrder
    // expects the steps of both in this sequence.
    initializeEnvironmentConfig(report, *m_timers);
    initializeApp(report);
}

void TestBootstrap::startupOrder()
{
    StartupReport report;
    runStartup(report);
    // Any reordering of the bootstrap's steps, or a step left out, fails this comparison.
    const QStringList expected = {QStringLiteral("toolkit"),       QStringLiteral("locale"),
                                  QStringLiteral("appName"),       QStringLiteral("environment"),
                                  QStringLiteral("settings"),      QStringLiteral("language"),
                                  QStringLiteral("documents"),     QStringLiteral("timers"),
                                  QStringLiteral("certificates"),  QStringLiteral("translation"),
                                  QStringLiteral("languageSelect"), QStringLiteral("serviceLocator")};
    QCOMPARE(report.steps, expected);
    QCOMPARE(appState().appName, QStringLiteral("Zelu Pos Restaurant"));
    // With no settings file the production config is chosen, documents go to the data folder from
    // ZELUPOS_DATA_DIR, and the locale is Thai.
    QCOMPARE(Environment::instance().config().value(), BaseConfig::ProdConfig);
    QCOMPARE(appState().applicationDocumentsDirectory, m_data->path());
    QCOMPARE(QLocale().name(), QStringLiteral("th_TH"));
    QCOMPARE(appState().loginSuccess, false);
}

void TestBootstrap::languageFallbacks_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no file
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("problem");

    QTest::newRow("first start") << QByteArray() << u"th"_s << false;
    QTest::newRow("english chosen") << QByteArray(R"({"language":"en"})") << u"en"_s << false;
    // A language value that is not text is passed over quietly: the default "th" is used and no
    // problem is recorded.
    QTest::newRow("a number") << QByteArray(R"({"language":5})") << u"th"_s << false;
    QTest::newRow("a map") << QByteArray(R"({"language":{"code":"en"}})") << u"th"_s << false;
    // Only a settings file that cannot be parsed adds a problem line that names "settings".
    QTest::newRow("unreadable settings file") << QByteArray("{{{") << u"th"_s << true;
}

void TestBootstrap::languageFallbacks()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, language);
    QFETCH(bool, problem);
    // An empty row means no file is written, which is how the first-start case is set up.
    if (!settings.isEmpty())
        writeFile(m_data->filePath(QStringLiteral("settings.json")), settings);
    StartupReport report;
    runStartup(report);
    QCOMPARE(appState().userLanguage, language);
    QCOMPARE(report.problems.join(QLatin1Char('\n')).contains(QLatin1String("settings")), problem);
    QVERIFY(report.steps.endsWith(QStringLiteral("serviceLocator"))); // never ends the program
}

void TestBootstrap::translationTableFallbacks_data()
{
    QTest::addColumn<QByteArray>("asset"); // empty: missing file
    QTest::addColumn<QString>("expected");

    // Each table entry pairs a key with its texts for each language code; the user language "th"
    // picks the first text.
    const QByteArray good = R"([{"code":"select_language","langs":[{"code":"th","text":"เลือกภาษา"},{"code":"en","text":"Select language"}]}])";
    QTest::newRow("good table") << good << u"เลือกภาษา"_s;
    QTest::newRow("missing asset") << QByteArray() << u"select_language"_s;
    QTest::newRow("malformed JSON") << QByteArray("[{") << u"select_language"_s;
    QTest::newRow("not a list") << QByteArray(R"({"code":"x"})") << u"select_language"_s;
    QTest::newRow("element of wrong shape")
        << QByteArray(R"([{"code":"select_language","langs":"th"}])") << u"select_language"_s;
}

void TestBootstrap::translationTableFallbacks()
{
    QFETCH(QByteArray, asset);
    QFETCH(QString, expected);
    if (!asset.isEmpty())
        writeFile(m_assets->filePath(QStringLiteral("language.json")), asset);
    StartupReport report;
    runStartup(report);
    // The query has blanks around it and a capital letter, yet it finds "select_language". When
    // the table is unusable, the answer is that key in its plain lower-case form, not the query as
    // written.
    QCOMPARE(language(QStringLiteral("  Select_Language ")), expected);
    QVERIFY(report.steps.endsWith(QStringLiteral("serviceLocator")));
}

void TestBootstrap::locatorFilledOnce()
{
    StartupReport report;
    runStartup(report);
    auto cache = serviceLocator().get<UserCacheService>();
    QVERIFY(cache);
    // Calling the set-up again must keep the UserCacheService already registered rather than make
    // a second one.
    setUpServiceLocator(); // a second run changes nothing
    QCOMPARE(serviceLocator().get<UserCacheService>(), cache);
    QVERIFY(serviceLocator().get<Log>());
    // The sign-in use cases: a new object at every look-up.
    auto check = serviceLocator().get<session::CheckUserLoginStatus>();
    QVERIFY(check);
    // The use cases are made at each look-up, so two look-ups never give the same object.
    QVERIFY(check != serviceLocator().get<session::CheckUserLoginStatus>());
    QVERIFY(serviceLocator().get<session::LoginUserUseCase>());
    // The data folder is new, so no signed-in user can be cached.
    QVERIFY(!check->checkIfUserLoggedIn()); // nothing cached on a new machine
}

QTEST_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
