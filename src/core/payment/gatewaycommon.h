#pragma once

#include "cloud/httpcall.h"
#include "common/json.h"
#include "common/jsonrecord.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

namespace zelu::gateway
{

// The time-outs of every QR gateway call: a status check that hangs must not hold the next one,
// and a QR request that never answers must not keep the dialog waiting for ever. Tests shorten
// them.
cloud::Timeouts &gatewayTimeouts();

// An amount in whole satang as the gateways take it: a decimal without trailing zeros (15000 is
// "150", 9950 "99.5", 9905 "99.05").
QString decimalText(qint64 satang);
// A decimal text as the gateways send it ("150", "150.00", "99.5") in whole satang; nothing
// for a text that is not such a number or has more than two decimals that are not zero.
std::optional<qint64> satangFromDecimal(const QString &text);

// The base address of a gateway from its setting. It must be https, except for a gateway on
// this machine (a stand-in), so that keys never travel in the clear.
Result<QUrl> gatewayBase(const QString &settingValue, const QString &gatewayName);

// The address of `path` under a gateway's base address (see gatewayBase).
Result<QUrl> gatewayUrl(const QString &baseUrl, const QString &gatewayName, const QString &path);

// Posts `body` as JSON to `path` of a gateway, with `authorization` as the Authorization header
// when it is not empty, and hands over the reply's JSON document. Fails on a missing or unsafe
// address, a network error, an error status or a reply that is not JSON. `done` is not called
// once `context` is gone.
void postJson(const QString &baseUrl, const QString &gatewayName, const QString &path, const Json &body,
              const QByteArray &authorization, QObject *context, std::function<void(Result<Json>)> done);

// postJson whose reply is read as `Record`.
template <class Record>
void postJsonRecord(const QString &baseUrl, const QString &gatewayName, const QString &path, const Json &body,
                    const QByteArray &authorization, QObject *context, std::function<void(Result<Record>)> done)
{
    postJson(baseUrl, gatewayName, path, body, authorization, context,
             [done = std::move(done)](Result<Json> reply) {
                 if (!reply) {
                     done(reply.error());
                     return;
                 }
                 done(Record::fromJson(*reply));
             });
}

// A gateway reply read from its field table: errors name the record `what`, and a reply that is
// not an object is named `objectName`.
template <typename Record, typename Fields>
Result<Record> readReply(const Json &j, const char *what, const char *objectName, const Fields &fields)
{
    return json::guard(what, [&] {
        json::requireObject(j, objectName);
        Record out;
        json::readFieldsInto(j, out, fields);
        return out;
    });
}

// Defines `Type::toJson()` and `Type::fromJson()` of a gateway reply made only of its fields
// (entries as in ZELU_JSON_FIELDS); the reader is readReply's, with `objectName`.
#define ZELU_GATEWAY_REPLY(Type, objectName, ...)                                                            \
    Json Type::toJson() const                                                                                \
    {                                                                                                        \
        return json::writeFields(*this, ZELU_JSON_FIELDS(Type, __VA_ARGS__));                                \
    }                                                                                                        \
    Result<Type> Type::fromJson(const Json &j)                                                               \
    {                                                                                                        \
        return readReply<Type>(j, #Type, objectName, ZELU_JSON_FIELDS(Type, __VA_ARGS__));                   \
    }

// An amount a gateway reports as paid (a decimal text) checked against ours: any other amount, or
// a text that is not an amount, is the error "gateway.mismatch".
VoidResult checkPaidAmount(const QString &reported, qint64 satang);

// A text setting of the key-value store, "" when absent.
QString settingText(const QString &key);

// The error of a call that did not bring a usable reply: the network layer's words or the status,
// with the reply's own text when one came (never a request header).
Error callError(const cloud::HttpReply &reply);

} // namespace zelu::gateway
