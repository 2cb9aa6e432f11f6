#pragma once

#include "binding.h"
#include "common/jsonrecord.h"
#include "model.h"
#include "query.h"
#include "record.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

// The store side of a record's field table (see common/jsonrecord.h): the record writer and
// reader of an entity come from the same table as its JSON writer and reader. Fields without a
// property id are not stored.
namespace zelu::store
{

// The index of a stored field (the trailing argument of json::stored): a hash index on a text or
// a flag, or one whose values may not repeat.
constexpr json::StoreIndex hashIndex(int indexId)
{
    return {kFlagIndexHash, indexId};
}
constexpr json::StoreIndex uniqueHashIndex(int indexId)
{
    return {kFlagUnique | kFlagIndexHash, indexId};
}

namespace detail
{

template <typename M> constexpr PropertyType propertyTypeOf()
{
    if constexpr (std::is_same_v<M, bool>)
        return PropertyType::Bool;
    else if constexpr (std::is_integral_v<M>)
        return PropertyType::Long;
    else if constexpr (std::is_floating_point_v<M> || std::is_same_v<M, std::optional<double>>)
        return PropertyType::Double;
    else if constexpr (std::is_same_v<M, QString>)
        return PropertyType::String;
    else if constexpr (std::is_same_v<M, Timestamp>)
        return PropertyType::Date;
    else if constexpr (std::is_same_v<M, QStringList>)
        return PropertyType::StringVector;
    else
        static_assert(sizeof(M) == 0, "no store type for this member type");
}

template <typename Owner, typename M>
void writeField(const Owner &o, RecordBuilder &b, const json::Field<Owner, M> &f)
{
    if (f.propertyId == 0)
        return;
    const M &v = o.*f.member;
    if constexpr (std::is_same_v<M, bool>)
        b.addBool(f.propertyId, v);
    else if constexpr (std::is_integral_v<M>)
        b.addLong(f.propertyId, v);
    else if constexpr (std::is_floating_point_v<M>)
        b.addDouble(f.propertyId, v);
    else if constexpr (std::is_same_v<M, std::optional<double>>) {
        // An absent optional amount is not written; it reads back as 0.0.
        if (v)
            b.addDouble(f.propertyId, *v);
    } else if constexpr (std::is_same_v<M, QString>)
        b.addString(f.propertyId, v);
    else if constexpr (std::is_same_v<M, Timestamp>)
        b.addDate(f.propertyId, v);
    else if constexpr (std::is_same_v<M, QStringList>)
        b.addStringList(f.propertyId, v);
    else
        static_assert(sizeof(M) == 0, "no record writer for this member type");
}

template <typename Owner, typename M>
void readField(const RecordView &v, Owner &o, const json::Field<Owner, M> &f)
{
    if (f.propertyId == 0)
        return;
    M &out = o.*f.member;
    if constexpr (std::is_same_v<M, bool>)
        out = v.getBool(f.propertyId);
    else if constexpr (std::is_integral_v<M>)
        out = M(v.getLong(f.propertyId));
    else if constexpr (std::is_floating_point_v<M> || std::is_same_v<M, std::optional<double>>)
        out = v.getDouble(f.propertyId);
    else if constexpr (std::is_same_v<M, QString>)
        out = v.getString(f.propertyId);
    else if constexpr (std::is_same_v<M, Timestamp>)
        out = v.getDate(f.propertyId);
    else if constexpr (std::is_same_v<M, QStringList>)
        out = v.getStringList(f.propertyId);
    else
        static_assert(sizeof(M) == 0, "no record reader for this member type");
}

} // namespace detail

// Adds every stored field of `object` to the record.
template <typename Owner, typename... F>
void writeFields(const Owner &object, RecordBuilder &builder, const std::tuple<F...> &fields)
{
    std::apply([&](const auto &...f) { (detail::writeField(object, builder, f), ...); }, fields);
}

// Reads every stored field into `out`, the id (property 1) last. May throw RecordError.
template <typename Owner, typename... F>
void readFieldsInto(const RecordView &view, Owner &out, const std::tuple<F...> &fields)
{
    std::apply(
        [&](const auto &...f) { ((f.propertyId == 1 ? void() : detail::readField(view, out, f)), ...); },
        fields);
    std::apply(
        [&](const auto &...f) { ((f.propertyId == 1 ? detail::readField(view, out, f) : void()), ...); },
        fields);
}

// Reads every stored field into `out` but the texts not named in `texts`, which keep their
// defaults: a caller that needs a few texts of a large record does not pay for decoding the rest
// into strings. Numbers, flags, dates and text lists are always read. May throw RecordError.
template <typename Owner, typename... F>
void readFieldsWithTexts(const RecordView &view, Owner &out, const std::tuple<F...> &fields,
                         std::span<QString Owner::*const> texts)
{
    const auto wanted = [&texts](const auto &f) {
        using M = typename std::decay_t<decltype(f)>::MemberType;
        if constexpr (std::is_same_v<M, QString>)
            return std::find(texts.begin(), texts.end(), f.member) != texts.end();
        else
            return true;
    };
    std::apply(
        [&](const auto &...f) {
            ((f.propertyId == 1 || !wanted(f) ? void() : detail::readField(view, out, f)), ...);
        },
        fields);
    std::apply(
        [&](const auto &...f) { ((f.propertyId == 1 ? detail::readField(view, out, f) : void()), ...); },
        fields);
}

template <typename Owner, typename... F>
Owner readFields(const RecordView &view, const std::tuple<F...> &fields)
{
    Owner out;
    readFieldsInto(view, out, fields);
    return out;
}

// The stored fields of a table, for the schema check.
template <typename... F> std::vector<FieldInfo> describeFields(const std::tuple<F...> &fields)
{
    std::vector<FieldInfo> out;
    std::apply(
        [&](const auto &...f) {
            ((f.propertyId != 0
                  ? out.push_back({f.propertyId, f.rule == json::Rule::NotInJson ? nullptr : f.key,
                                   detail::propertyTypeOf<typename std::decay_t<decltype(f)>::MemberType>()})
                  : void()),
             ...);
        },
        fields);
    return out;
}

// The model entry of an entity made from its field table: a property per stored field, named by
// its key, ascending by id; property 1 is the id. The last property id is the highest in the
// table, so the ids of retired properties below it stay taken.
template <typename... F>
EntityDef describeEntity(int entityId, const char *name, const std::tuple<F...> &fields)
{
    EntityDef def{entityId, name, 0, {}};
    std::apply(
        [&](const auto &...f) {
            ((f.propertyId != 0
                  ? def.properties.push_back(
                        {f.propertyId, f.key,
                         detail::propertyTypeOf<typename std::decay_t<decltype(f)>::MemberType>(),
                         (f.propertyId == 1 ? kFlagId : 0u) | f.index.flags, f.index.indexId})
                  : void()),
             ...);
        },
        fields);
    std::sort(def.properties.begin(), def.properties.end(),
              [](const PropertyDef &a, const PropertyDef &b) { return a.id < b.id; });
    if (!def.properties.empty())
        def.lastPropertyId = def.properties.back().id;
    return def;
}

// The query handle of a member type: a text, a flag, a date or an integer.
namespace detail
{
template <typename T, typename M> constexpr auto handleTypeOf()
{
    if constexpr (std::is_same_v<M, QString>)
        return std::type_identity<StringProperty<T>>{};
    else if constexpr (std::is_same_v<M, bool>)
        return std::type_identity<BoolProperty<T>>{};
    else if constexpr (std::is_same_v<M, Timestamp>)
        return std::type_identity<DateProperty<T>>{};
    else if constexpr (std::is_integral_v<M>)
        return std::type_identity<IntegerProperty<T>>{};
    else
        static_assert(sizeof(M) == 0, "no query handle for this member type");
}
} // namespace detail

template <typename T, typename M> using QueryHandle = typename decltype(detail::handleTypeOf<T, M>())::type;

// The property id under which a field table stores `member`; 0 when it does not store it.
template <typename Owner, typename M, typename... F>
constexpr int propertyIdOf(const std::tuple<F...> &fields, M Owner::*member)
{
    int id = 0;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    if constexpr (std::is_same_v<std::decay_t<decltype(f)>, json::Field<Owner, M>>)
                        if (f.member == member)
                            id = f.propertyId;
                }(),
                ...);
        },
        fields);
    return id;
}

} // namespace zelu::store

