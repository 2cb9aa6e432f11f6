/*
 * Sends the shop calls through the shared Request and turns each reply into a record or a
 * connection failure. Each reply is checked by featureReply first, then its "data" member is read
 * into ShopUser or Shop records. getSelectedShop chains two requests: the profile gives the shop
 * key, and shopById fetches that shop. ShopRepositoryData looks up the remote repository in the
 * service locator at each call. When none is registered, it answers through a queued call, so done
 * never runs before the method returns.
 */
#include "shopremoterepository.h"

#include "connectionfailure.h"

#include "common/servicelocator.h"

#include <QMetaObject>

namespace zelu::cloud
{

namespace
{

// Used by getShopById and by the second step of getSelectedShop. It takes the Request by shared
// pointer, so it can run after the repository is gone. A failed reply reports the reply's message,
// and a malformed "data" reports the record's read error.
void shopById(const std::shared_ptr<Request> &request, const QString &shopId, QObject *context,
              Done<Shop> done)
{
    request->get(ApiPath("/shop").segment(shopId), context, [done = std::move(done)](const HttpReply &reply) {
        auto object = featureReply(reply, true);
        if (!object.ok())
            return done(connectionFailure(replyMessage(reply)));
        auto shop = Shop::fromJson(object->value("data", Json()));
        if (!shop.ok())
            return done(connectionFailure(shop.error().message));
        done(std::move(shop).value());
    });
}

// Posted to context's event loop, so the caller gets the failure asynchronously, the same way a
// real request answers. If context is destroyed first, Qt drops the queued call and done never
// runs.
template <typename T> void answerLater(QObject *context, Done<T> done, const QString &message)
{
    QMetaObject::invokeMethod(
        context, [done = std::move(done), message] { done(connectionFailure(message)); },
        Qt::QueuedConnection);
}

// Looked up again at every call, so a repository registered or replaced later is picked up. The
// result may be null.
std::shared_ptr<ShopRemoteRepository> remote()
{
    return serviceLocator().get<ShopRemoteRepository>();
}

} // namespace

ShopRemoteRepositoryImpl::ShopRemoteRepositoryImpl(std::shared_ptr<Request> request)
    : m_request(std::move(request))
{
}

void ShopRemoteRepositoryImpl::listMyShop(QObject *context, Done<QList<ShopUser>> done) const
{
    m_request->get(ApiPath("/list-shop"), context, [done = std::move(done)](const HttpReply &reply) {
        auto object = featureReply(reply, true);
        if (!object.ok())
            return done(connectionFailure(replyMessage(reply)));
        const Json data = object->value("data", Json());
        // A "data" that is not an array fails the whole call instead of giving an empty list.
        if (!data.is_array())
            return done(connectionFailure(QStringLiteral("the shop list is not a list")));
        QList<ShopUser> shops;
        for (const Json &element : data) {
            auto shop = ShopUser::fromJson(element);
            // One malformed entry fails the whole list; no partial list is returned.
            if (!shop.ok())
                return done(connectionFailure(shop.error().message));
            shops.append(std::move(shop).value());
        }
        done(shops);
    });
}

void ShopRemoteRepositoryImpl::selectShop(const QString &shopId, QObject *context, Done<bool> done) const
{
    Json body = Json::object();
    body["shopid"] = json::str(shopId);
    m_request->post(body, context, [done = std::move(done)](const HttpReply &reply) {
        // Every failure here carries an empty message, unlike listMyShop.
        if (!featureReply(reply, true).ok())
            return done(connectionFailure(QString()));
        done(true);
    });
}

void ShopRemoteRepositoryImpl::getSelectedShop(QObject *context, Done<Shop> done) const
{
    // The second request waits for the first; the Request is held by the continuation, since
    // this repository may be gone by then. The continuation runs only while `context` lives.
    m_request->get(ApiPath("/profileshop"), context,
                   [request = m_request, context, done = std::move(done)](const HttpReply &reply) mutable {
                       auto object = featureReply(reply, true);
                       if (!object.ok())
                           return done(connectionFailure(QString()));
                       const Json data = object->value("data", Json());
                       // The profile must give "guidfixed" as a string. Anything else fails with
                       // an empty message, and the second request is never made.
                       if (!data.is_object() || !data.contains("guidfixed") || !data["guidfixed"].is_string())
                           return done(connectionFailure(QString()));
                       // The raw context can be passed on here because this continuation runs only
                       // while context lives.
                       shopById(request, json::qstr(data["guidfixed"].get<std::string>()), context,
                                std::move(done));
                   });
}

void ShopRemoteRepositoryImpl::getShopById(const QString &shopId, QObject *context, Done<Shop> done) const
{
    shopById(m_request, shopId, context, std::move(done));
}

void ShopRepositoryData::listMyShop(QObject *context, Done<QList<ShopUser>> done) const
{
    if (auto source = remote())
        return source->listMyShop(context, std::move(done));
    // A missing repository still answers done, with this message, rather than leaving the caller
    // waiting.
    answerLater(context, std::move(done), QStringLiteral("no shop data source"));
}

void ShopRepositoryData::selectShop(const QString &shopId, QObject *context, Done<bool> done) const
{
    if (auto source = remote())
        return source->selectShop(shopId, context, std::move(done));
    answerLater(context, std::move(done), QStringLiteral("no shop data source"));
}

void ShopRepositoryData::getSelectedShop(QObject *context, Done<Shop> done) const
{
    if (auto source = remote())
        return source->getSelectedShop(context, std::move(done));
    answerLater(context, std::move(done), QStringLiteral("no shop data source"));
}

} // namespace zelu::cloud
