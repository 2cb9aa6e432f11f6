/*
 * Caches one User as JSON text under a single preferences key, so it survives restarts. saveUser
 * writes the record's JSON and getUser reads and decodes it back. deleteUser removes the key and
 * clears appState().loginSuccess. Each method reports the store's outcome as a bool or an empty
 * optional.
 */
#include "usercacheservice.h"

#include "appstate.h"
#include "jsonrecord.h"
#include "log.h"

namespace zelu
{

namespace
{

const QString kKey = QStringLiteral("usercache");

} // namespace

ZELU_JSON_RECORD(User, (name, Optional), (username, Optional), (token, Optional), (isDev, Optional))

QString User::toString() const
{
    return QStringLiteral("User(name: %1, username: %2, isDev: %3)").arg(name, username).arg(isDev);
}

size_t qHash(const User &user, size_t seed)
{
    // Hashes all four fields that the defaulted operator== compares, so equal users hash alike.
    return qHashMulti(seed, user.name, user.username, user.token, user.isDev);
}

UserCacheService::UserCacheService(std::shared_ptr<KeyValueStore> preferences)
    : m_preferences(std::move(preferences))
{
}

bool UserCacheService::saveUser(const User &user)
{
    return m_preferences->setText(kKey, json::dumpText(user.toJson())).ok();
}

std::optional<User> UserCacheService::getUser() const
{
    const auto text = m_preferences->text(kKey);
    // A missing key is the normal first-run case and logs nothing.
    if (!text)
        return std::nullopt;
    auto doc = json::parse(*text);
    if (!doc.ok() || !doc->is_object()) {
        qCWarning(lcStartup) << "the cached cloud user is unreadable; enrolment starts again";
        return std::nullopt;
    }
    auto user = User::fromJson(*doc);
    if (!user.ok()) {
        qCWarning(lcStartup) << "the cached cloud user is unreadable:" << user.error().message;
        return std::nullopt;
    }
    return user.value();
}

bool UserCacheService::deleteUser()
{
    appState().loginSuccess = false;
    return m_preferences->remove(kKey).ok();
}

} // namespace zelu
