#pragma once

// One typed table per entity: its fields in JSON key order, each with its name, its store type,
// its index and the rule its JSON reader applies. The tests check a table against the schema the
// store is opened with (terminalModel(), made from the entities' own field tables) and drive
// each field through the record and the JSON with a value of its own, so a field that lands in
// another slot, under another key or with another kind shows up by name.

#include "common/json.h"
#include "common/jsonrecord.h"
#include "common/timestamp.h"
#include "store/binding.h"
#include "store/entities/terminalmodel.h"
#include "store/model.h"
#include "store/recordfields.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zelu::testing
{

using json::Rule;
using store::hashIndex;
using store::uniqueHashIndex;

template <typename T> constexpr bool writesJson = requires(const T &t)
{
    t.toJson();
};
template <typename T> constexpr bool readsJson = requires(const Json &j)
{
    T::fromJson(j);
};

// The property of the schema that bears `name`; null when there is none.
inline const store::PropertyDef *propertyNamed(const store::EntityDef &entity, const char *name)
{
    for (const store::PropertyDef &p : entity.properties)
        if (qstrcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

// The schema entry of an entity, as the store is opened with it.
template <typename T> const store::EntityDef &schemaOf()
{
    return terminalEntity(store::Binding<T>::entityId);
}

// The property id of a named field in the schema; asserts that it exists.
template <typename T> int propertyId(const char *name)
{
    const store::PropertyDef *p = propertyNamed(schemaOf<T>(), name);
    Q_ASSERT_X(p, "propertyId", name);
    return p->id;
}

// The record the store writes for an object: a builder sized from the schema.
template <typename T> QByteArray recordOf(const T &object, std::int64_t *returned = nullptr)
{
    store::RecordBuilder builder(schemaOf<T>().lastPropertyId);
    const std::int64_t id = store::Binding<T>::write(object, builder);
    if (returned)
        *returned = id;
    return builder.finish();
}

template <typename T> T readBack(const QByteArray &bytes)
{
    return store::Binding<T>::read(store::RecordView(bytes.constData(), std::size_t(bytes.size())));
}

// One field of an entity's table. `seed` makes the field's sample value distinct from those of
// its neighbours of the same kind.
template <typename T> struct FieldRow {
    const char *name;
    store::PropertyType type;
    json::StoreIndex index;
    Rule rule;
    std::function<void(T &, int seed)> setSample;
    std::function<bool(const T &, const T &)> same;
    std::function<bool(const T &)> readsAsAbsent; // holds what a missing property reads as
    std::function<bool(const store::RecordView &, int propertyId, const T &)> recordHolds;
    std::function<Json(const T &)> jsonOf;         // the JSON value the member must be written as
    std::function<std::vector<Json>()> wrongKinds; // JSON values of another kind, all refused
};

template <typename T> struct EntityTable {
    using Entity = T;
    const char *entity;       // its name in the schema
    std::function<T()> blank; // every field as a missing property reads
    std::vector<FieldRow<T>> fields;
    std::function<T()> jsonStart = {}; // what a JSON reader fills in, when it is not `blank`

    T readerStart() const { return jsonStart ? jsonStart() : blank(); }
};

namespace detail
{

// A local time written as the writers write dates: to the millisecond, without a zone.
inline std::string isoLocal(const Timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(t.millis())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

template <typename M> M sampleValue(int seed, const M &blank)
{
    if constexpr (std::is_same_v<M, QString>)
        return QStringLiteral("ค่า-%1").arg(seed);
    else if constexpr (std::is_same_v<M, bool>)
        return !blank;
    else if constexpr (std::is_integral_v<M>)
        return M(1000 + seed);
    else if constexpr (std::is_same_v<M, double>)
        return seed + 0.25;
    else if constexpr (std::is_same_v<M, std::optional<double>>)
        return seed + 0.5;
    else if constexpr (std::is_same_v<M, Timestamp>)
        return Timestamp::fromMillis(1709606467000LL + seed * 86400123LL); // whole milliseconds
    else
        return QStringList{QStringLiteral("a%1").arg(seed), QStringLiteral("ข%1").arg(seed)};
}

template <typename M> bool slotHolds(const store::RecordView &view, int id, const M &value)
{
    if (!view.has(id))
        return false;
    if constexpr (std::is_same_v<M, QString>)
        return view.getString(id) == value;
    else if constexpr (std::is_same_v<M, bool>)
        return view.getBool(id) == value;
    else if constexpr (std::is_integral_v<M>)
        return view.getLong(id) == value;
    else if constexpr (std::is_same_v<M, double>)
        return view.getDouble(id) == value;
    else if constexpr (std::is_same_v<M, std::optional<double>>)
        return value && view.getDouble(id) == *value;
    else if constexpr (std::is_same_v<M, Timestamp>)
        return view.getDateMillis(id) == value.millis();
    else
        return view.getStringList(id) == value;
}

template <typename M> Json jsonValue(const M &value)
{
    if constexpr (std::is_same_v<M, QString>)
        return value.toStdString();
    else if constexpr (std::is_same_v<M, bool>)
        return value;
    else if constexpr (std::is_integral_v<M>)
        return std::int64_t(value);
    else if constexpr (std::is_same_v<M, double>)
        return value;
    else if constexpr (std::is_same_v<M, std::optional<double>>)
        return value ? Json(*value) : Json(nullptr);
    else if constexpr (std::is_same_v<M, Timestamp>)
        return isoLocal(value);
    else {
        Json list = Json::array();
        for (const QString &s : value)
            list.push_back(s.toStdString());
        return list;
    }
}

template <typename M> std::vector<Json> wrongKindsOf()
{
    if constexpr (std::is_same_v<M, QString>)
        return {7, Json::array(), true};
    else if constexpr (std::is_same_v<M, bool>)
        return {1, 0, "true"};
    else if constexpr (std::is_integral_v<M>)
        return {2.0, "1", false};
    else if constexpr (std::is_same_v<M, double> || std::is_same_v<M, std::optional<double>>)
        return {"2", true, Json::array()};
    else if constexpr (std::is_same_v<M, Timestamp>)
        return {"later", "", "05/03/2024 09:41", "2024-02-30T10:00:00", 1709606467250LL};
    else
        return {"A", Json::array({"a", 7}), Json::object()};
}

template <typename M> M absentValue()
{
    if constexpr (std::is_same_v<M, std::optional<double>>)
        return 0.0;
    else
        return M{};
}

template <typename T, typename M>
FieldRow<T> row(const char *name, M T::*member, store::PropertyType type, Rule rule, json::StoreIndex index)
{
    return {name,
            type,
            index,
            rule,
            [member](T &o, int seed) { o.*member = sampleValue<M>(seed, o.*member); },
            [member](const T &a, const T &b) { return a.*member == b.*member; },
            [member](const T &o) { return o.*member == absentValue<M>(); },
            [member](const store::RecordView &v, int id, const T &o) { return slotHolds(v, id, o.*member); },
            [member](const T &o) { return jsonValue(o.*member); },
            [] { return wrongKindsOf<M>(); }};
}

} // namespace detail

// The rows of a table, one constructor per store type; a member of another type does not
// compile. The rule is that of the JSON reader; the index as the store model has it.
#define ZELU_FIELD_KIND(fn, Member, Type)                                                                    \
    template <typename T>                                                                                    \
    FieldRow<T> fn(const char *name, Member T::*member, Rule rule = Rule::Required,                          \
                   json::StoreIndex index = {})                                                              \
    {                                                                                                        \
        return detail::row(name, member, store::PropertyType::Type, rule, index);                            \
    }                                                                                                        \
    template <typename T> FieldRow<T> fn(const char *name, Member T::*member, json::StoreIndex index)        \
    {                                                                                                        \
        return detail::row(name, member, store::PropertyType::Type, Rule::Required, index);                  \
    }
ZELU_FIELD_KIND(text, QString, String)
ZELU_FIELD_KIND(integer, std::int64_t, Long)
ZELU_FIELD_KIND(real, double, Double)
ZELU_FIELD_KIND(amount, std::optional<double>, Double)
ZELU_FIELD_KIND(flag, bool, Bool)
ZELU_FIELD_KIND(date, Timestamp, Date)
ZELU_FIELD_KIND(texts, QStringList, StringVector)
#undef ZELU_FIELD_KIND

// An object with every field of the table set to its own sample value.
template <typename T> T sampleOf(const EntityTable<T> &table)
{
    T object = table.blank();
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        table.fields[i].setSample(object, int(i + 1));
    return object;
}

} // namespace zelu::testing
