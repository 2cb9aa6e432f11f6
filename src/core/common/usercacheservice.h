#pragma once

#include "json.h"
#include "keyvaluestore.h"

#include <QString>

#include <memory>
#include <optional>

namespace zelu {

// The signed-in cloud user as it is cached between runs.
struct User {
    QString name;
    QString username;
    QString token; // a credential: never logged
    qint64 isDev = 0;

    Json toJson() const;
    static Result<User> fromJson(const Json &j); // a missing text is "", a missing "isDev" 0

    bool operator==(const User &) const = default;
    // "User(name: ..., username: ..., isDev: 0)"; the token is left out.
    QString toString() const;
};
size_t qHash(const User &user, size_t seed = 0);

// Keeps the cloud user under "usercache" in the preferences, so the splash can skip enrolment.
class UserCacheService
{
public:
    explicit UserCacheService(std::shared_ptr<KeyValueStore> preferences);

    bool saveUser(const User &user);
    // None when nothing is cached, and also when the cached text is not a JSON object: such a
    // value is unusable, so the terminal enrols again instead of failing to start.
    std::optional<User> getUser() const;
    // Also sets loginSuccess to false, whether or not a user was cached.
    bool deleteUser();

private:
    std::shared_ptr<KeyValueStore> m_preferences;
};

} // namespace zelu
