/*
 * Gives session code one place to reach subsystems that start-up wires in through the hooks
 * struct. Each wrapper calls its member when that member is filled and otherwise answers a
 * "not_available" error, so callers treat a missing subsystem as an ordinary failed result.
 */
#include "sessionhooks.h"

#include "sessionstate.h"

#include "common/log.h"

#include <QTimer>

namespace zelu::session
{

SessionState &sessionState()
{
    return cloud::syncState();
}

QObject *sessionContext()
{
    // A function-local static, made on first use and alive until exit, so callbacks bound to it
    // are not dropped when a page goes away.
    static QObject context;
    return &context;
}

SessionHooks &sessionHooks()
{
    static SessionHooks hooks;
    return hooks;
}

Error notAvailableYet(const QString &what)
{
    return makeError(QStringLiteral("not_available"), what + QStringLiteral(" is not available yet"));
}

VoidResult startLocalServer(const QString &address)
{
    if (!sessionHooks().startLocalServer)
        return notAvailableYet(QStringLiteral("The local server"));
    return sessionHooks().startLocalServer(address);
}

void firstMasterDataPull(QObject *context, std::function<void(VoidResult)> done)
{
    if (sessionHooks().firstMasterDataPull)
        return sessionHooks().firstMasterDataPull(context, std::move(done));
    // Answered on the event loop, as a real pull would be.
    QTimer::singleShot(0, context, [done = std::move(done)] { done(notAvailableYet(QStringLiteral("The master-data pull"))); });
}

VoidResult startUploadPass()
{
    if (!sessionHooks().startUploadPass)
        return notAvailableYet(QStringLiteral("The upload of bills and shifts"));
    // Not waited for: an ok result only means the pass was started.
    sessionHooks().startUploadPass();
    return {};
}

void printShiftSlip(const QString &shiftGuid, QObject *context, std::function<void(VoidResult)> done)
{
    if (sessionHooks().printShiftSlip)
        return sessionHooks().printShiftSlip(shiftGuid, context, std::move(done));
    // Unlike the pull, the missing-hook answer here comes synchronously, before printShiftSlip
    // returns.
    done(notAvailableYet(QStringLiteral("Shift slip printing")));
}

VoidResult sendToSecondScreen(const Json &message)
{
    if (!sessionHooks().sendToSecondScreen)
        return notAvailableYet(QStringLiteral("The second display"));
    sessionHooks().sendToSecondScreen(message);
    return {};
}

} // namespace zelu::session
