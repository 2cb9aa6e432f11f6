#pragma once

#include "common/json.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// Reading and writing nested records and lists of records, for the record readers of this
// folder. A nested failure becomes a ReadError of the key that holds it, so the whole record
// fails and the message names the path ("slips[2]: PosConfigSlipModel: key ...").
namespace zelu::json
{

template <typename T> T readRecord(const Json &value, const std::string &where)
{
    auto r = T::fromJson(value);
    if (!r.ok())
        throw ReadError(where, where + ": " + r.error().message.toStdString());
    return std::move(r).value();
}

template <typename T> QList<T> readList(const Json &array, std::string_view key)
{
    if (!array.is_array())
        throw ReadError(std::string(key), "key \"" + std::string(key) + "\" is not a list");
    QList<T> out;
    out.reserve(qsizetype(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i)
        out.append(readRecord<T>(array[i], std::string(key) + "[" + std::to_string(i) + "]"));
    return out;
}

// A required list of records: absent or null fails.
template <typename T> QList<T> requireList(const Json &obj, std::string_view key)
{
    return readList<T>(requireArray(obj, key), key);
}

// An optional list of records whose default is the empty list.
template <typename T> QList<T> optList(const Json &obj, std::string_view key)
{
    return has(obj, key) ? readList<T>(obj.at(std::string(key)), key) : QList<T>{};
}

// An optional list of records without a default: absent or null stays null.
template <typename T> std::optional<QList<T>> maybeList(const Json &obj, std::string_view key)
{
    if (!has(obj, key))
        return std::nullopt;
    return readList<T>(obj.at(std::string(key)), key);
}

// A required nested record: absent, null or not an object fails.
template <typename T> T requireRecord(const Json &obj, std::string_view key)
{
    return readRecord<T>(requireObjectAt(obj, key), std::string(key));
}

// An optional nested record: absent or null gives `fallback`.
template <typename T> T optRecord(const Json &obj, std::string_view key, T fallback)
{
    return has(obj, key) ? readRecord<T>(obj.at(std::string(key)), std::string(key)) : std::move(fallback);
}

// An optional list of texts without a default.
std::optional<QStringList> maybeTextList(const Json &obj, std::string_view key);

template <typename T> Json writeList(const QList<T> &list)
{
    Json a = Json::array();
    for (const T &item : list)
        a.push_back(item.toJson());
    return a;
}

template <typename T> Json writeList(const std::optional<QList<T>> &list)
{
    return list ? writeList(*list) : Json(nullptr);
}

inline Json writeTextList(const std::optional<QStringList> &list)
{
    return list ? strList(*list) : Json(nullptr);
}

} // namespace zelu::json
