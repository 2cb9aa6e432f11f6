#pragma once

#include "cloud/client.h"
#include "cloud/shoprecords.h"
#include "common/usercacheservice.h"

#include <QObject>

namespace zelu::session
{

// The cloud login use case: sign-out of the cloud user, and the login by an outside account,
// which this terminal does not offer.
class LoginUserUseCase
{
public:
    // Removes the cached cloud user (and clears loginSuccess); whether the removal succeeded.
    bool logout() const;
    // Always the ConnectionFailure "Cannot Login With Google".
    Result<User> loginWithGoogle() const;
};

// What the back office said about the shop of the cached user.
struct ShopAnswer {
    enum class Kind {
        Found,       // the selected shop
        NoShop,      // the back office answered: this user has no shop selected
        Unreachable, // no answer, or an answer that says nothing about the shop (5xx, bad body)
    };
    Kind kind = Kind::Unreachable;
    cloud::Shop shop;
};

// The two questions of the start decision.
class CheckUserLoginStatus
{
public:
    virtual ~CheckUserLoginStatus() = default;
    // Whether a cloud user is cached; with one, the features-layer client takes its token.
    virtual bool checkIfUserLoggedIn() = 0;
    // The shop selected in the back office for this user.
    virtual void checkIfUserSelectedShop(QObject *context, std::function<void(ShopAnswer)> done) = 0;
};

class CheckUserLoginStatusImpl : public CheckUserLoginStatus
{
public:
    bool checkIfUserLoggedIn() override;
    void checkIfUserSelectedShop(QObject *context, std::function<void(ShopAnswer)> done) override;
};

// Reads a "/profileshop" or "/shop/<id>" reply for the start decision; exposed for tests.
ShopAnswer::Kind classifyShopReply(int status, bool arrived, const QByteArray &body);

} // namespace zelu::session
