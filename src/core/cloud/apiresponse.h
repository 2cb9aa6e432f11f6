#pragma once

#include "httpcall.h"

#include "common/json.h"
#include "common/result.h"

#include <QString>

namespace zelu::cloud
{

// The "pagination" member of a reply: checked when present, never kept.
struct Pages {
    qint64 perPage = 0;
    qint64 page = 0;
    qint64 total = 0;
    qint64 totalPage = 0;

    static Result<Pages> fromMap(const Json &map);
};

// The back office's reply envelope. The sign-in and shop features read replies into this same
// record.
struct ApiResponse {
    bool success = false; // "success"; false when missing or null
    bool error = true;    // "error"; true when missing or null
    Json data;            // "data"; null when missing
    QString message;      // the reply's "message" is not read: always empty

    // Fails when "success" or "error" is present but not a boolean, or when "pagination" is
    // present but not an object of four integers.
    static Result<ApiResponse> fromMap(const Json &map);
};

// Error codes of back-office calls, so a caller can tell the cases apart.
namespace errors
{
inline const QString kErrorReply = QStringLiteral("cloud.error");    // the reply carried an "error"
inline const QString kRefused = QStringLiteral("cloud.refused");     // the reply said "success": false
inline const QString kStatus = QStringLiteral("cloud.status");       // a status outside 2xx
inline const QString kFormat = QStringLiteral("cloud.format");       // a body we cannot read
inline const QString kTransport = QStringLiteral("cloud.transport"); // no reply (time-out, network ...)
} // namespace errors

// A reply body as text for failures and logs, with the values of credential members
// ("token", "apikey", "pos_terminal_token", "pincode") masked wherever they occur.
QString redactedBody(const QByteArray &body);

// The text form of what a failed request left: the body when a reply arrived, "null" when none did.
QString replyText(const HttpReply &reply);

// The failure of a request that ended without a 2xx reply: a status failure carrying the body
// text, or a transport failure carrying "null".
Error transportFailure(const HttpReply &reply);

// Reads a body as one JSON object.
Result<Json> decodeObject(const QByteArray &body);

// The reply check of every back-office call: a reply counts as a success only when its status is
// 2xx, its body is a JSON object, it has no "error" member other than null or false, and it does
// not say "success": false. Gives the decoded object.
Result<Json> checkReply(const HttpReply &reply);

// checkReply, then the envelope.
Result<ApiResponse> readEnvelope(const HttpReply &reply);

} // namespace zelu::cloud
