/*
 * Reads and writes ordered JSON documents for records: parse refuses texts nested deeper than
 * kMaxDepth before parsing, and dump writes compact UTF-8. The field readers are built in two
 * steps: find or required locates a key, treating null as absent, then an as-reader checks the
 * value's kind; readOr and readMaybe wrap the same steps for optional keys. Every failure throws
 * ReadError naming the key, which guard turns into an Error at a record's boundary.
 */
#include "json.h"

#include <limits>

namespace zelu::json {

namespace {

std::string k(std::string_view key) { return std::string(key); }

[[noreturn]] void fail(std::string_view key, const char *what)
{
    throw ReadError(k(key), "key \"" + k(key) + "\" " + what);
}

// Fails on a non-object, unlike has; a null value is reported as absent. The search is linear in
// the object's members.
const Json *find(const Json &obj, std::string_view key)
{
    if (!obj.is_object())
        throw ReadError(k(key), "not a JSON object where key \"" + k(key) + "\" was expected");
    // The members are walked in place: a look-up makes no copy of the key.
    for (const auto &[name, value] : obj.get_ref<const Json::object_t &>())
        if (name == key)
            return value.is_null() ? nullptr : &value;
    return nullptr;
}

const Json &required(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    if (!v)
        fail(key, "is missing");
    return *v;
}

QString asText(const Json &v, std::string_view key)
{
    if (!v.is_string())
        fail(key, "is not a text");
    return QString::fromStdString(v.get_ref<const std::string &>());
}

qint64 asInt(const Json &v, std::string_view key)
{
    // Integers above the qint64 maximum fail rather than wrap: 9223372036854775808 is refused as
    // out of range. Smaller unsigned values pass the next check, since unsigned counts as integer.
    if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        fail(key, "is an integer out of range");
    if (v.is_number_integer())
        return v.get<qint64>();
    // fail never returns, so no return value is needed; a real such as 5.0 ends here.
    fail(key, "is not an integer");
}

double asReal(const Json &v, std::string_view key)
{
    if (!v.is_number())
        fail(key, "is not a number");
    // Integers are accepted too and converted, 5 giving 5.0.
    return v.get<double>();
}

bool asFlag(const Json &v, std::string_view key)
{
    if (!v.is_boolean())
        fail(key, "is not true or false");
    return v.get<bool>();
}

// An optional key read with `As`: absent or null gives `fallback`, or nothing.
template <typename T, T (*As)(const Json &, std::string_view)>
T readOr(const Json &obj, std::string_view key, const T &fallback)
{
    const Json *v = find(obj, key);
    return v ? As(*v, key) : fallback;
}

template <typename T, T (*As)(const Json &, std::string_view)>
std::optional<T> readMaybe(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    return v ? std::optional<T>(As(*v, key)) : std::nullopt;
}

} // namespace

// Counts brackets outside strings only, and an escape skips the next character, so in
// [{"a":"]\"["}] the depth is 2. Closers are not matched against openers; Json::parse judges
// well-formedness. With limit 256 it returns 257 at the 257th nested opener, without scanning
// further.
int nestingDepth(const QByteArray &text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

Result<Json> parse(const QByteArray &text)
{
    // Checked before Json::parse, whose parsing recurses.
    if (nestingDepth(text) > kMaxDepth)
        return makeError(QStringLiteral("json"),
                         QStringLiteral("JSON text nested deeper than %1 levels").arg(kMaxDepth));
    // With exceptions off a malformed text gives a discarded value instead of throwing.
    Json doc = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (doc.is_discarded())
        return makeError(QStringLiteral("json"), QStringLiteral("malformed JSON text"));
    return doc;
}

Result<Json> parse(const QString &text) { return parse(text.toUtf8()); }

QByteArray dump(const Json &value)
{
    // Indent -1 writes without whitespace; invalid UTF-8 in strings is replaced rather than thrown
    // on.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString dumpText(const Json &value) { return QString::fromUtf8(dump(value)); }

Json strList(const QStringList &list)
{
    Json a = Json::array();
    for (const QString &s : list)
        a.push_back(s.toStdString());
    return a;
}

void requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw ReadError(k(what), k(what) + " is not a JSON object");
}

// A non-object gives false here rather than an error.
bool has(const Json &obj, std::string_view key) { return obj.is_object() && find(obj, key) != nullptr; }

QString requireText(const Json &obj, std::string_view key) { return asText(required(obj, key), key); }
qint64 requireInt(const Json &obj, std::string_view key) { return asInt(required(obj, key), key); }
double requireReal(const Json &obj, std::string_view key) { return asReal(required(obj, key), key); }
bool requireFlag(const Json &obj, std::string_view key) { return asFlag(required(obj, key), key); }

const Json &requireObjectAt(const Json &obj, std::string_view key)
{
    const Json &v = required(obj, key);
    if (!v.is_object())
        fail(key, "is not a JSON object");
    return v;
}

const Json &requireArray(const Json &obj, std::string_view key)
{
    const Json &v = required(obj, key);
    if (!v.is_array())
        fail(key, "is not a list");
    return v;
}

QString optText(const Json &obj, std::string_view key, const QString &fallback)
{
    return readOr<QString, asText>(obj, key, fallback);
}

qint64 optInt(const Json &obj, std::string_view key, qint64 fallback)
{
    return readOr<qint64, asInt>(obj, key, fallback);
}

double optReal(const Json &obj, std::string_view key, double fallback)
{
    return readOr<double, asReal>(obj, key, fallback);
}

bool optFlag(const Json &obj, std::string_view key, bool fallback)
{
    return readOr<bool, asFlag>(obj, key, fallback);
}

std::optional<QString> maybeText(const Json &obj, std::string_view key)
{
    return readMaybe<QString, asText>(obj, key);
}

std::optional<qint64> maybeInt(const Json &obj, std::string_view key)
{
    return readMaybe<qint64, asInt>(obj, key);
}

std::optional<double> maybeReal(const Json &obj, std::string_view key)
{
    return readMaybe<double, asReal>(obj, key);
}

std::optional<bool> maybeFlag(const Json &obj, std::string_view key)
{
    return readMaybe<bool, asFlag>(obj, key);
}

// Absent or null gives an empty list; each element must be text, and an error names the list's
// key, not the element's index: ["a", 1] under "tags" fails as "key "tags" is not a text".
QStringList optTextList(const Json &obj, std::string_view key)
{
    QStringList out;
    const Json *v = find(obj, key);
    if (!v)
        return out;
    if (!v->is_array())
        fail(key, "is not a list");
    for (const Json &e : *v)
        out.append(asText(e, key));
    return out;
}

QStringList requireTextList(const Json &obj, std::string_view key)
{
    // The first look-up makes absence, null or a non-list fail; optTextList then reads the
    // elements.
    requireArray(obj, key);
    return optTextList(obj, key);
}

Timestamp requireDate(const Json &obj, std::string_view key)
{
    // A text that parseIso rejects fails with the key's name.
    const auto date = Timestamp::parseIso(requireText(obj, key));
    if (!date)
        fail(key, "is not an ISO-8601 date");
    return *date;
}

} // namespace zelu::json
