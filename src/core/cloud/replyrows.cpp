#include "replyrows.h"

#include <optional>

namespace zelu::cloud
{

namespace
{

constexpr qsizetype kNone = -1;
constexpr qsizetype kHeadBytes = 512;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipBlanks(const QByteArray &b, qsizetype i)
{
    while (i < b.size() && isBlank(b.at(i)))
        ++i;
    return i;
}

// One past the closing quote of the string that opens at `i`; kNone when the text ends first.
qsizetype stringEnd(const QByteArray &b, qsizetype i)
{
    for (++i; i < b.size(); ++i) {
        if (b.at(i) == '\\')
            ++i;
        else if (b.at(i) == '"')
            return i + 1;
    }
    return kNone;
}

// One past the value that starts at `i`, found without reading it: a string to its closing
// quote, a list or object to the bracket that closes it (counted, never recursed, so nesting of
// any depth costs nothing more), anything else to the next separator. kNone when the text ends
// first: every whole value of a reply is followed by a separator or a bracket.
qsizetype valueEnd(const QByteArray &b, qsizetype i)
{
    if (i >= b.size())
        return kNone;
    const char first = b.at(i);
    if (first == '"')
        return stringEnd(b, i);
    if (first == '{' || first == '[') {
        qint64 depth = 0;
        for (; i < b.size(); ++i) {
            const char c = b.at(i);
            if (c == '"') {
                const qsizetype end = stringEnd(b, i);
                if (end == kNone)
                    return kNone;
                i = end - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return kNone;
    }
    while (i < b.size() && !isBlank(b.at(i)) && b.at(i) != ',' && b.at(i) != '}' && b.at(i) != ']')
        ++i;
    return i < b.size() ? i : kNone;
}

// Walks the members of the object that opens at `i`, handing each key (its bytes between the
// quotes) and its value's span to `each`, which returns false to stop. A value that does not end
// is handed with the end kNone and ends the walk. The position after the object, or kNone when
// it does not read as an object that far.
template <class Each> qsizetype eachMember(const QByteArray &b, qsizetype i, Each &&each)
{
    if (i >= b.size() || b.at(i) != '{')
        return kNone;
    i = skipBlanks(b, i + 1);
    if (i < b.size() && b.at(i) == '}')
        return i + 1;
    while (i < b.size()) {
        if (b.at(i) != '"')
            return kNone;
        const qsizetype keyEnd = stringEnd(b, i);
        if (keyEnd == kNone)
            return kNone;
        const QByteArray key = b.mid(i + 1, keyEnd - i - 2);
        i = skipBlanks(b, keyEnd);
        if (i >= b.size() || b.at(i) != ':')
            return kNone;
        const qsizetype start = skipBlanks(b, i + 1);
        const qsizetype end = valueEnd(b, start);
        if (!each(key, start, end) || end == kNone)
            return kNone;
        i = skipBlanks(b, end);
        if (i < b.size() && b.at(i) == '}')
            return i + 1;
        if (i >= b.size() || b.at(i) != ',')
            return kNone;
        i = skipBlanks(b, i + 1);
    }
    return kNone;
}

// What a row that does not read still tells of itself: its identity members where they read
// (a text strictly, an integer as its digits), so that it can be set apart and named.
UnreadRow unreadRow(const QByteArray &row, const QString &reason)
{
    UnreadRow out{{}, {}, {}, reason, row.left(kHeadBytes)};
    eachMember(row, skipBlanks(row, 0), [&](const QByteArray &key, qsizetype start, qsizetype end) {
        if (end == kNone)
            return false;
        QString *field = key == "orderid"     ? &out.orderId
                         : key == "orderguid" ? &out.orderGuid
                         : key == "barcode"   ? &out.barcode
                                              : nullptr;
        if (!field)
            return true;
        Result<Json> value = json::parse(row.mid(start, end - start));
        if (value && value->is_string())
            *field = json::qstr(value->get<std::string>());
        else if (value && value->is_number_integer())
            *field = QString::fromStdString(value->dump());
        return true;
    });
    return out;
}

// Where the row after a broken one starts, when the broken one's bytes (a quote escaped where it
// should close its text) carried the scan past its own end: the first place after `from`, before
// `until`, where one row's object ends and the next one's begins ("}", a comma, "{") and a whole
// object that reads strictly starts. The service writes flat rows whose texts keep their quotes
// escaped, so no text inside a row reads as a row of its own. kNone when there is none; only a few
// places are tried, so a row full of brackets costs no more than its length.
qsizetype nextRowStart(const QByteArray &b, qsizetype from, qsizetype until)
{
    constexpr int kTries = 16;
    int tries = 0;
    for (qsizetype p = b.indexOf('{', from + 1); p != kNone && p < until && tries < kTries;
         p = b.indexOf('{', p + 1)) {
        qsizetype q = p - 1;
        while (q > from && isBlank(b.at(q)))
            --q;
        if (q <= from || b.at(q) != ',')
            continue;
        --q;
        while (q > from && isBlank(b.at(q)))
            --q;
        if (b.at(q) != '}')
            continue;
        ++tries;
        const qsizetype end = valueEnd(b, p);
        if (end == kNone)
            continue;
        if (Result<Json> row = json::parse(b.mid(p, end - p)); row && row->is_object())
            return p;
    }
    return kNone;
}

// The position of the comma before the row that starts at `next`.
qsizetype commaBefore(const QByteArray &b, qsizetype next)
{
    qsizetype q = next - 1;
    while (isBlank(b.at(q)))
        --q;
    return q;
}

Error notRows(const QString &why)
{
    return makeError(QStringLiteral("format"), QStringLiteral("the reply holds no list of rows: ") + why);
}

// The rows of the list that opens at `i`, each read on its own.
void readRows(const QByteArray &b, qsizetype i, bool cut, ReplyRows &out)
{
    i = skipBlanks(b, i + 1);
    if (i < b.size() && b.at(i) == ']')
        return;
    std::size_t whole = 0;
    while (i < b.size()) {
        qsizetype end = valueEnd(b, i);
        // A row that does not read may have run past its own end into the rows behind it: they
        // are found again where the next whole row starts.
        std::optional<Result<Json>> read;
        if (end != kNone)
            read = json::parse(b.mid(i, end - i));
        if (!(read && read->ok()) && !(end == kNone && cut && whole > 0)) {
            if (const qsizetype next = nextRowStart(b, i, end == kNone ? b.size() : end); next != kNone) {
                const qsizetype comma = commaBefore(b, next);
                out.unread.push_back(unreadRow(b.mid(i, comma - i), QStringLiteral("the row does not read")));
                ++whole;
                i = next;
                continue;
            }
        }
        if (end == kNone) {
            // The reply stops inside this row. Behind whole rows it waits for a later reply, once
            // they are taken; alone it is longer than any reply the terminal reads.
            if (cut && whole > 0)
                out.cut = true;
            else
                out.unread.push_back(unreadRow(b.mid(i), cut ? QStringLiteral("the row is longer than the "
                                                                              "reply the terminal reads (%1 bytes)")
                                                                   .arg(b.size())
                                                             : QStringLiteral("the reply ends inside the row")));
            return;
        }
        ++whole;
        if (read->ok())
            out.rows.push_back(std::move(*read).value());
        else
            out.unread.push_back(unreadRow(b.mid(i, end - i), read->error().message));
        i = skipBlanks(b, end);
        if (i < b.size() && b.at(i) == ']')
            return;
        if (i >= b.size() || b.at(i) != ',') {
            if (i < b.size())
                out.unread.push_back(unreadRow(b.mid(i, kHeadBytes),
                                               QStringLiteral("the list of rows does not read from here on")));
            else if (cut)
                out.cut = true;
            return;
        }
        i = skipBlanks(b, i + 1);
    }
}

} // namespace

Result<ReplyRows> readReplyRows(const QByteArray &body, bool cut)
{
    ReplyRows out;
    if (!cut) {
        if (Result<Json> whole = json::parse(body); whole) {
            if (!whole->is_object())
                return notRows(QStringLiteral("it is not a JSON object"));
            if (whole->empty())
                return out;
            const auto data = whole->find("data");
            if (data == whole->end() || !data->is_array())
                return notRows(QStringLiteral("it has no list \"data\""));
            out.rows.reserve(data->size());
            for (Json &row : *data)
                out.rows.push_back(std::move(row));
            return out;
        }
    }
    // The text does not read whole (or is only the start of the reply): its rows are found by
    // their brackets and read one by one.
    // A byte-order mark before the text is stepped over, as the whole reply's reader does.
    const qsizetype first = skipBlanks(body, body.startsWith("\xef\xbb\xbf") ? 3 : 0);
    bool found = false;
    const qsizetype end = eachMember(body, first, [&](const QByteArray &key, qsizetype start, qsizetype) {
        if (key != "data" || start >= body.size() || body.at(start) != '[')
            return true;
        found = true;
        readRows(body, start, cut, out);
        return false;
    });
    if (!found) {
        if (end != kNone && !cut)
            return notRows(QStringLiteral("it has no list \"data\""));
        return notRows(cut ? QStringLiteral("its start holds none") : QStringLiteral("it is not a JSON object"));
    }
    return out;
}

} // namespace zelu::cloud
