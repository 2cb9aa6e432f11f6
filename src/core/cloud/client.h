#pragma once

#include "apiresponse.h"
#include "backofficeaddress.h"
#include "httpcall.h"

#include <QNetworkRequest>

#include <functional>

namespace zelu::cloud
{

template <typename T> using Done = std::function<void(Result<T>)>;

// Adds the credential headers from the settings at the moment a request is sent: nothing without
// a token; "Authorization: Bearer <token>" with one, and "x-api-key" besides when an API key is
// stored.
struct ApiInterceptors {
    static void onRequest(QNetworkRequest &request);
};

// The back-office client of the API layer. One is made for every call, so the base address of
// the environment and the credentials in the settings at that moment apply.
class Client
{
public:
    static Client init();

    const QString &baseUrl() const { return m_baseUrl; }
    QNetworkRequest request(const ApiPath &path) const;

    // The raw reply, for the calls that read it their own way. A master-data page may pass a
    // larger reply limit than the default.
    void send(HttpCall::Verb verb, const ApiPath &path, const QByteArray &jsonBody, QObject *context,
              std::function<void(const HttpReply &)> done, qint64 maxReplyBytes = kMaxReplyBytes) const;

    // The reply check applied: the decoded reply object.
    void get(const ApiPath &path, QObject *context, Done<Json> done) const;
    void post(const ApiPath &path, const Json &body, QObject *context, Done<Json> done) const;
    // A body that is ready JSON text.
    void postText(const ApiPath &path, const QByteArray &jsonText, QObject *context, Done<Json> done) const;

private:
    explicit Client(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    QString m_baseUrl;
};

} // namespace zelu::cloud
