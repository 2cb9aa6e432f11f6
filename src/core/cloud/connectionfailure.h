#pragma once

#include "apiresponse.h"

#include "common/result.h"

#include <QString>

namespace zelu::cloud
{

// The failure value of the sign-in and shop features: a message, nothing more. Carried as an
// Error whose code is "ConnectionFailure".
inline const QString kConnectionFailure = QStringLiteral("ConnectionFailure");
inline Error connectionFailure(const QString &message)
{
    return makeError(kConnectionFailure, message);
}

// The features layer's reading of a reply: the decoded object when the reply passes the reply
// check (and, with `needSuccess`, says "success": true). Otherwise the failure that the reply
// check or the condition gave.
Result<Json> featureReply(const HttpReply &reply, bool needSuccess);

// The reply's "message" when it is a text; otherwise the text of what kept it from being read
// (no reply, a body that is not a JSON object, a "message" that is not a text).
QString replyMessage(const HttpReply &reply);

} // namespace zelu::cloud
