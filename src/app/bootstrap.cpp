/*
 * Runs the terminal's start-up in two stages and writes each step's name into a StartupReport.
 * initializeEnvironmentConfig sets the Thai locale, the app name and the PROD environment, loads
 * settings.json from the documents folder, reads the user's language from it and starts the
 * background timers. initializeApp loads the translation table, selects the language, installs the
 * order engine and fills the service locator. A failed load is logged and added to the report's
 * problems, and start-up goes on.
 */
#include "bootstrap.h"

#include "cloud/loginremotedatasource.h"
#include "cloud/request.h"
#include "cloud/shopremoterepository.h"

#include "common/appstate.h"
#include "common/environment.h"
#include "common/keyvaluestore.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/servicelocator.h"
#include "common/translation.h"
#include "common/usercacheservice.h"
#include "order/holdresults.h"
#include "session/usecases.h"

#include <QLocale>

namespace zelu::app {

namespace {
// Logs the text as a start-up warning and also keeps it in the report, so the caller can see which
// step fell back.
void problem(StartupReport &report, const QString &text)
{
    qCWarning(lcStartup).noquote() << text;
    report.problems.append(text);
}
} // namespace

void initializeEnvironmentConfig(StartupReport &report, BackgroundTimers &timers,
                                 const BackgroundTimers::Intervals &intervals)
{
    AppState &s = appState();
    report.steps.append(QStringLiteral("toolkit"));

    QLocale::setDefault(QLocale(QStringLiteral("th")));
    report.steps.append(QStringLiteral("locale"));

    s.appName = appNameOf(s.posVersion);
    report.steps.append(QStringLiteral("appName"));

    Environment::instance().initConfig(QStringLiteral("PROD"));
    report.steps.append(QStringLiteral("environment"));

    const QString docs = paths::documentsDir();
    s.appStorage = std::make_shared<KeyValueStore>(docs + QStringLiteral("/settings.json"));
    // A failed load is only reported: the store stays in the app state, and the language read
    // below still falls back to "th" when no "language" value comes back.
    if (auto loaded = s.appStorage->load(); !loaded.ok())
        problem(report, QStringLiteral("settings: ") + loaded.error().message);
    report.steps.append(QStringLiteral("settings"));

    s.userLanguage = s.appStorage->text(QStringLiteral("language")).value_or(QStringLiteral("th"));
    report.steps.append(QStringLiteral("language"));

    s.applicationDocumentsDirectory = docs;
    report.steps.append(QStringLiteral("documents"));

    // The timers start only after the settings and the documents folder are in the app state.
    timers.start(intervals);
    report.steps.append(QStringLiteral("timers"));
}

void initializeApp(StartupReport &report)
{
    // Certificates are checked the ordinary way on every connection: nothing to install.
    report.steps.append(QStringLiteral("certificates"));

    const QString table = paths::assetPath(QStringLiteral("assets/language.json"));
    if (auto loaded = loadLanguageTable(table); !loaded.ok())
        problem(report, QStringLiteral("translation table: ") + loaded.error().message);
    report.steps.append(QStringLiteral("translation"));

    languageSelect();
    report.steps.append(QStringLiteral("languageSelect"));

    // The open orders are built from the store as soon as it opens.
    installOrderEngine();

    // The step is recorded even when the locator was filled earlier and the call returns at once.
    setUpServiceLocator();
    report.steps.append(QStringLiteral("serviceLocator"));
}

void setUpServiceLocator()
{
    ServiceLocator &locator = serviceLocator();
    // UserCacheService is registered by this function itself, so finding it means a second call
    // would change nothing.
    if (locator.isRegistered<UserCacheService>())
        return; // filled once per process

    AppState &s = appState();
    // Preferences are made here only when nothing has set them yet. A failed load is logged, but
    // the store is still kept and registered below.
    if (!s.preferences) {
        s.preferences = std::make_shared<KeyValueStore>(paths::documentsDir() + QStringLiteral("/preferences.json"));
        if (auto loaded = s.preferences->load(); !loaded.ok())
            qCWarning(lcStartup).noquote() << "preferences:" << loaded.error().message;
    }
    // Both UserCacheService and the KeyValueStore factory hold this one shared pointer, so every
    // fetch of KeyValueStore returns the same preferences object.
    auto prefs = s.preferences;
    // The data sources find the one Request when they are made, after the whole table is in.
    (void)locator.registerFactory<cloud::LoginRemoteDataSource>(
        [] { return std::make_shared<cloud::LoginRemoteDataSource>(serviceLocator().get<cloud::Request>()); });
    (void)locator.registerFactory<cloud::LoginUserRepository>(
        [] { return std::make_shared<cloud::LoginUserRepositoryImpl>(); });
    (void)locator.registerFactory<session::LoginUserUseCase>([] { return std::make_shared<session::LoginUserUseCase>(); });
    (void)locator.registerFactory<session::CheckUserLoginStatus>(
        [] { return std::make_shared<session::CheckUserLoginStatusImpl>(); });
    (void)locator.registerFactory<cloud::ShopRemoteRepository>(
        [] { return std::make_shared<cloud::ShopRemoteRepositoryImpl>(serviceLocator().get<cloud::Request>()); });
    (void)locator.registerFactory<cloud::ShopAuthenticationRepository>(
        [] { return std::make_shared<cloud::ShopRepositoryData>(); });
    (void)locator.registerSingleton<UserCacheService>(std::make_shared<UserCacheService>(prefs));
    (void)locator.registerFactory<KeyValueStore>([prefs] { return prefs; });
    // One Request is made and its updateDioInterceptors call is run before it is registered. The
    // data-source factories above then share it as a singleton.
    auto request = std::make_shared<cloud::Request>();
    request->updateDioInterceptors();
    (void)locator.registerSingleton<cloud::Request>(request);
    (void)locator.registerSingleton<Log>(std::make_shared<LogImpl>());
}

} // namespace zelu::app
