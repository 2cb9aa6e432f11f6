/*
 * Reads an optional list of texts from a JSON object; an absent key gives no value, a present key
 * must hold an array of strings, and any other shape throws ReadError naming the key.
 */
#include "modeljson.h"

namespace zelu::json
{

namespace
{
QStringList texts(const Json &array, std::string_view key)
{
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (const Json &e : array) {
        // One non-text element fails the whole list, so no partial list is returned.
        if (!e.is_string())
            throw ReadError(std::string(key),
                            "key \"" + std::string(key) + "\" holds an element that is not a text");
        out.append(QString::fromStdString(e.get_ref<const std::string &>()));
    }
    return out;
}
} // namespace

std::optional<QStringList> maybeTextList(const Json &obj, std::string_view key)
{
    if (!has(obj, key))
        return std::nullopt;
    const Json &v = obj.at(std::string(key));
    if (!v.is_array())
        throw ReadError(std::string(key), "key \"" + std::string(key) + "\" is not a list");
    return texts(v, key);
}

} // namespace zelu::json
