/*
 * Sends the back-office GET and POST calls using one base address and one bearer token that are
 * kept between calls. send builds each request from the base URL and the path, sets the JSON
 * headers, adds the authorization when one is held, logs the method and address, and passes every
 * reply to done, logging first any reply that did not arrive.
 */
#include "request.h"

#include "apiresponse.h"

#include "common/log.h"

#include <QNetworkRequest>

namespace zelu::cloud
{

// Only the base address is refreshed here; send sets the headers again for each call.
void Request::updateDioInterceptors()
{
    updateEndpoint();
}

void Request::updateEndpoint()
{
    m_baseUrl = currentBaseUrl();
}

void Request::updateAuthorization(const QString &token)
{
    // An empty token still gives the nonempty value "Bearer ", so the header is then sent.
    m_authorization = "Bearer " + token.toUtf8();
}

void Request::get(const ApiPath &path, QObject *context, std::function<void(const HttpReply &)> done) const
{
    send(HttpCall::Verb::Get, path, {}, context, std::move(done));
}

void Request::post(const Json &body, QObject *context, std::function<void(const HttpReply &)> done) const
{
    // The path is always the shop-selection one, whatever the body holds.
    send(HttpCall::Verb::Post, ApiPath("/select-shop"), json::dump(body), context, std::move(done));
}

void Request::send(HttpCall::Verb verb, const ApiPath &path, const QByteArray &body, QObject *context,
                   std::function<void(const HttpReply &)> done) const
{
    QNetworkRequest request(joinUrl(m_baseUrl, path));
    request.setRawHeader("Accept", "application/json");
    if (verb == HttpCall::Verb::Post)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!m_authorization.isEmpty())
        request.setRawHeader("authorization", m_authorization);

    const char *method = verb == HttpCall::Verb::Get ? "GET" : "POST";
    const QString address = request.url().toString();
    qCDebug(lcCloud).noquote() << method << address;
    HttpCall::send(verb, request, body, context,
                   [done = std::move(done), method, address](const HttpReply &reply) {
                       // done runs for every reply, whether or not it arrived.
                       if (!reply.arrived())
                           qCDebug(lcCloud).noquote()
                               << method << address << "failed:" << failureKindName(reply.failure);
                       done(reply);
                   });
}

} // namespace zelu::cloud
