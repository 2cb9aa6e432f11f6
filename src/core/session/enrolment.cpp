/*
 * Enrols the terminal with the back office by a PIN. open() registers a PIN through
 * clickHouseExecute. A countdown timer ticks down for the view, and a second timer on the same
 * interval polls the PIN's row once as many ticks as the countdown's start have passed. When the
 * row comes back with status 1, complete() stores its credentials, switches the environment, loads
 * the user profile, selects the shop and fetches the profile, then stops both timers and emits
 * completed. m_busy prevents a second poll while one is in flight. Re-registration refuses while
 * bills or shifts are unsent, then wipes the local store and issues a new PIN.
 */
#include "enrolment.h"

#include "sessionstate.h"
#include "startdecision.h"

#include "cloud/loginremotedatasource.h"
#include "cloud/onlineorderapi.h"
#include "cloud/request.h"
#include "cloud/shopconfig.h"
#include "cloud/shopremoterepository.h"
#include "common/appstate.h"
#include "common/environment.h"
#include "common/log.h"
#include "common/servicelocator.h"
#include "common/translation.h"
#include "store/helpers/billhelper.h"
#include "store/storeopen.h"

namespace zelu::session
{

namespace statements = cloud::onlineorder::statements;

namespace
{
void setPreference(const char *key, const QString &value)
{
    // Skipped when there is no preferences store; a failed write is ignored.
    if (auto &prefs = appState().preferences)
        (void)prefs->setText(QString::fromLatin1(key), value);
}

std::optional<QString> textColumn(const Json &row, const char *key)
{
    auto it = row.find(key);
    // A missing key or a non-string value gives nullopt, so a number in a credential column counts
    // as missing.
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return json::qstr(it->get<std::string>());
}
} // namespace

Enrolment::Enrolment(AuthenticationBloc *auth, QObject *parent) : Enrolment(auth, Timing{}, parent) {}

Enrolment::Enrolment(AuthenticationBloc *auth, Timing timing, QObject *parent)
    : QObject(parent), m_auth(auth), m_timing(timing), m_countdown(timing.countdownStart)
{
    m_countdownTimer.setInterval(m_timing.tickMs);
    m_findTerminalTimer.setInterval(m_timing.tickMs);
    // Each tick lowers the countdown by one and clamps it at 0, where the timer stops itself. A
    // start of 60 reaches 0 after 60 ticks.
    connect(&m_countdownTimer, &QTimer::timeout, this, [this] {
        --m_countdown;
        if (m_countdown <= 0) {
            m_countdown = 0;
            m_countdownTimer.stop();
        }
        Q_EMIT changed();
    });
    connect(&m_findTerminalTimer, &QTimer::timeout, this, [this] { onTick(); });
}

QString Enrolment::pin() const { return appState().posTerminalPinCode; }

void Enrolment::open()
{
    // An existing PIN is only checked, and inserted again if the server lacks it; without one, a
    // new PIN is drawn.
    if (!appState().posTerminalPinCode.isEmpty())
        checkPinCode();
    else
        initPinCode();
    m_countdownTimer.start();
    m_findTerminalTimer.start();
}

void Enrolment::initPinCode(std::function<void()> then)
{
    // The new PIN reaches appState and the preferences before the insert is sent. The reply text
    // is never read, so then runs whatever the insert answered.
    appState().posTerminalPinCode = generateRandomPin();
    setPreference("pos_terminal_pin_code", appState().posTerminalPinCode);
    Q_EMIT changed();
    cloud::clickHouseExecute(statements::pinInsert(appState().posTerminalPinCode), this,
                             [this, then = std::move(then)](const QString &) {
                                 Q_EMIT changed();
                                 if (then)
                                     then();
                             });
}

void Enrolment::checkPinCode()
{
    const QString pin = appState().posTerminalPinCode;
    cloud::clickHouseSelect(statements::pinExists(pin), this, [this, pin](Result<Json> reply) {
        if (!reply.ok())
            return; // not reachable: nothing is registered on this opening
        const Json data = reply->is_object() ? reply->value("data", Json::array()) : Json::array();
        // A non-empty data array means the PIN is already registered; an empty or malformed answer
        // triggers an insert.
        if (data.is_array() && !data.empty())
            return;
        cloud::clickHouseExecute(statements::pinInsert(pin), this, [](const QString &) {});
    });
}

void Enrolment::onTick()
{
    ++m_ticks;
    // Polling begins only after more ticks than the countdown's start, so the 61st tick for a
    // start of 60, and is skipped while a poll is running.
    if (m_ticks > m_timing.countdownStart && !m_busy)
        recheck();
}

void Enrolment::recheck()
{
    // Guards direct callers as well as the tick, so only one poll is in flight at a time.
    if (m_busy)
        return;
    m_busy = true;
    cloud::clickHouseSelect(statements::pinPoll(appState().posTerminalPinCode), this, [this](Result<Json> reply) {
        if (!reply.ok() || !reply->is_object())
            return endPoll();
        const Json data = reply->value("data", Json());
        if (!data.is_array() || data.empty() || !data[0].is_object())
            return endPoll();
        const Json row = data[0];
        const auto status = row.find("status");
        // Only a status exactly equal to 1 counts as approved. A missing, non-numeric or other
        // status ends this poll, and a later tick asks again.
        if (status == row.end() || !status->is_number() || status->get<double>() != 1)
            return endPoll();
        complete(row);
    });
}

void Enrolment::complete(const Json &row)
{
    const auto token = textColumn(row, "token");
    const auto device = textColumn(row, "deviceid");
    const auto access = textColumn(row, "access_token");
    const auto shop = textColumn(row, "shipid");
    if (!token || !device || !access || !shop)
        return endPoll(); // an approved row must carry its credentials as texts

    AppState &s = appState();
    // Credentials are saved before the network steps below, so a later failure leaves them stored.
    s.posTerminalToken = *token;
    s.deviceId = *device;
    setPreference("pos_terminal_token", *token);
    setPreference("pos_device_id", *device);
    s.shopId = *shop;
    if (s.appStorage) {
        (void)s.appStorage->setText(QStringLiteral("token"), *access);
        const auto apikey = row.find("apikey");
        (void)s.appStorage->setValue(QStringLiteral("apikey"), apikey == row.end() ? Json(nullptr) : *apikey);
    }
    sessionState().cloudTokenReady = true;
    sessionState().cloudLoginRunning = true;

    const auto isdev = row.find("isdev");
    // isdev must be the number 1 to pick DEV; anything else, an absent one included, gives PROD.
    const bool dev = isdev != row.end() && isdev->is_number() && isdev->get<double>() == 1;
    Environment::instance().initConfig(dev ? QStringLiteral("DEV") : QStringLiteral("PROD"));
    auto request = serviceLocator().get<cloud::Request>();
    // Without a located Request, the endpoint and authorization are not updated, but the flow goes
    // on.
    if (request) {
        request->updateEndpoint();
        request->updateAuthorization(*access);
    }
    auto users = serviceLocator().get<cloud::LoginUserRepository>();
    auto shops = serviceLocator().get<cloud::ShopAuthenticationRepository>();
    // Both repositories are needed for the rest; without them the poll ends with the credentials
    // already stored.
    if (!users || !shops)
        return endPoll();

    const QString accessToken = *access;
    const QString shopId = *shop;
    users->profile(this, [this, shops, accessToken, shopId, dev](Result<User> profile) {
        if (!profile.ok())
            return endPoll();
        // The user takes the access token from the row, not from the profile reply, with the dev
        // flag as 1 or 0.
        User user{profile->name, profile->username, accessToken, dev ? 1 : 0};
        if (auto cache = serviceLocator().get<UserCacheService>())
            cache->saveUser(user);
        shops->selectShop(shopId, this, [this, user, shopId](Result<bool> selected) {
            if (!selected.ok()) {
                Q_EMIT snack(QStringLiteral("Failed Not Selected Shop"));
                return endPoll();
            }
            // loginSuccess and the Authenticated event come before getProfile, so a failed profile
            // load still leaves them set.
            appState().loginSuccess = true;
            if (m_auth)
                m_auth->add(AuthenticationEvent{AuthenticationEvent::Kind::Authenticated, user});
            // Only the id is known here, so the cached shop carries it as both shopid and
            // guidfixed.
            cloud::Shop kept;
            kept.shopid = shopId;
            kept.guidfixed = shopId;
            cacheShop(kept);
            sessionState().selectedShopGuid = shopId;
            cloud::getProfile(this, [this](VoidResult loaded) {
                endPoll();
                if (!loaded.ok()) {
                    qCWarning(lcStartup).noquote() << "enrolment: getProfile:" << loaded.error().toString();
                    return; // the next poll runs the completion again
                }
                // The timers are stopped only once every step has succeeded.
                m_findTerminalTimer.stop();
                m_countdownTimer.stop();
                Q_EMIT completed();
            });
        });
    });
}

int Enrolment::unsentRecordCount()
{
    // Without an open store nothing can be unsent, so the count is 0; a failed query also adds 0.
    if (!objectBoxStore())
        return 0;
    int count = 0;
    if (auto bills = billHelper().selectSyncIsFalse(); bills.ok())
        count += int(bills->size());
    if (auto shifts = shiftHelper().selectSyncIsFalse(); shifts.ok())
        count += int(shifts->size());
    return count;
}

void Enrolment::beginReRegistration()
{
    m_countdownTimer.stop();
    m_findTerminalTimer.stop();
}

void Enrolment::cancelReRegistration()
{
    m_findTerminalTimer.start();
    // The poll timer always resumes, the countdown timer only while time remains.
    if (m_countdown > 0)
        m_countdownTimer.start();
    Q_EMIT changed();
}

VoidResult Enrolment::confirmReRegistration()
{
    const int unsent = unsentRecordCount();
    // Any unsent bill or shift refuses the re-registration and resumes the timers; 2 bills and 1
    // shift put 3 into the message.
    if (unsent > 0) {
        cancelReRegistration();
        return makeError(QStringLiteral("enrolment.unsent"),
                         language(QStringLiteral("reregister_unsent")).replace(QStringLiteral("%1"), QString::number(unsent)));
    }
    appState().loginSuccess = false;
    if (objectBoxStore()) {
        // A failed wipe resumes the timers and returns its error, with loginSuccess already false.
        if (auto deleted = objectBoxDeleteAll(); !deleted.ok()) {
            cancelReRegistration();
            return deleted;
        }
    }
    // The countdown is zeroed, and polling restarts only once the new PIN's insert has answered.
    // m_ticks is not reset, so after the restart a poll runs from the next tick on.
    m_countdown = 0;
    initPinCode([this] { m_findTerminalTimer.start(); });
    Q_EMIT changed();
    return {};
}

} // namespace zelu::session
