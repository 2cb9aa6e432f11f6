#pragma once

#include "backofficeaddress.h"
#include "httpcall.h"

#include "common/json.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zelu::cloud
{

// The long-lived back-office client of the sign-in and shop features: one for the whole process,
// held by the service locator. Its base address follows the environment only when told
// (updateEndpoint), its bearer token only when given (updateAuthorization). Every reply with a
// status arrives with its body; the data sources decide what it means.
class Request
{
public:
    Request() = default;

    // The one-time set-up: base address of the environment, "Accept: application/json".
    void updateDioInterceptors();
    void updateEndpoint();
    void updateAuthorization(const QString &token);

    void get(const ApiPath &path, QObject *context, std::function<void(const HttpReply &)> done) const;
    // The one POST of the features layer: the shop selection.
    void post(const Json &body, QObject *context, std::function<void(const HttpReply &)> done) const;

    const QString &baseUrl() const { return m_baseUrl; }
    bool hasAuthorization() const { return !m_authorization.isEmpty(); }

private:
    void send(HttpCall::Verb verb, const ApiPath &path, const QByteArray &body, QObject *context,
              std::function<void(const HttpReply &)> done) const;

    QString m_baseUrl;
    QByteArray m_authorization; // a credential: never logged
};

} // namespace zelu::cloud
