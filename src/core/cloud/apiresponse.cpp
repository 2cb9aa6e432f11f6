/*
 * Turns raw back-office replies into checked results. checkReply screens a reply by status, JSON
 * shape and its "error" and "success" members, and readEnvelope then maps the object onto
 * ApiResponse, validating any paging block. Failure texts that quote a reply body go through
 * redactedBody, which masks credential values in JSON and withholds non-JSON text that mentions a
 * credential key.
 */
#include "apiresponse.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

namespace
{

// The tokens, and the password an employee record carries in the clear.
const char *const kCredentialKeys[] = {"token", "apikey", "pos_terminal_token", "pincode"};

// Walks objects and arrays recursively; a credential key with a non-null value is replaced whole,
// even when that value is an object, so {"user":{"token":"abc"}} becomes {"user":{"token":"***"}},
// while a null stays null.
void maskCredentials(Json &value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            bool secret = false;
            for (const char *key : kCredentialKeys)
                secret = secret || it.key() == key;
            if (secret && !it.value().is_null())
                it.value() = "***";
            else
                maskCredentials(it.value());
        }
    } else if (value.is_array()) {
        for (Json &element : value)
            maskCredentials(element);
    }
}

// "code" and "message" of an error reply in their text form; a missing member is "null".
QString memberText(const Json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QStringLiteral("null");
    // A string gives its content without quotes, and any other value gives its JSON text, so a
    // numeric code 401 reads "401".
    if (it->is_string())
        return json::qstr(it->get<std::string>());
    return json::dumpText(*it);
}

// The fields of the paging block, every one required.
constexpr auto pagesFields = ZELU_JSON_FIELDS(Pages, (perPage), (page), (total), (totalPage));

} // namespace

Result<Pages> Pages::fromMap(const Json &map)
{
    return json::guard("Pages", [&] {
        json::requireObject(map, "pagination");
        Pages p;
        json::readFieldsInto(map, p, pagesFields);
        return p;
    });
}

Result<ApiResponse> ApiResponse::fromMap(const Json &map)
{
    auto read = json::guard("ApiResponse", [&] {
        json::requireObject(map, "reply");
        ApiResponse r;
        r.success = json::optFlag(map, "success", false);
        r.error = json::optFlag(map, "error", true);
        if (auto it = map.find("data"); it != map.end())
            r.data = *it;
        return r;
    });
    if (!read.ok())
        return makeError(errors::kFormat, read.error().message);
    // The paging block is only validated: a malformed one fails the whole envelope, but a valid
    // one is dropped.
    if (map.contains("pagination")) {
        auto pages = Pages::fromMap(map["pagination"]);
        if (!pages.ok())
            return makeError(errors::kFormat, pages.error().message);
    }
    return read;
}

QString redactedBody(const QByteArray &body)
{
    auto doc = json::parse(body);
    if (!doc.ok()) {
        // Not JSON: nothing we can mask member by member, so a text that mentions a credential
        // key is not repeated at all.
        for (const char *key : kCredentialKeys)
            if (body.contains(key))
                return QStringLiteral("(reply withheld: it mentions a credential)");
        return QString::fromUtf8(body);
    }
    maskCredentials(*doc);
    return json::dumpText(*doc);
}

QString replyText(const HttpReply &reply)
{
    return reply.arrived() ? redactedBody(reply.body) : QStringLiteral("null");
}

Error transportFailure(const HttpReply &reply)
{
    if (reply.arrived())
        return makeError(errors::kStatus, redactedBody(reply.body));
    return makeError(errors::kTransport, QStringLiteral("null"));
}

Result<Json> decodeObject(const QByteArray &body)
{
    auto doc = json::parse(body);
    if (!doc.ok() || !doc->is_object())
        return makeError(errors::kFormat, QStringLiteral("the back office's reply is not a JSON object"));
    return doc;
}

Result<Json> checkReply(const HttpReply &reply)
{
    if (!reply.isSuccessStatus())
        return transportFailure(reply);
    auto doc = decodeObject(reply.body);
    if (!doc.ok())
        return doc;
    const Json &object = *doc;
    // The checks run in this order, so a non-2xx status wins over a body error. An "error" of
    // true, or any value but null or false, fails with "code: message"; for example,
    // {"error":true,"code":401,"message":"expired"} gives "401: expired".
    if (auto it = object.find("error"); it != object.end() && !it->is_null() && *it != Json(false))
        return makeError(errors::kErrorReply,
                         memberText(object, "code") + QStringLiteral(": ") + memberText(object, "message"));
    // Only an explicit false counts, so a missing "success" passes. Without a message, the fixed
    // refusal text is used instead of "null".
    if (auto it = object.find("success"); it != object.end() && *it == Json(false)) {
        const QString message = memberText(object, "message");
        return makeError(errors::kRefused, message == QLatin1String("null")
                                               ? QStringLiteral("the back office refused the request")
                                               : message);
    }
    return doc;
}

Result<ApiResponse> readEnvelope(const HttpReply &reply)
{
    auto checked = checkReply(reply);
    if (!checked.ok())
        return checked.error();
    return ApiResponse::fromMap(*checked);
}

} // namespace zelu::cloud
