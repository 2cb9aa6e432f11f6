/*
 * Reads an optional text list: absent or null gives no list, not an empty one.
 */
#include "jsonrecord.h"

namespace zelu::json
{

std::optional<QStringList> maybeTextList(const Json &obj, std::string_view key)
{
    if (!has(obj, key))
        return std::nullopt;
    return optTextList(obj, key);
}

} // namespace zelu::json
