/*
 * Decides the first screen after the splash. StartDecision waits its delay, checks the cached
 * cloud user, sets the environment, token and login flags, then asks the back office for the
 * user's shop. A found shop is cached and its profile fetched; when the back office is
 * unreachable, the cached shop is opened from local data through openStoredShop. Both paths end on
 * the network address page.
 */
#include "startdecision.h"

#include "sessionstate.h"

#include "cloud/request.h"
#include "cloud/shopconfig.h"
#include "common/appstate.h"
#include "common/environment.h"
#include "common/log.h"
#include "common/servicelocator.h"
#include "common/translation.h"
#include "model/profilesettingmodel.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

namespace zelu::session
{

void cacheShop(const cloud::Shop &shop)
{
    // Without preferences nothing is kept, and a failed write is ignored, since the cache only
    // serves a start without the back office.
    if (auto &prefs = appState().preferences)
        (void)prefs->setValue(kCachedShopKey, shop.toJson());
}

std::optional<cloud::Shop> cachedShop()
{
    const auto &prefs = appState().preferences;
    const auto stored = prefs ? prefs->value(kCachedShopKey) : std::nullopt;
    // No preferences, no stored value, or a value that is not an object all mean no cached shop.
    if (!stored || !stored->is_object())
        return std::nullopt;
    auto shop = cloud::Shop::fromJson(*stored);
    // A shop without guidfixed counts as none, because openStoredShop uses that key as the shop
    // id.
    if (!shop.ok() || shop->guidfixed.isEmpty())
        return std::nullopt;
    return *shop;
}

void openStoredShop(const QString &shopId, QObject *context, std::function<void()> done)
{
    appState().shopId = shopId;
    // The check of a big store takes a moment; the splash goes on meanwhile.
    objectBoxInitAsync(
        terminalModel(), context, [context, done = std::move(done)](VoidResult opened) mutable {
            // A failed open is only logged; the profile and config loading still run, and done is
            // still passed on to loadConfig.
            if (!opened.ok())
                qCWarning(lcStartup).noquote() << "the local store did not open:" << opened.error().code;
            const auto &settings = appState().appStorage;
            if (const auto stored = settings ? settings->value(QStringLiteral("profile")) : std::nullopt;
                stored && stored->is_object()) {
                // An unreadable stored profile leaves profileSetting as it was.
                if (auto profile = ProfileSettingModel::fromJson(*stored); profile.ok())
                    profileSetting() = *profile;
            }
            // The POS setting falls back to the last good one, the employees stay as stored.
            cloud::loadConfig(context, std::move(done));
        });
}

StartDecision::StartDecision(std::shared_ptr<CheckUserLoginStatus> check, AuthenticationBloc *auth,
                             SelectShopBloc *shops, QObject *parent, int delayMs)
    : QObject(parent), m_check(std::move(check)), m_auth(auth), m_shops(shops)
{
    // Single shot, so reload runs once per StartDecision; even a delayMs of 0 defers it to the
    // event loop.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { reload(); });
    m_timer.start(delayMs);
}

void StartDecision::reload()
{
    AppState &s = appState();
    auto cache = serviceLocator().get<UserCacheService>();
    if (!m_check->checkIfUserLoggedIn() || !cache) {
        Q_EMIT navigate(QStringLiteral("register_page"));
        return;
    }
    // Cleared on each attempt, so a notice from an earlier start without the back office does not
    // linger.
    sessionState().startNotice.clear();
    const auto user = cache->getUser();
    if (!user) {
        Q_EMIT navigate(QStringLiteral("register_page"));
        return;
    }
    // An isDev of 1 selects DEV and any other value PROD; updateEndpoint follows so that later
    // requests use that environment.
    Environment::instance().initConfig(user->isDev == 1 ? QStringLiteral("DEV") : QStringLiteral("PROD"));
    if (auto request = serviceLocator().get<cloud::Request>())
        request->updateEndpoint();
    if (m_auth)
        m_auth->add(AuthenticationEvent{AuthenticationEvent::Kind::Authenticated, *user});
    if (s.appStorage)
        (void)s.appStorage->setText(QStringLiteral("token"), user->token);
    // These flags are set before the shop question is answered, so they stay set even when the
    // answer leads back to enrolment.
    sessionState().cloudTokenReady = true;
    s.loginSuccess = true;
    sessionState().cloudLoginRunning = true;

    m_check->checkIfUserSelectedShop(this, [this](ShopAnswer answer) {
        switch (answer.kind) {
        case ShopAnswer::Kind::NoShop:
            Q_EMIT navigate(QStringLiteral("register_page"));
            return;
        case ShopAnswer::Kind::Found:
            cacheShop(answer.shop);
            goOn(answer.shop, true);
            return;
        // Without a cached shop no navigate is emitted; the cashier only gets the notice.
        case ShopAnswer::Kind::Unreachable:
            if (auto shop = cachedShop()) {
                sessionState().startNotice = language(QStringLiteral("back_office_unreachable"));
                Q_EMIT notice(sessionState().startNotice);
                goOn(*shop, false);
            } else {
                Q_EMIT notice(language(QStringLiteral("back_office_unreachable_no_shop")));
            }
            return;
        }
    });
}

void StartDecision::goOn(const cloud::Shop &shop, bool online)
{
    sessionState().selectedShopGuid = shop.guidfixed;
    if (m_shops)
        m_shops->add(SelectShopEvent{SelectShopEvent::Kind::Refresh, shop});
    auto next = [this] { Q_EMIT navigate(QStringLiteral("select_ip_server_page")); };
    // Offline, the stored data is opened instead of fetching the profile.
    if (!online)
        return openStoredShop(shop.guidfixed, this, next);
    // A failed profile fetch is only logged; the address page opens either way.
    cloud::getProfile(this, [next](VoidResult loaded) {
        if (!loaded.ok())
            qCWarning(lcStartup).noquote() << "getProfile:" << loaded.error().toString();
        next();
    });
}

} // namespace zelu::session
