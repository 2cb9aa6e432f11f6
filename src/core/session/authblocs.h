/*
 * Declares the value types and the two QObject blocs of the session flow: events go into add(),
 * and each resulting state is kept and announced through stateChanged. States are plain values
 * compared field by field with a defaulted operator==, and most fields matter only for the kinds
 * marked beside them. Factory functions on AuthenticationState build each kind with its fields
 * set.
 */
#pragma once

#include "cloud/shoprecords.h"
#include "common/usercacheservice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zelu::session
{

// The states of AuthenticationBloc. Values: equal when of the same kind with equal fields.
struct AuthenticationState {
    enum class Kind { Initial, Loading, Error, Loaded, Authenticated };
    Kind kind = Kind::Initial;
    QString message;          // Error
    std::optional<User> user; // Loaded, Authenticated

    // Value-initialised: Kind::Initial with an empty message and no user.
    static AuthenticationState initial() { return {}; }
    static AuthenticationState loading() { return {Kind::Loading, {}, {}}; }
    static AuthenticationState error(const QString &m) { return {Kind::Error, m, {}}; }
    static AuthenticationState loaded(const User &u) { return {Kind::Loaded, {}, u}; }
    static AuthenticationState authenticated(const User &u) { return {Kind::Authenticated, {}, u}; }

    bool operator==(const AuthenticationState &) const = default;
    QString toString() const; // the user's token is left out
};

struct AuthenticationEvent {
    enum class Kind { Authenticated, LoginWithGoogle, UserLogout };
    // A default-constructed event is a logout.
    Kind kind = Kind::UserLogout;
    std::optional<User> user; // Authenticated

    bool operator==(const AuthenticationEvent &) const = default;
    QString toString() const;
};

struct SelectShopState {
    enum class Kind { Initial, Loading, Error, Loaded, Selected };
    Kind kind = Kind::Initial;
    QString message;              // Error
    // The order matters to both equality and hashing.
    QList<cloud::ShopUser> shops; // Loaded, in reply order
    std::optional<cloud::Shop> shop; // Selected

    bool operator==(const SelectShopState &) const = default;
    QString toString() const;
};

struct SelectShopEvent {
    enum class Kind { Started, Refresh };
    // A default event is Started, which loads the shop list.
    Kind kind = Kind::Started;
    std::optional<cloud::Shop> shop; // Refresh

    bool operator==(const SelectShopEvent &) const = default;
    QString toString() const;
};

// Declared beside the types in their namespace, so argument-dependent lookup finds them; the seed
// defaults to 0.
size_t qHash(const AuthenticationState &s, size_t seed = 0);
size_t qHash(const SelectShopState &s, size_t seed = 0);

// Holds the cloud user in whose name the terminal works.
class AuthenticationBloc : public QObject
{
    Q_OBJECT
public:
    explicit AuthenticationBloc(QObject *parent = nullptr) : QObject(parent) {}
    const AuthenticationState &state() const { return m_state; }
    void add(const AuthenticationEvent &event);

Q_SIGNALS:
    void stateChanged(const zelu::session::AuthenticationState &state);

private:
    void publish(AuthenticationState state);
    // Starts as Initial and changes only through publish.
    AuthenticationState m_state;
};

// Holds the shop the terminal works for.
class SelectShopBloc : public QObject
{
    Q_OBJECT
public:
    explicit SelectShopBloc(QObject *parent = nullptr) : QObject(parent) {}
    const SelectShopState &state() const { return m_state; }
    void add(const SelectShopEvent &event);

Q_SIGNALS:
    void stateChanged(const zelu::session::SelectShopState &state);

private:
    void publish(SelectShopState state);
    // Starts as Initial and changes only through publish.
    SelectShopState m_state;
};

} // namespace zelu::session
