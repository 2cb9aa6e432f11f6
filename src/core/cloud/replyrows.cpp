#include "replyrows.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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
        if (!field || !field->isEmpty())
            return true; // a row names itself first; what follows may be another row's bytes
        Result<Json> value = json::parse(row.mid(start, end - start));
        if (value && value->is_string())
            *field = json::qstr(value->get<std::string>());
        else if (value && value->is_number_integer())
            *field = QString::fromStdString(value->dump());
        return true;
    });
    return out;
}

// How far the structure of a value reads from a place: brackets, separators and quotes as JSON
// sets them, the content of texts and numbers left to the strict reader that reads the value
// afterwards. `end`: one past the value when its structure reads whole. Otherwise `stop` is where
// it stopped reading: a byte out of place, a row of the list that begins inside it, or the end of
// the text (`textEnded`).
struct RowSkim {
    qsizetype end = kNone;
    qsizetype stop = kNone;
    bool textEnded = false;
};

bool isScalarByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '+' || c == '.';
}

// Finds the rows of one list in a reply that does not read whole, looking at each byte a bounded
// number of times however the rows are broken: a row's structure is read once, from its start,
// and stops where a later row begins; the place where the row after a broken one begins is
// looked for once, forward only, and each place that might be one is tried once.
class ReplyRowScanner
{
public:
    explicit ReplyRowScanner(const QByteArray &b) : m_b(b) {}

    // The structure of the value at `i`. `flat`: an object of plain members only, as the service
    // writes its rows (a bracket inside it stops the reading).
    RowSkim skim(qsizetype i, bool flat)
    {
        enum class Want { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose };
        const QByteArray &b = m_b;
        const qsizetype n = b.size();
        std::vector<char> open; // the brackets open, innermost last
        Want want = Want::Value;
        qsizetype p = i;
        const auto stopAt = [](qsizetype at) { return RowSkim{kNone, at, false}; };
        const auto textEnds = [n] { return RowSkim{kNone, n, true}; };
        while (true) {
            p = skipBlanks(b, p);
            if (p >= n)
                return textEnds();
            const char c = b.at(p);
            bool valueDone = false;
            switch (want) {
            case Want::KeyOrClose:
            case Want::Key:
                if (c == '}' && want == Want::KeyOrClose) {
                    open.pop_back();
                    ++p;
                    valueDone = true;
                    break;
                }
                if (c != '"')
                    return stopAt(p);
                p = stringEnd(b, p);
                if (p == kNone)
                    return textEnds();
                want = Want::Colon;
                continue;
            case Want::Colon:
                if (c != ':')
                    return stopAt(p);
                ++p;
                want = Want::Value;
                continue;
            case Want::CommaOrClose:
                if (c == ',') {
                    ++p;
                    want = open.back() == '{' ? Want::Key : Want::Value;
                    continue;
                }
                if (c != (open.back() == '{' ? '}' : ']'))
                    return stopAt(p);
                open.pop_back();
                ++p;
                valueDone = true;
                break;
            case Want::ValueOrClose:
                if (c == ']') {
                    open.pop_back();
                    ++p;
                    valueDone = true;
                    break;
                }
                [[fallthrough]];
            case Want::Value:
                if (c == '"') {
                    p = stringEnd(b, p);
                    if (p == kNone)
                        return textEnds();
                    valueDone = true;
                } else if (c == '{' || c == '[') {
                    if (!open.empty() && (flat || (c == '{' && isRowStart(p))))
                        return stopAt(p);
                    open.push_back(c);
                    want = c == '{' ? Want::KeyOrClose : Want::ValueOrClose;
                    ++p;
                } else if (isScalarByte(c)) {
                    while (p < n && isScalarByte(b.at(p)))
                        ++p;
                    if (p >= n)
                        return textEnds();
                    valueDone = true;
                } else {
                    return stopAt(p);
                }
                break;
            }
            if (valueDone) {
                if (open.empty())
                    return RowSkim{p, kNone, false};
                want = Want::CommaOrClose;
            }
        }
    }

