/*
 * Reads HTTP replies for the sign-in and shop features. featureReply gives the checked JSON object
 * or the first failure it meets, and replyMessage gives a displayable text in every case.
 */
#include "connectionfailure.h"

namespace zelu::cloud
{

Result<Json> featureReply(const HttpReply &reply, bool needSuccess)
{
    auto checked = checkReply(reply);
    if (!checked.ok())
        return checked;
    if (needSuccess) {
        auto envelope = ApiResponse::fromMap(*checked);
        if (!envelope.ok())
            return envelope.error();
        // This envelope did read, but its "success" is not true, so the reply is refused even
        // though the reply check passed.
        if (!envelope->success)
            return makeError(errors::kRefused, QStringLiteral("the reply does not say \"success\": true"));
    }
    return checked;
}

QString replyMessage(const HttpReply &reply)
{
    if (!reply.arrived())
        return reply.clientMessage.isEmpty() ? failureKindName(reply.failure) : reply.clientMessage;
    auto object = decodeObject(reply.body);
    if (!object.ok())
        return object.error().message;
    auto it = object->find("message");
    if (it == object->end() || !it->is_string())
        return QStringLiteral("the reply's \"message\" is not a text");
    return json::qstr(it->get<std::string>());
}

} // namespace zelu::cloud
