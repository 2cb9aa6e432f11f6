#pragma once

// Small helpers of the entity tests: golden JSON texts and JSON objects with one key dropped.
// A record written and read back through an entity's binding comes from entitytable.h.

#include "common/json.h"
#include "entitytable.h"

#include <QByteArray>

#include <string>

namespace zelu::testing
{

// Golden texts write the escaped quote of a JSON text inside JSON as ` to stay readable.
inline QByteArray golden(const char *text)
{
    return QByteArray(text).replace('`', "\\\"");
}

inline Json without(Json o, const std::string &key)
{
    o.erase(key);
    return o;
}

} // namespace zelu::testing
