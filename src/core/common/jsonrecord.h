#pragma once

#include "json.h"

#include <QList>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// The JSON-record toolkit: a record is described once, as a table of its fields (JSON key,
// member, rule, and for stored entities the property id), and its JSON writer and reader come
// from that table. Nested records and lists of records are read with the helpers below, which
// work on QList and std::vector alike. Fields that are truly odd keep hand-written code beside
// the table.
namespace zelu::json
{

// ---------------------------------------------------------------- nested records and lists

// A record with `static Result<T> fromJson(const Json &)` and `Json toJson() const`.
template <typename T>
concept JsonRecord = requires(const T &t, const Json &j)
{
    {
        t.toJson()
        } -> std::convertible_to<Json>;
    T::fromJson(j);
};

template <typename C>
concept RecordList = requires(C &c)
{
    typename C::value_type;
    c.push_back(std::declval<typename C::value_type>());
}
&&JsonRecord<typename C::value_type>;

// Reads one nested record; a failure becomes a ReadError naming `where` (or, with `named`
// false, carrying the record's own error as it is).
template <typename T> T readRecord(const Json &value, const std::string &where, bool named = true)
{
    auto r = T::fromJson(value);
    if (!r.ok())
        throw ReadError(where, named ? where + ": " + r.error().message.toStdString()
                                     : r.error().message.toStdString());
    return std::move(r).value();
}

// How a list names the failed element in its error: "key[2]: ...", just "key: ...", or not at
// all (the entry's own error as it is).
enum class ListErrors : std::uint8_t { WithIndex, KeyOnly, EntryOnly };

// Reads a JSON list of records into any list type; one unreadable entry fails the whole list.
template <typename L = void, typename T = void>
auto readListAs(const Json &array, std::string_view key, ListErrors errors = ListErrors::WithIndex)
{
    if (!array.is_array())
        throw ReadError(std::string(key), "key \"" + std::string(key) + "\" is not a list");
    L out;
    out.reserve(decltype(out.size())(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string where = errors == ListErrors::WithIndex
                                      ? std::string(key) + "[" + std::to_string(i) + "]"
                                      : std::string(key);
        out.push_back(readRecord<typename L::value_type>(array[i], where, errors != ListErrors::EntryOnly));
    }
    return out;
}

template <typename T> QList<T> readList(const Json &array, std::string_view key)
{
    return readListAs<QList<T>>(array, key);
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

template <typename L>
requires RecordList<L> Json writeList(const L &list)
{
    Json a = Json::array();
    for (const auto &item : list)
        a.push_back(item.toJson());
    return a;
}

template <typename L> Json writeList(const std::optional<L> &list)
{
    return list ? writeList(*list) : Json(nullptr);
}

inline Json writeTextList(const std::optional<QStringList> &list)
{
    return list ? strList(*list) : Json(nullptr);
}

// ---------------------------------------------------------------- field tables

// What a reader does with a key.
enum class Rule : std::uint8_t {
    Required, // absent or null fails
    Optional, // absent or null keeps the member's default (std::optional members: stays empty)
    NotInJson // a stored property that has no JSON key
};

// How the store indexes a stored field: its property flags and index id (0: not indexed). The
// store names the values (store/recordfields.h: hashIndex, uniqueHashIndex).
struct StoreIndex {
    std::uint32_t flags = 0;
    int indexId = 0;
};

// One field of a record. `propertyId` is the store slot of an entity's property (0: not stored).
// `readLast` fields are read after all others (an entity's id, so that the first missing key a
// reader reports is the same as it always was).
template <typename Owner, typename M> struct Field {
    using OwnerType = Owner;
    using MemberType = M;
    const char *key;
    M Owner::*member;
    Rule rule = Rule::Required;
    int propertyId = 0;
    bool readLast = false;
    ListErrors listErrors = ListErrors::WithIndex; // a list of records: how a bad entry is named
    StoreIndex index{};                            // a stored field: its index, if any
    bool writeEmpty = true;                        // an empty std::optional member: null, or no key

    // The same field read after all others (the first missing key a reader reports stays the
    // one it always was).
    constexpr Field readAtEnd() const
    {
        Field f = *this;
        f.readLast = true;
        return f;
    }
    // A list of records whose errors name the list, not the entry ("details: ...").
    constexpr Field errorsNameTheList() const
    {
        Field f = *this;
        f.listErrors = ListErrors::KeyOnly;
        return f;
    }
    // A list of records whose errors are the failed entry's own, naming neither list nor entry.
    constexpr Field entryErrorsAsTheyAre() const
    {
        Field f = *this;
        f.listErrors = ListErrors::EntryOnly;
        return f;
    }
    // A std::optional member that the writer leaves out, key and all, while it is empty (a
    // peer that reads a missing key and a null differently).
    constexpr Field leftOutWhenEmpty() const
    {
        Field f = *this;
        f.writeEmpty = false;
        return f;
    }
};

// A value the writer computes from the record instead of copying a member (an amount kept in
// satang but written as a decimal text). Written in its place in the table; readers pass over
// it, so it suits records that are only ever written.
template <typename Owner, typename Fn> struct Computed {
    using OwnerType = Owner;
    const char *key;
    Fn write; // Json(const Owner &)
    static constexpr bool readLast = false;
};

template <typename Owner, typename Fn> constexpr Computed<Owner, Fn> computed(const char *key, Fn write)
{
    return {key, write};
}

// An enumeration kept in JSON as one of a few texts. The record's .cpp defines EnumTexts<E> with
//   static QString text(E);                            the text of a value
//   static std::optional<E> fromText(const QString &); the value of a text, if it is one
//   static constexpr const char *what;                 its name in the error of an unknown text
template <typename E> struct EnumTexts;

// A field the table cannot describe (an enumeration written by name, a list whose errors read
// otherwise): it brings its own writer and reader. The reader is called whether the key is
// there or not, and decides what an absent or null key gives.
template <typename Owner, typename M> struct CustomField : Field<Owner, M> {
    Json (*write)(const M &value);
    M (*read)(const Json &obj, std::string_view key);
};

template <typename Owner, typename M>
constexpr Field<Owner, M> field(const char *key, M Owner::*member, Rule rule = Rule::Required)
{
    return {key, member, rule, 0, false, ListErrors::WithIndex, {}};
}

// A field of a stored entity: property id first, as the store model lists them, then its JSON
// key (also the property's name in the store model), member, rule and index.
template <typename Owner, typename M>
constexpr Field<Owner, M> stored(int propertyId, const char *key, M Owner::*member,
                                 Rule rule = Rule::Required, StoreIndex index = {})
{
    return {key, member, rule, propertyId, propertyId == 1, ListErrors::WithIndex, index};
}

template <typename Owner, typename M>
constexpr Field<Owner, M> stored(int propertyId, const char *key, M Owner::*member, StoreIndex index)
{
    return stored(propertyId, key, member, Rule::Required, index);
}

template <typename Owner, typename M>
constexpr CustomField<Owner, M> custom(const char *key, M Owner::*member, Json (*write)(const M &),
                                       M (*read)(const Json &, std::string_view))
{
    return {{key, member, Rule::Optional, 0, false, ListErrors::WithIndex, {}}, write, read};
}

namespace detail
{

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};

template <typename M>
M readValue(const Json &obj, std::string_view key, ListErrors listErrors = ListErrors::WithIndex)
{
    if constexpr (std::is_same_v<M, QString>)
        return requireText(obj, key);
    else if constexpr (std::is_same_v<M, bool>)
        return requireFlag(obj, key);
    else if constexpr (std::is_integral_v<M>)
        return M(requireInt(obj, key));
    else if constexpr (std::is_floating_point_v<M>)
        return requireReal(obj, key);
    else if constexpr (std::is_same_v<M, QStringList>)
        return requireTextList(obj, key);
    else if constexpr (std::is_same_v<M, Timestamp>)
        return requireDate(obj, key);
    else if constexpr (std::is_enum_v<M>) {
        const QString text = requireText(obj, key);
        if (const std::optional<M> value = EnumTexts<M>::fromText(text))
            return *value;
        throw ReadError(std::string(key),
                        "unknown " + std::string(EnumTexts<M>::what) + " \"" + text.toStdString() + "\"");
    } else if constexpr (JsonRecord<M>)
        return requireRecord<M>(obj, key);
    else if constexpr (RecordList<M>)
        return readListAs<M>(requireArray(obj, key), key, listErrors);
    else
        static_assert(sizeof(M) == 0, "no JSON reader for this member type");
}

template <typename M> Json writeValue(const M &value)
{
    if constexpr (IsOptional<M>::value)
        return value ? writeValue(*value) : Json(nullptr);
    else if constexpr (std::is_same_v<M, QString>)
        return str(value);
    else if constexpr (std::is_same_v<M, QStringList>)
        return strList(value);
    else if constexpr (std::is_same_v<M, Timestamp>)
        return str(value.toIsoLocal());
    else if constexpr (std::is_enum_v<M>)
        return str(EnumTexts<M>::text(value));
    else if constexpr (JsonRecord<M>)
        return value.toJson();
    else if constexpr (RecordList<M>)
        return writeList(value);
    else
        return Json(value);
}

template <typename Owner, typename M> void writeField(Json &o, const Owner &record, const Field<Owner, M> &f)
{
    if (f.rule == Rule::NotInJson)
        return;
    if constexpr (IsOptional<M>::value)
        if (!f.writeEmpty && !(record.*f.member))
            return;
    o[f.key] = writeValue(record.*f.member);
}

template <typename Owner, typename Fn>
void writeField(Json &o, const Owner &record, const Computed<Owner, Fn> &f)
{
    o[f.key] = f.write(record);
}

template <typename Owner, typename Fn> void readField(const Json &, Owner &, const Computed<Owner, Fn> &) {}

template <typename Owner, typename M> void readField(const Json &obj, Owner &out, const Field<Owner, M> &f)
{
    if (f.rule == Rule::NotInJson)
        return;
    if constexpr (IsOptional<M>::value) {
        if (has(obj, f.key))
            out.*f.member = readValue<typename M::value_type>(obj, f.key, f.listErrors);
        else
            out.*f.member = std::nullopt;
    } else if (f.rule == Rule::Required || has(obj, f.key)) {
        out.*f.member = readValue<M>(obj, f.key, f.listErrors);
    }
}

template <typename Owner, typename M>
void readField(const Json &obj, Owner &out, const CustomField<Owner, M> &f)
{
    out.*f.member = f.read(obj, f.key);
}

template <typename Owner, typename M>
void writeField(Json &o, const Owner &record, const CustomField<Owner, M> &f)
{
    if (f.rule != Rule::NotInJson)
        o[f.key] = f.write(record.*f.member);
}

} // namespace detail

// The JSON object of `record`: every field with a key, in table order.
template <typename Owner, typename... F> Json writeFields(const Owner &record, const std::tuple<F...> &fields)
{
    Json o = Json::object();
    std::apply([&](const auto &...f) { (detail::writeField(o, record, f), ...); }, fields);
    return o;
}

// Fills `out` (which holds the defaults) from `obj`; throws ReadError like the field readers.
template <typename Owner, typename... F>
void readFieldsInto(const Json &obj, Owner &out, const std::tuple<F...> &fields)
{
    std::apply([&](const auto &...f) { ((f.readLast ? void() : detail::readField(obj, out, f)), ...); },
               fields);
    std::apply([&](const auto &...f) { ((f.readLast ? detail::readField(obj, out, f) : void()), ...); },
               fields);
}

// The reader of a record made only of its table; `start` holds the defaults (a record that has
// no default constructor passes one made with its constructor).
template <typename Owner, typename... F>
Result<Owner> readFields(const Json &obj, const char *what, const std::tuple<F...> &fields,
                         Owner start = Owner())
{
    return guard(what, [&] {
        requireObject(obj, what);
        Owner out = std::move(start);
        readFieldsInto(obj, out, fields);
        return out;
    });
}

// ---------------------------------------------------------------- lists kept as JSON text

// The JSON text of a list of records, as a stored field holds it ("[]" for an empty list).
template <typename L>
requires RecordList<L> QString listToText(const L &list)
{
    return dumpText(writeList(list));
}
// The same for a list that may be absent: "null" when it is.
template <typename L> QString listToText(const std::optional<L> &list)
{
    return dumpText(writeList(list));
}

// Reads the JSON text of a list of records held in the field `key`. `readEntry(const Json &)`
// reads one entry and throws ReadError; every error is prefixed with the key.
template <typename L, typename F> Result<L> listFromText(const QString &text, const char *key, F &&readEntry)
{
    const Result<Json> doc = parse(text);
    if (!doc)
        return makeError(doc.error().code,
                         QString::fromLatin1(key) + QStringLiteral(": ") + doc.error().message);
    return guard(key, [&] {
        if (!doc->is_array())
            throw ReadError(key, std::string(key) + " is not a list");
        L out;
        for (const Json &entry : *doc)
            out.push_back(readEntry(entry));
        return out;
    });
}

} // namespace zelu::json

// Defines `Type::toJson()` and `Type::fromJson()` from a field table (an expression naming
// it); the reader's errors name the record `Type`. Used in the record's own .cpp, inside its
// namespace.
#define ZELU_JSON_FROM_FIELDS(Type, table)                                                                   \
    ::zelu::Json Type::toJson() const                                                                        \
    {                                                                                                        \
        return ::zelu::json::writeFields(*this, table);                                                      \
    }                                                                                                        \
    ::zelu::Result<Type> Type::fromJson(const ::zelu::Json &value)                                           \
    {                                                                                                        \
        return ::zelu::json::readFields<Type>(value, #Type, table);                                          \
    }

// ---------------------------------------------------------------- a record's fields, said once
//
// A record whose JSON keys are its members' names lists each member once:
//
//     ZELU_JSON_RECORD(SyncBankModel, (guidfixed, Optional), (code), (names, Optional))
//
// Each entry in parentheses is (member [, rule [, how]]): the key is the member's own name, the
// rule one of Rule's names (Required when left out), and `how` one of Field's modifiers
// (readAtEnd, errorsNameTheList, entryErrorsAsTheyAre, leftOutWhenEmpty). An entry that is not
// in parentheses is an expression standing in the table as it is: a key that differs from the
// member's name (json::field("key", &Type::member)), a computed() or a custom() field. Such an
// expression may not hold a comma outside parentheses (name a lambda or a template type
// beforehand).
//
// ZELU_JSON_FIELDS(Type, entries...) is the table alone, for a record whose reader or writer is
// partly hand-written; ZELU_JSON_RECORD(Type, entries...) defines toJson() and fromJson() from it
// as ZELU_JSON_FROM_FIELDS does.

// ZELU_PP_FOR_EACH(m, data, a, b, ...) gives "m(data, a), m(data, b), ...": each step leaves the
// next one behind a name that only a further scan expands, and ZELU_PP_EXPAND scans 256 times
// (far more entries than a record has).
#define ZELU_PP_EXPAND(...) ZELU_PP_EXPAND4(ZELU_PP_EXPAND4(ZELU_PP_EXPAND4(ZELU_PP_EXPAND4(__VA_ARGS__))))
#define ZELU_PP_EXPAND4(...) ZELU_PP_EXPAND3(ZELU_PP_EXPAND3(ZELU_PP_EXPAND3(ZELU_PP_EXPAND3(__VA_ARGS__))))
#define ZELU_PP_EXPAND3(...) ZELU_PP_EXPAND2(ZELU_PP_EXPAND2(ZELU_PP_EXPAND2(ZELU_PP_EXPAND2(__VA_ARGS__))))
#define ZELU_PP_EXPAND2(...) ZELU_PP_EXPAND1(ZELU_PP_EXPAND1(ZELU_PP_EXPAND1(ZELU_PP_EXPAND1(__VA_ARGS__))))
#define ZELU_PP_EXPAND1(...) __VA_ARGS__
#define ZELU_PP_FOR_EACH(m, data, ...) __VA_OPT__(ZELU_PP_EXPAND(ZELU_PP_FOR_EACH_STEP(m, data, __VA_ARGS__)))
#define ZELU_PP_FOR_EACH_STEP(m, data, first, ...)                                                           \
    m(data, first) __VA_OPT__(, ZELU_PP_FOR_EACH_AGAIN ZELU_PP_PARENS(m, data, __VA_ARGS__))
#define ZELU_PP_PARENS ()
#define ZELU_PP_FOR_EACH_AGAIN() ZELU_PP_FOR_EACH_STEP

// ZELU_PP_IS_PAREN(x) is 1 when x starts with a parenthesis, else 0.
#define ZELU_PP_IS_PAREN(x) ZELU_PP_SECOND_OF(ZELU_PP_IS_PAREN_PROBE x, 0, ~)
#define ZELU_PP_IS_PAREN_PROBE(...) ~, 1
#define ZELU_PP_SECOND_OF(...) ZELU_PP_SECOND(__VA_ARGS__)
#define ZELU_PP_SECOND(a, b, ...) b
#define ZELU_PP_CAT(a, b) ZELU_PP_CAT_(a, b)
#define ZELU_PP_CAT_(a, b) a##b
#define ZELU_PP_UNPAREN(...) __VA_ARGS__

// One table entry: a (member, ...) entry becomes json::field(), any other stays as it is.
#define ZELU_JSON_ENTRY(Type, entry) ZELU_PP_CAT(ZELU_JSON_ENTRY_, ZELU_PP_IS_PAREN(entry))(Type, entry)
#define ZELU_JSON_ENTRY_0(Type, entry) entry
#define ZELU_JSON_ENTRY_1(Type, entry) ZELU_JSON_NAMED_FIELD(Type, ZELU_PP_UNPAREN entry)
#define ZELU_JSON_NAMED_FIELD(Type, ...) ZELU_JSON_MEMBER(Type, __VA_ARGS__)
#define ZELU_JSON_MEMBER(Type, member, ...)                                                                  \
    ::zelu::json::field(#member, &Type::member __VA_OPT__(, ZELU_JSON_RULE(__VA_ARGS__)))                    \
        __VA_OPT__(ZELU_JSON_HOW(__VA_ARGS__))
#define ZELU_JSON_RULE(rule, ...) ::zelu::json::Rule::rule
#define ZELU_JSON_HOW(rule, ...) __VA_OPT__(.__VA_ARGS__())

#define ZELU_JSON_FIELDS(Type, ...) std::tuple(ZELU_PP_FOR_EACH(ZELU_JSON_ENTRY, Type, __VA_ARGS__))

#define ZELU_JSON_RECORD(Type, ...) ZELU_JSON_FROM_FIELDS(Type, (ZELU_JSON_FIELDS(Type, __VA_ARGS__)))
