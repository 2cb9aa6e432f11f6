/*
 * Wraps back-office calls in small request builders that each hand a callback to a freshly made
 * Client and turn the raw reply into a Result for `done`. Most replies go through readEnvelope or
 * Client's own reply check. The last-bill-number and sign-in calls look at the raw HttpReply
 * first, so they can word their failures themselves. Paths and query values are built with
 * ApiPath, so outside values are percent-encoded. No state is shared between calls.
 */
#include "apirepository.h"

#include "model/posconfigmodel.h"

#include <QMetaObject>

namespace zelu::cloud
{

namespace
{

// The failure texts of the background sign-in, by how the request ended.
Error signInFailure(const HttpReply &reply)
{
    // Only reached for a reply without a 2xx status: if any reply arrived, whatever its status,
    // the failure is a status error with a fixed text rather than the body.
    if (reply.arrived())
        return makeError(errors::kStatus, QStringLiteral("User Not Found"));
    // No reply arrived, so the text depends on why: a receive time-out and a general failure each
    // get their own, and every other kind gets "null".
    switch (reply.failure) {
    case FailureKind::ReceiveTimeout:
        return makeError(errors::kTransport, QStringLiteral("unable to connect to the server : null"));
    case FailureKind::General:
        return makeError(errors::kTransport, reply.clientMessage);
    default:
        return makeError(errors::kTransport, QStringLiteral("null"));
    }
}

} // namespace

void ApiRepository::getEnvelope(const ApiPath &path, QObject *context, Done<ApiResponse> done) const
{
    // Shared by the plain GET calls: readEnvelope checks the status, the body and the error and
    // success members before building the envelope.
    Client::init().send(HttpCall::Verb::Get, path, {}, context,
                        [done = std::move(done)](const HttpReply &reply) { done(readEnvelope(reply)); });
}

void ApiRepository::getProfileShop(QObject *context, Done<ApiResponse> done) const
{
    getEnvelope(ApiPath("/profileshop"), context, std::move(done));
}

void ApiRepository::getProfileSetting(QObject *context, Done<ApiResponse> done) const
{
    getEnvelope(ApiPath("/restaurant/settings"), context, std::move(done));
}

void ApiRepository::getProfileSBranch(QObject *context, Done<ApiResponse> done) const
{
    getEnvelope(ApiPath("/organization/branch"), context, std::move(done));
}

void ApiRepository::getPosSetting(const QString &deviceId, QObject *context, Done<ApiResponse> done) const
{
    // The device id is upper-cased and then percent-encoded as one path segment, so an id like
    // "ab/1" becomes "AB%2F1" and cannot add a path level.
    getEnvelope(ApiPath("/pos/setting/code").segment(deviceId.toUpper()), context, std::move(done));
}

void ApiRepository::getEmployeeList(QObject *context, Done<ApiResponse> done) const
{
    getEnvelope(ApiPath("/shop/employee/list"), context, std::move(done));
}

void ApiRepository::userChangePassword(const QString &code, const QString &password, QObject *context,
                                       Done<bool> done) const
{
    Json body = Json::object();
    body["code"] = json::str(code);
    body["password"] = json::str(password);
    Client::init().post(ApiPath("/employee/password"), body, context,
                        [done = std::move(done)](Result<Json> reply) {
                            // Only success matters here: the reply object is discarded once
                            // Client's check has passed.
                            if (!reply.ok())
                                return done(reply.error());
                            done(true);
                        });
}

void ApiRepository::findMemberByTelName(const QString &text, QObject *context,
                                        Done<QList<MemberModel>> done) const
{
    // Blank text skips the network, but the empty list is still delivered through the event loop,
    // so `done` never runs before this method returns, just as on the network path.
    if (text.trimmed().isEmpty()) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(QList<MemberModel>()); }, Qt::QueuedConnection);
        return;
    }
    ApiPath path("/debtaccount/debtor/list");
    path.query("q", text).query("offset", QStringLiteral("0")).query("limit", QStringLiteral("50"));
    path.query("lang", QStringLiteral("th"));
    Client::init().get(path, context, [done = std::move(done)](Result<Json> reply) {
        if (!reply.ok())
            return done(reply.error());
        auto it = reply->find("data");
        // A missing or non-array "data" fails the whole call rather than yielding an empty list.
        if (it == reply->end() || !it->is_array())
            return done(makeError(errors::kFormat, QStringLiteral("the member list is not a list")));
        QList<MemberModel> members;
        for (const Json &element : *it) {
            auto member = MemberModel::fromJson(element);
            // One unreadable member aborts the whole list, and no partial result is handed back.
            if (!member.ok())
                return done(makeError(errors::kFormat, member.error().message));
            members.append(std::move(member).value());
        }
        done(members);
    });
}

