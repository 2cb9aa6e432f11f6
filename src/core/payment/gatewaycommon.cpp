/*
 * Shared helpers for the QR payment gateways. They convert amounts between whole satang and the
 * decimal text the gateways use, check a gateway's address and join it with a path, and send JSON
 * posts through cloud::HttpCall with one shared set of time-outs. postJson builds on gatewayUrl,
 * which builds on gatewayBase, so every call first turns away an empty address, or one that is not
 * https and not on this machine. callError turns a failed call into an Error, and checkPaidAmount
 * compares a reported amount by way of satangFromDecimal.
 */
#include "gatewaycommon.h"

#include "common/appstate.h"

#include <QNetworkRequest>

namespace zelu::gateway
{

cloud::Timeouts &gatewayTimeouts()
{
    // A single static object serves every call, so a change made through the returned reference
    // holds for all later calls.
    static cloud::Timeouts timeouts{10000, 20000};
    return timeouts;
}

QString decimalText(qint64 satang)
{
    const bool negative = satang < 0;
    // Works on the magnitude and puts the sign back at the end. For -9905, abs is 9905, giving
    // "99" and cents 5, then "99.05", then "-99.05".
    const qint64 abs = negative ? -satang : satang;
    QString text = QString::number(abs / 100);
    const qint64 cents = abs % 100;
    if (cents != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        // At most one zero can trail two cent digits, so one chop is enough. For 9950, "99.50"
        // becomes "99.5", and 15000 never gets a dot.
        if (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<qint64> satangFromDecimal(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    auto digitsOnly = [](const QString &s) {
        for (const QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    // Only ASCII digits are accepted, so a sign, a second dot ("1.2.3" leaves "2.3" as the
    // fraction) or a bare "." fails. At most 15 whole digits keeps whole × 100 inside qint64.
    if (whole.isEmpty() || !digitsOnly(whole) || !digitsOnly(fraction) || whole.size() > 15)
        return std::nullopt;
    // Zeros past the second decimal carry no value. "99.500" becomes "99.50" (9950), while
    // "99.505" keeps three digits and is refused.
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > 2)
        return std::nullopt;
    // Pads the fraction to two digits. "150." and "150" give 15000, and "99.5" gives 9950.
    fraction = fraction.leftJustified(2, QLatin1Char('0'));
    return whole.toLongLong() * 100 + fraction.toLongLong();
}

Result<QUrl> gatewayBase(const QString &settingValue, const QString &gatewayName)
{
    const QUrl url(settingValue.trimmed());
    if (settingValue.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return makeError(QStringLiteral("gateway.config"),
                         QStringLiteral("the address of %1 is not set").arg(gatewayName));
    const QString host = url.host();
    // Plain http is allowed only for a loopback host. QUrl gives "[::1]" back as host "::1".
    const bool local = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
                       host == QLatin1String("::1");
    if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && local))
        return makeError(QStringLiteral("gateway.config"),
                         QStringLiteral("the address of %1 must be https").arg(gatewayName));
    return url;
}

Result<QUrl> gatewayUrl(const QString &baseUrl, const QString &gatewayName, const QString &path)
{
    auto base = gatewayBase(baseUrl, gatewayName);
    if (!base)
        return base;
    QUrl url = *base;
    url.setPath(url.path() + path);
    return url;
}

void postJson(const QString &baseUrl, const QString &gatewayName, const QString &path, const Json &body,
              const QByteArray &authorization, QObject *context, std::function<void(Result<Json>)> done)
{
    const auto url = gatewayUrl(baseUrl, gatewayName, path);
    if (!url) {
        // A bad address is reported through `done` at once, before any request is made.
        done(url.error());
        return;
    }
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    cloud::HttpCall::send(
        cloud::HttpCall::Verb::Post, request, json::dump(body), context,
        [done = std::move(done)](const cloud::HttpReply &reply) {
            // An error status never reaches the JSON parser, so `done` gets either parsed JSON, a
            // parse error or callError's Error.
            if (!reply.isSuccessStatus()) {
                done(callError(reply));
                return;
            }
            done(json::parse(reply.body));
        },
        gatewayTimeouts(), 1024 * 1024);
}

VoidResult checkPaidAmount(const QString &reported, qint64 satang)
{
    const auto paid = satangFromDecimal(reported);
    // Compares in satang, so "150.00" and "150" both match 15000. Text that is not an amount fails
    // the same way as a different amount.
    if (!paid || *paid != satang)
        return makeError(QStringLiteral("gateway.mismatch"),
                         QStringLiteral("the gateway reports a payment of %1 instead of %2")
                             .arg(reported, decimalText(satang)));
    return {};
}

QString settingText(const QString &key)
{
    const auto &store = appState().appStorage;
    // Without a store every setting reads as empty.
    if (!store)
        return {};
    return store->text(key).value_or(QString());
}

Error callError(const cloud::HttpReply &reply)
{
    // The words depend on whether a reply arrived. For example, status 502 with the body "bad"
    // gives "status 502: bad" and the code "gateway.http.502".
    QString message = reply.arrived() ? QStringLiteral("status %1").arg(reply.status)
                                      : cloud::failureKindName(reply.failure);
    if (!reply.clientMessage.isEmpty())
        message += QStringLiteral(" (") + reply.clientMessage + QLatin1Char(')');
    // Only the first 300 bytes of the body are kept, so a large error page stays short in the
    // message.
    if (!reply.body.isEmpty())
        message += QStringLiteral(": ") + QString::fromUtf8(reply.body.left(300));
    return makeError(reply.arrived() ? QStringLiteral("gateway.http.%1").arg(reply.status)
                                     : QStringLiteral("gateway.network"),
                     message);
}

} // namespace zelu::gateway