    // The first place after `from` where a row of the list begins, kNone when none does.
    qsizetype nextRowStart(qsizetype from)
    {
        for (qsizetype p = m_b.indexOf('{', std::max(from + 1, m_searched)); p != kNone;
             p = m_b.indexOf('{', p + 1)) {
            if (isRowStart(p)) {
                m_searched = p;
                return p;
            }
        }
        m_searched = m_b.size();
        return kNone;
    }

private:
    // Whether a row of the list begins at the bracket at `p`: a comma stands before it (the row
    // before may have lost its closing brace) and a whole object of plain members, not empty,
    // starts at it and is followed by the next comma or the end of the list. The service writes
    // flat rows whose texts keep their quotes escaped, so no text inside a row reads so. Each
    // place is tried once.
    bool isRowStart(qsizetype p)
    {
        if (const auto known = m_rowStarts.find(p); known != m_rowStarts.end())
            return known->second;
        bool starts = false;
        qsizetype q = p - 1;
        while (q >= 0 && isBlank(m_b.at(q)))
            --q;
        const qsizetype first = skipBlanks(m_b, p + 1);
        if (q > 0 && m_b.at(q) == ',' && first < m_b.size() && m_b.at(first) != '}') {
            const RowSkim row = skim(p, true);
            const qsizetype after = row.end == kNone ? kNone : skipBlanks(m_b, row.end);
            starts = after != kNone && after < m_b.size() && (m_b.at(after) == ',' || m_b.at(after) == ']');
        }
        m_rowStarts.emplace(p, starts);
        return starts;
    }

    const QByteArray &m_b;
    std::unordered_map<qsizetype, bool> m_rowStarts;
    qsizetype m_searched = 0; // places before it were looked at for a row's start
};

// The position of the comma before the row that starts at `next`.
qsizetype commaBefore(const QByteArray &b, qsizetype next)
{
    qsizetype q = next - 1;
    while (isBlank(b.at(q)))
        --q;
    return q;
}

// Whether the text ends as a whole reply does, with the brace that closes its object: a broken
// row at its end then came whole, broken as it is.
bool endsAsObject(const QByteArray &b)
{
    qsizetype q = b.size() - 1;
    while (q >= 0 && isBlank(b.at(q)))
        --q;
    return q >= 0 && b.at(q) == '}';
}

Error notRows(const QString &why)
{
    return makeError(QStringLiteral("format"), QStringLiteral("the reply holds no list of rows: ") + why);
}

// The rows of the list that opens at `i`, each read on its own. A row is taken as read only when
// its bytes end inside the reply; where the reply stops inside a row (its end lost on the way, or
// past the size the terminal reads) that row and the rest wait for a later reply.
void readRows(const QByteArray &b, qsizetype i, bool cut, ReplyRows &out)
{
    ReplyRowScanner scanner(b);
    i = skipBlanks(b, i + 1);
    if (i < b.size() && b.at(i) == ']')
        return;
    std::size_t whole = 0;
    while (true) {
        if (i >= b.size()) {
            out.cut = true;
            return;
        }
        const RowSkim row = scanner.skim(i, false);
        if (row.end == kNone) {
            // A row whose brackets or quotes do not read may run into the rows behind it: they are
            // found again where the next whole row begins, and the broken one ends before it.
            if (const qsizetype next = scanner.nextRowStart(i); next != kNone) {
                out.unread.push_back(
                    unreadRow(b.mid(i, commaBefore(b, next) - i), QStringLiteral("the row does not read")));
                ++whole;
                i = next;
                continue;
            }
            if (row.textEnded || !endsAsObject(b)) {
                // The reply stops inside this row. Behind whole rows, or when the connection's
                // close ended the reply early, it waits for a later reply; alone in a reply cut
                // at the size the terminal reads, it is longer than any reply the terminal reads.
                if (cut && whole == 0)
                    out.unread.push_back(unreadRow(
                        b.mid(i),
                        QStringLiteral("the row is longer than the reply the terminal reads (%1 bytes)")
                            .arg(b.size())));
                else
                    out.cut = true;
                return;
            }
            out.unread.push_back(
                unreadRow(b.mid(i), QStringLiteral("the list of rows does not read from here on")));
            return;
        }
        Result<Json> read = json::parse(b.mid(i, row.end - i));
        // A quote escaped where it should close a text can make a broken row seem to end inside
        // the row behind it: that one is found again where it begins.
        if (const qsizetype next = read ? kNone : scanner.nextRowStart(i); next != kNone && next < row.end) {
            out.unread.push_back(unreadRow(b.mid(i, commaBefore(b, next) - i), read.error().message));
            ++whole;
            i = next;
            continue;
        }
        ++whole;
        if (read)
            out.rows.push_back(std::move(read).value());
        else
            out.unread.push_back(unreadRow(b.mid(i, row.end - i), read.error().message));
        i = skipBlanks(b, row.end);
        if (i < b.size() && b.at(i) == ']')
            return;
        if (i >= b.size() || b.at(i) != ',') {
            if (i < b.size())
                out.unread.push_back(unreadRow(b.mid(i, kHeadBytes),
                                               QStringLiteral("the list of rows does not read from here on")));
            else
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