void ApiRepository::serverGetLastDocNumber(const QString &maxDocNo, QObject *context,
                                           Done<ApiResponse> done) const
{
    ApiPath path("/transaction/sale-invoice/last-pos-docno");
    path.query("posid", posConfig().code).query("maxdocno", maxDocNo);
    Client::init().send(
        HttpCall::Verb::Get, path, {}, context, [done = std::move(done)](const HttpReply &reply) {
            // Every failure of this call carries its own description, not the reply's text.
            if (!reply.arrived())
                return done(makeError(errors::kTransport, failureKindName(reply.failure) +
                                                              QStringLiteral(": ") + reply.clientMessage));
            if (!reply.isSuccessStatus())
                return done(makeError(errors::kStatus, QStringLiteral("status %1: ").arg(reply.status) +
                                                           redactedBody(reply.body)));
            // A 2xx reply still passes through checkReply inside readEnvelope, so an "error"
            // member or "success": false fails here too.
            done(readEnvelope(reply));
        });
}

void ApiRepository::radisPost(const QString &branchCode, const QByteArray &jsonText, QObject *context,
                              Done<bool> done) const
{
    ApiPath path("/pos/temp");
    path.query("branch-code", branchCode);
    Client::init().postText(path, jsonText, context, [done = std::move(done)](Result<Json> reply) {
        if (!reply.ok())
            return done(reply.error());
        auto envelope = ApiResponse::fromMap(*reply);
        if (!envelope.ok())
            return done(envelope.error());
        // Reports the envelope's flag, so a 2xx reply without "success" yields false rather than a
        // failure.
        done(envelope->success);
    });
}

void UserRepository::authenUser(QObject *context, Done<ApiResponse> done) const
{
    Json body = Json::object();
    body["username"] = "";
    body["password"] = "";
    Client::init().send(HttpCall::Verb::Post, ApiPath("/login"), json::dump(body), context,
                        [done = std::move(done)](const HttpReply &reply) {
                            // Failures without a 2xx status get the sign-in wording; after that,
                            // checkReply still rejects a body that is not an object or that
                            // carries an error or a false success.
                            if (!reply.isSuccessStatus())
                                return done(signInFailure(reply));
                            auto checked = checkReply(reply);
                            if (!checked.ok())
                                return done(checked.error());
                            // Rebuilds an envelope around the reply: its "success" is copied when
                            // present and the entire object becomes `data`, so the caller reads
                            // the top-level members through data.
                            Json envelope = Json::object();
                            if (auto it = checked->find("success"); it != checked->end())
                                envelope["success"] = *it;
                            envelope["data"] = *checked;
                            done(ApiResponse::fromMap(envelope));
                        });
}

void UserRepository::selectShop(const QString &shopId, QObject *context, Done<ApiResponse> done) const
{
    Json body = Json::object();
    body["shopid"] = json::str(shopId);
    Client::init().send(HttpCall::Verb::Post, ApiPath("/select-shop"), json::dump(body), context,
                        [done = std::move(done)](const HttpReply &reply) { done(readEnvelope(reply)); });
}

} // namespace zelu::cloud
