/*
 * Fetches the signed-in user's profile from the back office and maps every failure to one
 * ConnectionFailure. The repository looks up the data source through the service locator on each
 * call and forwards to it.
 */
#include "loginremotedatasource.h"

#include "connectionfailure.h"

#include "common/servicelocator.h"

#include <QMetaObject>

namespace zelu::cloud
{

LoginRemoteDataSource::LoginRemoteDataSource(std::shared_ptr<Request> request) : m_request(std::move(request))
{
}

void LoginRemoteDataSource::profile(QObject *context, Done<User> done) const
{
    m_request->get(ApiPath("/profile"), context, [done = std::move(done)](const HttpReply &reply) {
        // Each failure path below returns this same error: a failed reply, an unreadable envelope,
        // a "data" that is not an object, or a user record that does not parse.
        const Error failure =
            connectionFailure(QStringLiteral("Exception Occurred in LoginRemoteDataSource"));
        auto object = featureReply(reply, false);
        if (!object.ok())
            return done(failure);
        auto envelope = ApiResponse::fromMap(*object);
        if (!envelope.ok() || !envelope->data.is_object())
            return done(failure);
        auto user = User::fromJson(envelope->data);
        if (!user.ok())
            return done(failure);
        done(std::move(user).value());
    });
}

void LoginUserRepositoryImpl::profile(QObject *context, Done<User> done) const
{
    auto source = serviceLocator().get<LoginRemoteDataSource>();
    if (!source) {
        // Queued so that done never runs inside profile() itself, only later through context's
        // event loop.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] { done(connectionFailure(QStringLiteral("no login data source"))); },
            Qt::QueuedConnection);
        return;
    }
    source->profile(context, std::move(done));
}

} // namespace zelu::cloud
