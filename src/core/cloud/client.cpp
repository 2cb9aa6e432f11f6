/*
 * Builds each back-office request from the current base address, adds credential headers read from
 * the settings at send time, and passes it to HttpCall; get and postText then apply checkReply to
 * the raw reply.
 */
#include "client.h"

#include "common/appstate.h"

namespace zelu::cloud
{

namespace
{

QString setting(const char *key)
{
    const auto &settings = appState().appStorage;
    return settings ? settings->text(QString::fromLatin1(key)).value_or(QString()) : QString();
}

} // namespace

void ApiInterceptors::onRequest(QNetworkRequest &request)
{
    const QString token = setting("token");
    const QString apiKey = setting("apikey");
    // Without a token no header is set, even when an API key is stored.
    if (token.isEmpty())
        return;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!apiKey.isEmpty())
        request.setRawHeader("x-api-key", apiKey.toUtf8());
}

Client Client::init()
{
    QString base = currentBaseUrl();
    // The trailing slash added here is stripped again by joinUrl, so either form of the stored
    // address gives the same request URL.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return Client(base);
}

QNetworkRequest Client::request(const ApiPath &path) const
{
    return QNetworkRequest(joinUrl(m_baseUrl, path));
}

void Client::send(HttpCall::Verb verb, const ApiPath &path, const QByteArray &jsonBody, QObject *context,
                  std::function<void(const HttpReply &)> done, qint64 maxReplyBytes) const
{
    QNetworkRequest req = request(path);
    // GET requests carry no body, so only other verbs declare a JSON content type.
    if (verb != HttpCall::Verb::Get)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Reading the settings here, for each request, means a token stored between calls takes effect
    // on the next one.
    ApiInterceptors::onRequest(req);
    HttpCall::send(verb, req, jsonBody, context, std::move(done), requestTimeouts(), maxReplyBytes);
}

void Client::get(const ApiPath &path, QObject *context, Done<Json> done) const
{
    send(HttpCall::Verb::Get, path, {}, context,
         [done = std::move(done)](const HttpReply &reply) { done(checkReply(reply)); });
}

void Client::post(const ApiPath &path, const Json &body, QObject *context, Done<Json> done) const
{
    postText(path, json::dump(body), context, std::move(done));
}

void Client::postText(const ApiPath &path, const QByteArray &jsonText, QObject *context,
                      Done<Json> done) const
{
    send(HttpCall::Verb::Post, path, jsonText, context,
         [done = std::move(done)](const HttpReply &reply) { done(checkReply(reply)); });
}

} // namespace zelu::cloud
