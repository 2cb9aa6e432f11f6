/*
 * Implements the start decision's two questions against the cached user and the back office, and
 * the cloud logout. The shop question takes two requests: "/profileshop" gives the selected shop's
 * key, then "/shop/<id>" returns the shop itself. classifyShopReply reads both replies the same
 * way, so only a 404 or a negative answer sends the terminal back to enrolment.
 */
#include "usecases.h"

#include "cloud/apiresponse.h"
#include "cloud/connectionfailure.h"
#include "cloud/request.h"

#include "common/servicelocator.h"

namespace zelu::session
{

bool LoginUserUseCase::logout() const
{
    auto cache = serviceLocator().get<UserCacheService>();
    // No user cache means nothing was removed, reported as false.
    return cache ? cache->deleteUser() : false;
}

Result<User> LoginUserUseCase::loginWithGoogle() const
{
    return cloud::connectionFailure(QStringLiteral("Cannot Login With Google"));
}

bool CheckUserLoginStatusImpl::checkIfUserLoggedIn()
{
    auto cache = serviceLocator().get<UserCacheService>();
    const auto user = cache ? cache->getUser() : std::nullopt;
    if (!user)
        return false;
    // Requests made after this carry the cached user's token.
    if (auto request = serviceLocator().get<cloud::Request>())
        request->updateAuthorization(user->token);
    return true;
}

ShopAnswer::Kind classifyShopReply(int status, bool arrived, const QByteArray &body)
{
    // The order matters: 404 becomes NoShop before the 2xx test, and any other non-2xx status
    // becomes Unreachable. For example, 404 gives NoShop, 500 or 401 give Unreachable, and 200
    // with success false gives NoShop.
    if (!arrived)
        return ShopAnswer::Kind::Unreachable;
    // The back office says plainly that there is no such shop.
    if (status == 404)
        return ShopAnswer::Kind::NoShop;
    if (status < 200 || status > 299)
        return ShopAnswer::Kind::Unreachable;
    auto object = cloud::decodeObject(body);
    if (!object.ok())
        return ShopAnswer::Kind::Unreachable;
    auto envelope = cloud::ApiResponse::fromMap(*object);
    if (!envelope.ok())
        return ShopAnswer::Kind::Unreachable;
    if (!envelope->success)
        return ShopAnswer::Kind::NoShop;
    const Json &data = envelope->data;
    if (!data.is_object())
        return ShopAnswer::Kind::NoShop;
    auto key = data.find("guidfixed");
    // A missing, null or empty guidfixed means no shop; a guidfixed of another type, such as a
    // number, counts as Unreachable.
    if (key == data.end() || key->is_null() || (key->is_string() && key->get<std::string>().empty()))
        return ShopAnswer::Kind::NoShop;
    return key->is_string() ? ShopAnswer::Kind::Found : ShopAnswer::Kind::Unreachable;
}

void CheckUserLoginStatusImpl::checkIfUserSelectedShop(QObject *context, std::function<void(ShopAnswer)> done)
{
    auto request = serviceLocator().get<cloud::Request>();
    // Without a request client, the default answer Unreachable is given at once instead of later.
    if (!request)
        return done(ShopAnswer{});
    request->get(cloud::ApiPath("/profileshop"), context,
                 [request, context, done = std::move(done)](const cloud::HttpReply &reply) {
                     const auto kind = classifyShopReply(reply.status, reply.arrived(), reply.body);
                     if (kind != ShopAnswer::Kind::Found)
                         return done(ShopAnswer{kind, {}});
                     // Found guarantees that the body decoded to an object whose data holds a
                     // string guidfixed, so these dereferences and get<std::string> hold.
                     const Json data = (*cloud::decodeObject(reply.body))["data"];
                     const QString id = json::qstr(data["guidfixed"].get<std::string>());
                     request->get(cloud::ApiPath("/shop").segment(id), context,
                                  [done](const cloud::HttpReply &shopReply) {
                                      auto object = cloud::decodeObject(shopReply.body);
                                      const auto shopKind = classifyShopReply(
                                          shopReply.status, shopReply.arrived(), shopReply.body);
                                      // "/shop/<id>" answers the shop itself, which has its key.
                                      if (shopKind != ShopAnswer::Kind::Found)
                                          return done(ShopAnswer{shopKind, {}});
                                      // A body that passes the classifier but fails Shop::fromJson
                                      // is reported as Unreachable.
                                      auto shop = cloud::Shop::fromJson((*object)["data"]);
                                      if (!shop.ok())
                                          return done(ShopAnswer{ShopAnswer::Kind::Unreachable, {}});
                                      done(ShopAnswer{ShopAnswer::Kind::Found, *shop});
                                  });
                 });
}

} // namespace zelu::session
