#pragma once

#include "result.h"
#include "timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace zelu {

// Key order and the integer/real distinction are part of our wire formats, so every record
// goes through an ordered document.
using Json = nlohmann::ordered_json;

namespace json {

// Thrown by the field readers below; record readers catch it at their one boundary and turn it
// into a Result. It names the key that failed.
class ReadError : public std::runtime_error
{
public:
    ReadError(std::string key, const std::string &what)
        : std::runtime_error(what), m_key(std::move(key))
    {
    }
    const std::string &key() const { return m_key; }

private:
    std::string m_key;
};

// Deepest nesting of lists and objects a parsed text may have. Documents are copied, written and
// searched by recursion, so a deeper one from outside could overflow the stack; none of our
// records comes near it.
inline constexpr int kMaxDepth = 256;

// Nesting depth of a JSON text, found without parsing and without recursion; stops counting
// at `limit` + 1.
int nestingDepth(const QByteArray &text, int limit = kMaxDepth);

// Text <-> document. A text nested deeper than kMaxDepth is refused like a malformed one.
Result<Json> parse(const QByteArray &text);
Result<Json> parse(const QString &text);
QByteArray dump(const Json &value);          // compact UTF-8
QString dumpText(const Json &value);         // compact, as a QString

// QString helpers for writers.
inline Json str(const QString &s) { return Json(s.toStdString()); }
Json strList(const QStringList &list);
inline QString qstr(const std::string &s) { return QString::fromStdString(s); }

// Field readers of a JSON object. "require" fails on an absent or null key; the plain "opt"
// forms give the stated default for an absent or null key. Every form fails on a value of the
// wrong kind: text is a string, integer a number without fraction or exponent (5.0 fails), real
// any number, flag true or false.
void requireObject(const Json &value, std::string_view what);
bool has(const Json &obj, std::string_view key); // present and not null

QString requireText(const Json &obj, std::string_view key);
qint64 requireInt(const Json &obj, std::string_view key);
double requireReal(const Json &obj, std::string_view key);
bool requireFlag(const Json &obj, std::string_view key);
const Json &requireObjectAt(const Json &obj, std::string_view key);
const Json &requireArray(const Json &obj, std::string_view key);

QString optText(const Json &obj, std::string_view key, const QString &fallback = {});
qint64 optInt(const Json &obj, std::string_view key, qint64 fallback = 0);
double optReal(const Json &obj, std::string_view key, double fallback = 0.0);
bool optFlag(const Json &obj, std::string_view key, bool fallback = false);

// Optional keys without a default: absent or null stays empty and is written back as null.
std::optional<QString> maybeText(const Json &obj, std::string_view key);
std::optional<qint64> maybeInt(const Json &obj, std::string_view key);
std::optional<double> maybeReal(const Json &obj, std::string_view key);
std::optional<bool> maybeFlag(const Json &obj, std::string_view key);
QStringList optTextList(const Json &obj, std::string_view key);
QStringList requireTextList(const Json &obj, std::string_view key); // absent or null fails
// A required ISO-8601 date-time text (local time when it names no zone).
Timestamp requireDate(const Json &obj, std::string_view key);

template <typename T> Json orNull(const std::optional<T> &v)
{
    return v ? Json(*v) : Json(nullptr);
}
inline Json orNull(const std::optional<QString> &v) { return v ? str(*v) : Json(nullptr); }

// Runs a reader that may throw ReadError (or a nlohmann exception) and turns the failure into
// an Error naming the record and the key.
template <typename F> auto guard(const char *record, F &&reader) -> Result<decltype(reader())>
{
    try {
        return reader();
    } catch (const ReadError &e) {
        return makeError(QStringLiteral("json"), QString::fromLatin1(record) + QStringLiteral(": ") +
                                                     QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        return makeError(QStringLiteral("json"),
                         QString::fromLatin1(record) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

} // namespace json
} // namespace zelu