// Defines the query handle `Type_::member` (declared in store/entities/queryproperties.h) from the
// entity's field table: the property id of the member, and the handle's kind from the member's
// type (a declaration of another kind does not compile). Used in the entity's own .cpp, inside
// namespace zelu.
#define ZELU_QUERY_HANDLE(Type, member, table)                                                               \
    static_assert(::zelu::store::propertyIdOf(table, &Type::member) != 0,                                    \
                  #Type "::" #member " is not stored");                                                      \
    constinit const ::zelu::store::QueryHandle<Type, decltype(Type::member)> Type##_::member{                \
        ::zelu::store::propertyIdOf(table, &Type::member), ::zelu::store::Binding<Type>::entityId};

// Defines what the binding of an entity tells of its field table: the stored fields and the
// model entry. Used in the entity's own .cpp, inside namespace zelu.
#define ZELU_BINDING_FROM_FIELDS(Type, table)                                                                \
    std::vector<::zelu::store::FieldInfo> store::Binding<Type>::fields()                                     \
    {                                                                                                        \
        return ::zelu::store::describeFields(table);                                                         \
    }                                                                                                        \
    ::zelu::store::EntityDef store::Binding<Type>::entity()                                                  \
    {                                                                                                        \
        return ::zelu::store::describeEntity(entityId, #Type, table);                                        \
    }

// Defines an entity's record writer and reader and what its binding tells from its
// field table (an expression naming it). Used in the entity's own .cpp, inside namespace zelu.
#define ZELU_RECORD_FROM_FIELDS(Type, Writer, Reader, table)                                                 \
    std::int64_t Writer(const Type &object, ::zelu::store::RecordBuilder &builder)                           \
    {                                                                                                        \
        ::zelu::store::writeFields(object, builder, table);                                                  \
        return object.id;                                                                                    \
    }                                                                                                        \
    Type Reader(const ::zelu::store::RecordView &view)                                                       \
    {                                                                                                        \
        return ::zelu::store::readFields<Type>(view, table);                                                 \
    }                                                                                                        \
    ZELU_BINDING_FROM_FIELDS(Type, table)

// The same with the entity's JSON writer and reader (see ZELU_JSON_FROM_FIELDS).
#define ZELU_ENTITY_FROM_FIELDS(Type, Writer, Reader, table)                                                 \
    ZELU_JSON_FROM_FIELDS(Type, table)                                                                       \
    ZELU_RECORD_FROM_FIELDS(Type, Writer, Reader, table)
