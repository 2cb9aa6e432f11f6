/*
 * Serves an in-memory imitation of an online-ordering database over HTTP. Every request goes to
 * handle, which sends control paths to direct table edits and the select and execute paths to run.
 * run matches the SQL text against a list of Shape patterns, rebuilt on each call. Each pattern
 * becomes an anchored regular expression whose holes capture literals, and the first pattern that
 * matches reads or changes m_pinlist, m_tableinfo or m_ordertemp. replyBytes turns the JSON result
 * into the body and splices in rows that carry kRawRow as raw bytes. A timer calls approveDue,
 * which approves PINs after a set delay using m_pinInsertedAt, kept parallel to m_pinlist.
 */
#include "onlineorderstandin.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace zelu::standin
{

namespace
{

// One value of a statement: a text literal, a number or a list of text literals.
struct Value {
    // A {L} value also has isText false, so json() returns its number field (0); actions read list
    // for it instead.
    bool isText = false;
    QString text;
    double number = 0;
    QStringList list;

    Json json() const { return isText ? json::str(text) : Json(number); }
    // Truncates toward zero: 1.9 gives 1, -1.9 gives -1.
    qint64 integer() const { return qint64(number); }
};

// The literal's content with its escapes undone; none for an escape the dialect does not know.
std::optional<QString> unescape(const QString &inner)
{
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the whole literal is refused.
        if (++i >= inner.size())
            return std::nullopt;
        switch (inner.at(i).unicode()) {
        case u'\\': out += QLatin1Char('\\'); break;
        case u'\'': out += QLatin1Char('\''); break;
        case u'n': out += QLatin1Char('\n'); break;
        case u'r': out += QLatin1Char('\r'); break;
        case u't': out += QLatin1Char('\t'); break;
        case u'0': out += QChar(u'\0'); break;
        case u'x': {
            // \x takes exactly the next two characters as hex: "\x7e" gives code 126, and i then
            // skips both digits.
            const QString hex = inner.mid(i + 1, 2);
            bool ok = false;
            const uint code = hex.toUInt(&ok, 16);
            // Fewer than two characters left, or characters that are not hex, refuse the literal.
            if (hex.size() != 2 || !ok)
                return std::nullopt;
            out += QChar(char16_t(code));
            i += 2;
            break;
        }
        default:
            // Any other escape, such as \q, refuses the literal, so run treats the statement as
            // not being of this shape.
            return std::nullopt;
        }
    }
    return out;
}

// A statement shape: fixed text with {T} for a text literal, {N} for a number and {L} for a
// comma-separated list of text literals.
class Shape
{
public:
    using Action = std::function<Json(const std::vector<Value> &)>;

    Shape(const QString &pattern, Action action) : m_action(std::move(action))
    {
        // Finds each {T}, {N} or {L} hole in the pattern, left to right.
        static const QRegularExpression holes(QStringLiteral("\\{([TNL])\\}"));
        QString re = QStringLiteral("^");
        qsizetype at = 0;
        auto it = holes.globalMatch(pattern);
        while (it.hasNext()) {
            const auto m = it.next();
            // The fixed text between holes is escaped, so SQL parentheses, dots and commas only
            // match themselves.
            re += QRegularExpression::escape(pattern.mid(at, m.capturedStart() - at));
            const QChar kind = m.captured(1).at(0);
            // Holes are recorded in order, which is the order of the capture groups that run reads
            // back.
            m_kinds.push_back(kind);
            // A quoted literal: quote, then any run of characters that are neither quote nor
            // backslash or of backslash pairs, then quote; an escaped \' stays inside the literal.
            const QString literal = QStringLiteral("'(?:[^'\\\\]|\\\\.)*'");
            // {T} captures the content without its quotes; {L} captures the whole list with its
            // quotes and allows no space after a comma; {N} takes an optional minus, digits and an
            // optional fraction, with no exponent.
            if (kind == u'T')
                re += QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'");
            else if (kind == u'L')
                re += QStringLiteral("(") + literal + QStringLiteral("(?:,") + literal + QStringLiteral(")*)");
            else
                re += QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?)");
            at = m.capturedEnd();
        }
        // The pattern is anchored at both ends, so any text before or after the statement, such as
        // a second statement, prevents a match.
        re += QRegularExpression::escape(pattern.mid(at)) + QStringLiteral("$");
        // Lets the backslash-pair part of a literal also take a backslash followed by a newline.
        m_re = QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
    }

    // The statement's result, none when the text is not of this shape.
    std::optional<Json> run(const QString &sql) const
    {
        const auto m = m_re.match(sql);
        if (!m.hasMatch())
            return std::nullopt;
        std::vector<Value> values;
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            // Group i+1, because group 0 is the whole match; the literals inside {L} are
            // non-capturing, so there is one group per hole.
            const QString raw = m.captured(int(i) + 1);
            Value v;
            v.isText = m_kinds[i] == u'T';
            if (v.isText) {
                auto text = unescape(raw);
                if (!text)
                    return std::nullopt;
                v.text = *text;
            } else if (m_kinds[i] == u'L') {
                // Scans the captured list again for each literal: "'a','b\'c'" gives ["a", "b'c"].
                static const QRegularExpression item(QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'"));
                for (auto it = item.globalMatch(raw); it.hasNext();) {
                    auto text = unescape(it.next().captured(1));
                    if (!text)
                        return std::nullopt;
                    v.list.append(*text);
                }
            } else {
                // The regex has already checked the text as digits, so this conversion sees only
                // well-formed numbers.
                v.number = raw.toDouble();
            }
            values.push_back(std::move(v));
        }
        // The action receives the values in hole order, so v[0] is the first hole of the pattern.
        return m_action(values);
    }

private:
    QRegularExpression m_re;
    std::vector<QChar> m_kinds;
    Action m_action;
};

// The bytes of a reply: a row that carries kRawRow is sent as those bytes, whatever they are.
QByteArray replyBytes(const Json &reply)
{
    // With no data array, or with no row carrying kRawRow, the reply is serialized normally.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array() ||
        std::none_of(data->begin(), data->end(), [](const Json &r) { return r.contains(kRawRow); }))
        return json::dump(reply);
    // Otherwise the body is assembled by hand as {"data":[...]}; rowsOf replies carry no other
    // members, so nothing else is lost.
    QByteArray out = "{\"data\":[";
    for (std::size_t i = 0; i < data->size(); ++i) {
        const Json &r = (*data)[i];
        if (i > 0)
            out += ',';
        // A row whose kRawRow is a string is sent as those bytes unchecked, so the body can be
        // invalid JSON; a row whose kRawRow is not a string is dumped whole.
        if (auto raw = r.find(kRawRow); raw != r.end() && raw->is_string())
            out += QByteArray::fromStdString(raw->get<std::string>());
        else
            out += json::dump(r);
    }
    return out + "]}";
}

QString textOf(const Json &row, const char *key)
{
    // Empty when the member is absent or not a string, so such a row only equals an empty literal.
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
}

// A row's key as a statement's literal names it: a text as it is, a whole number as its digits
// (as the service compares a text column with a literal).
QString keyOf(const Json &row, const char *key)
{
    auto it = row.find(key);
    // An integer member becomes its digits: orderid 42 gives "42", which equals the literal '42';
    // other non-string values fall back to textOf and give empty.
    if (it != row.end() && it->is_number_integer())
        return QString::fromStdString(it->dump());
    return textOf(row, key);
}

// Keeps the rows that pass keep and copies only the listed columns they have; a missing column is
// left out rather than set to null.
Json rowsOf(const QList<Json> &table, const QStringList &columns, const std::function<bool(const Json &)> &keep)
{
    Json rows = Json::array();
    for (const Json &row : table) {
        if (!keep(row))
            continue;
        Json out = Json::object();
        for (const QString &c : columns) {
            auto it = row.find(c.toStdString());
            if (it != row.end())
                out[c.toStdString()] = *it;
        }
        // kRawRow is carried along so that replyBytes can still send the row as raw bytes.
        if (auto raw = row.find(kRawRow); raw != row.end())
            out[kRawRow] = *raw;
        rows.push_back(out);
    }
    // An empty table or no matching rows gives {"data": []}.
    Json reply = Json::object();
    reply["data"] = rows;
    return reply;
}

} // namespace

OnlineOrderStandIn::OnlineOrderStandIn(QObject *parent) : QObject(parent), m_server(std::make_unique<QHttpServer>())
{
    // No routes are registered, so every request, whatever its path or method, reaches handle.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    // PIN insertion times in m_pinInsertedAt are measured on this clock.
    m_clock.start();
    // approveDue polls every 200 ms, so an approval can arrive up to about 200 ms after it is due;
    // the timer runs only after setApproveAfter gets a non-negative value.
    m_approveTimer.setInterval(200);
    connect(&m_approveTimer, &QTimer::timeout, this, [this] { approveDue(); });
}

OnlineOrderStandIn::~OnlineOrderStandIn() = default;

VoidResult OnlineOrderStandIn::listen(const QHostAddress &address, quint16 port)
{
    // Port 0 asks for a free port; the bound port is returned, and 0 means listening failed.
    m_port = m_server->listen(address, port);
    if (m_port == 0)
        return makeError(QStringLiteral("standin.listen"), QStringLiteral("cannot listen on ") + address.toString());
    return {};
}

QString OnlineOrderStandIn::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void OnlineOrderStandIn::setApproveAfter(int ms)
{
    // Kept as well as the timer state, because approveDue checks it on its own.
    m_approveAfterMs = ms;
    if (ms >= 0)
        m_approveTimer.start();
    else
        m_approveTimer.stop();
}

bool OnlineOrderStandIn::approve(const QString &pin)
{
    // With duplicate PINs, only the first row whose status is not 1 is approved.
    for (Json &row : m_pinlist) {
        if (textOf(row, "pincode") != pin || row.value("status", 0) == 1)
            continue;
        // Status 1 plus the m_approval credentials; the longer pinlist select reads all of these
        // back.
        row["status"] = 1;
        row["token"] = json::str(m_approval.token);
        row["deviceid"] = json::str(m_approval.deviceid);
        row["access_token"] = json::str(m_approval.accessToken);
        row["shipid"] = json::str(m_approval.shipid);
        row["isdev"] = m_approval.isdev;
        row["apikey"] = json::str(m_approval.apikey);
        // Emitted only after the row is updated, so a handler that selects the row sees it
        // approved.
        Q_EMIT pinApproved(pin);
        return true;
    }
    return false;
}

void OnlineOrderStandIn::approveDue()
{
    if (m_approveAfterMs < 0)
        return;
    for (int i = 0; i < m_pinlist.size(); ++i) {
        // Only rows with status exactly 0 qualify. Indexing m_pinInsertedAt by i needs an entry
        // for each row, which the insert shape appends alongside each new row. With a 500 ms
        // delay, a row inserted at 1000 ms is approved on the first tick at or after 1500 ms.
        if (m_pinlist[i].value("status", 0) == 0 && m_clock.elapsed() - m_pinInsertedAt[i] >= m_approveAfterMs)
            approve(textOf(m_pinlist[i], "pincode"));
    }
}

void OnlineOrderStandIn::failNext(const QString &which, int status, int times, const QByteArray &body)
{
    // Replaces any pending failure; handle counts m_failTimes down once for each matching request,
    // and 0 turns the failure off.
    m_failBody = body;
    m_failWhich = which;
    m_failStatus = status;
    m_failTimes = times;
}

void OnlineOrderStandIn::setCloseAfter(const QString &which,
                                       std::function<qsizetype(const QByteArray &)> keep)
{
    // An empty keep turns this off, because handle tests m_closeKeep first.
    m_closeWhich = which;
    m_closeKeep = std::move(keep);
}

void OnlineOrderStandIn::clearRecords()
{
    // Only the statement logs are cleared; the three tables keep their rows.
    m_statements.clear();
    m_rejected.clear();
}

Result<Json> OnlineOrderStandIn::run(const QString &sql, bool select)
{
    // Recorded before matching, so a refused statement shows up in both statements and rejected.
    m_statements.append(sql);
    // One list serves as the insert's column text and as the row member names; it must stay in
    // step with tableinfoKinds, 15 entries each.
    const QString tableinfoColumns = QStringLiteral(
        "shopid, guidfixed, tablenumber, tablename, tablezone, tablestatus, amount, ordersuccess, "
        "tableopendatetime, qrcode, mancount, womancount, childcount, tableallacratemode, buffetcode");
    const QStringList tableinfoNames = tableinfoColumns.split(QStringLiteral(", "));
    const QStringList tableinfoKinds = {QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"),
                                        QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("N"),
                                        QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("T"),
                                        QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("N"),
                                        QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("T")};
    // Builds the values part as "{T}, {T}, ..., {T}", one hole per kind.
    QString tableinfoValues;
    for (const QString &k : tableinfoKinds)
        tableinfoValues += (tableinfoValues.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("{") + k +
                           QStringLiteral("}");

    // The bool says which endpoint a shape belongs to. Shapes are tried in order and the first
    // match wins; anchoring keeps the two pinlist selects and the two ordertemp closes from
    // matching each other's text.
    const std::vector<std::pair<bool, Shape>> shapes = {
        {false, Shape(QStringLiteral("insert into zivididid.pinlist (pincode, status) values ({T}, {N})"),
                      [this](const std::vector<Value> &v) {
                          Json row = Json::object();
                          // The pincode is stored as text and the status as an integer, which the
                          // status comparisons in approve and approveDue read.
                          row["pincode"] = v[0].json();
                          row["status"] = v[1].integer();
                          m_pinlist.append(row);
                          // Appended in step with m_pinlist so that approveDue can find each row's
                          // insertion time.
                          m_pinInsertedAt.append(m_clock.elapsed());
                          Q_EMIT pinRegistered(v[0].text);
                          return Json::object();
                      })},
        {true, Shape(QStringLiteral("select status, token, deviceid from zivididid.pinlist where pincode = {T}"),
                     [this](const std::vector<Value> &v) {
                         // A waiting row has no token or deviceid yet, so rowsOf returns only its
                         // status.
                         return rowsOf(m_pinlist, {QStringLiteral("status"), QStringLiteral("token"), QStringLiteral("deviceid")},
                                       [&](const Json &r) { return textOf(r, "pincode") == v[0].text; });
                     })},
        {true, Shape(QStringLiteral("select status, token, deviceid, access_token, shipid, isdev, apikey from "
                                    "zivididid.pinlist where pincode = {T}"),
                     [this](const std::vector<Value> &v) {
                         return rowsOf(m_pinlist,
                                       {QStringLiteral("status"), QStringLiteral("token"), QStringLiteral("deviceid"),
                                        QStringLiteral("access_token"), QStringLiteral("shipid"), QStringLiteral("isdev"),
                                        QStringLiteral("apikey")},
                                       [&](const Json &r) { return textOf(r, "pincode") == v[0].text; });
                     })},
        {false, Shape(QStringLiteral("alter table zedideravizover.tableinfo delete where shopid = {T} and qrcode = {T}"),
                      [this](const std::vector<Value> &v) {
                          m_tableinfo.removeIf([&](const Json &r) {
                              return textOf(r, "shopid") == v[0].text && textOf(r, "qrcode") == v[1].text;
                          });
                          return Json::object();
                      })},
        {false, Shape(QStringLiteral("insert into zedideravizover.tableinfo (") + tableinfoColumns +
                          QStringLiteral(") values (") + tableinfoValues + QStringLiteral(")"),
                      [this, tableinfoNames](const std::vector<Value> &v) {
                          Json row = Json::object();
                          for (int i = 0; i < tableinfoNames.size(); ++i)
                              row[tableinfoNames[i].toStdString()] = v[size_t(i)].json();
                          m_tableinfo.append(row);
                          return Json::object();
                      })},
        {false, Shape(QStringLiteral("alter table zedideravizover.tableinfo update tablestatus = 2 where tablenumber = {T} "
                                     "and shopid = {T}"),
                      [this](const std::vector<Value> &v) {
                          for (Json &r : m_tableinfo)
                              if (textOf(r, "tablenumber") == v[0].text && textOf(r, "shopid") == v[1].text)
                                  r["tablestatus"] = 2;
                          return Json::object();
                      })},
        {true, Shape(QStringLiteral("select tablenumber from zedideravizover.tableinfo where tablenumber = {T} and "
                                    "shopid = {T}"),
                     [this](const std::vector<Value> &v) {
                         return rowsOf(m_tableinfo, {QStringLiteral("tablenumber")}, [&](const Json &r) {
                             return textOf(r, "tablenumber") == v[0].text && textOf(r, "shopid") == v[1].text;
                         });
                     })},
        {false, Shape(QStringLiteral("alter table zedideravizover.tableinfo update qrcode = {T}, tablestatus = 1 where "
                                     "tablenumber = {T} and shopid = {T}"),
                      [this](const std::vector<Value> &v) {
                          for (Json &r : m_tableinfo)
                              if (textOf(r, "tablenumber") == v[1].text && textOf(r, "shopid") == v[2].text) {
                                  r["qrcode"] = v[0].json();
                                  r["tablestatus"] = 1;
                              }
                          return Json::object();
                      })},
        {true, Shape(QStringLiteral("select orderid, orderguid, barcode, qty, optionselected, remark, orderdatetime, "
                                    "istakeaway, price, amount from zedideravizover.ordertemp where shopid = {T} and "
                                    "isclose = 1 order by orderdatetime asc"),
                     [this](const std::vector<Value> &v) {
                         // Sorts a copy by orderdatetime as text. The sort is stable, so rows with
                         // equal times keep their insertion order, and rows without a time sort
                         // first as empty text.
                         QList<Json> sorted = m_ordertemp;
                         std::stable_sort(sorted.begin(), sorted.end(), [](const Json &a, const Json &b) {
                             return textOf(a, "orderdatetime") < textOf(b, "orderdatetime");
                         });
                         return rowsOf(sorted,
                                       {QStringLiteral("orderid"), QStringLiteral("orderguid"), QStringLiteral("barcode"),
                                        QStringLiteral("qty"), QStringLiteral("optionselected"), QStringLiteral("remark"),
                                        QStringLiteral("orderdatetime"), QStringLiteral("istakeaway"),
                                        QStringLiteral("price"), QStringLiteral("amount")},
                                       [&](const Json &r) {
                                           // Only open lines (isclose 1) of the shop are listed.
                                           return textOf(r, "shopid") == v[0].text && r.value("isclose", 0) == 1;
                                       });
                     })},
        {false, Shape(QStringLiteral("alter table zedideravizover.ordertemp update isclose = 2 where shopid = {T} and "
                                     "orderid = {T} and orderguid in ({L})"),
                      [this](const std::vector<Value> &v) {
                          // keyOf lets integer orderid and orderguid members match their digit
                          // literals; a line closes only if its orderguid is in the list.
                          for (Json &r : m_ordertemp)
                              if (textOf(r, "shopid") == v[0].text && keyOf(r, "orderid") == v[1].text &&
                                  v[2].list.contains(keyOf(r, "orderguid")))
                                  r["isclose"] = 2;
                          return Json::object();
                      })},
        {false, Shape(QStringLiteral("alter table zedideravizover.ordertemp update isclose = 2 where shopid = {T} and "
                                     "orderid = {T}"),
                      [this](const std::vector<Value> &v) {
                          // The statement without the "orderguid in" part lands here; orderid is
                          // compared with textOf, so only a string orderid matches.
                          for (Json &r : m_ordertemp)
                              if (textOf(r, "shopid") == v[0].text && textOf(r, "orderid") == v[1].text)
                                  r["isclose"] = 2;
                          return Json::object();
                      })},
    };
    // Shapes of the other endpoint are skipped, so a select sent to execute is refused.
    for (const auto &[isSelect, shape] : shapes) {
        if (isSelect != select)
            continue;
        if (auto result = shape.run(sql))
            return *result;
    }
    // The refusal becomes status 400 in handle.
    m_rejected.append(sql);
    return makeError(QStringLiteral("sql"), QStringLiteral("statement of an unknown shape"));
}

void OnlineOrderStandIn::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Routing uses the path alone; the method is never checked.
    const QString path = request.url().path();
    int status = 200;
    Json reply = Json::object();
    if (path == QLatin1String("/__control/approve")) {
        auto body = json::parse(request.body());
        // 404 when the body is bad or the PIN has no waiting row.
        const bool ok = body.ok() && body->is_object() && approve(textOf(*body, "pincode"));
        status = ok ? 200 : 404;
    } else if (path == QLatin1String("/__control/ordertemp")) {
        // A customer's order line through the online-ordering page: open (isclose 1) until a
        // terminal takes it.
        auto body = json::parse(request.body());
        // Needs non-empty string orderid and shopid; a numeric orderid reads as empty through
        // textOf and is refused.
        if (body.ok() && body->is_object() && !textOf(*body, "orderid").isEmpty() && !textOf(*body, "shopid").isEmpty()) {
            Json row = *body;
            // Any isclose in the body is overwritten, so every posted line starts open.
            row["isclose"] = 1;
            m_ordertemp.append(row);
        } else {
            status = 400;
        }
    } else if (path == QLatin1String("/__control/tables")) {
        auto list = [](const QList<Json> &rows) {
            Json a = Json::array();
            for (const Json &r : rows)
                a.push_back(r);
            return a;
        };
        reply["pinlist"] = list(m_pinlist);
        reply["tableinfo"] = list(m_tableinfo);
        reply["ordertemp"] = list(m_ordertemp);
        reply["rejected"] = json::strList(m_rejected);
    } else if (path == QLatin1String("/orderonlineapi/select") || path == QLatin1String("/orderonlineapi/execute")) {
        const bool select = path.endsWith(QLatin1String("select"));
        const QString which = select ? QStringLiteral("select") : QStringLiteral("execute");
        auto body = json::parse(request.body());
        // An injected failure is checked before the query is used, so the statement is neither run
        // nor recorded.
        if (m_failTimes > 0 && m_failWhich == which) {
            --m_failTimes;
            responder.write(m_failBody, {{"Content-Type", "application/json"}},
                            static_cast<QHttpServerResponder::StatusCode>(m_failStatus));
            return;
        } else if (!body.ok() || !body->is_object() || !body->contains("query") || !(*body)["query"].is_string()) {
            status = 400;
            reply["error"] = "the body is not {\"query\": text}";
        } else {
            // The query string is handed to run along with the endpoint; an error from run becomes
            // status 400 carrying its message.
            auto result = run(json::qstr((*body)["query"].get<std::string>()), select);
            if (result.ok()) {
                reply = *result;
            } else {
                status = 400;
                reply["error"] = result.error().message.toStdString();
            }
        }
    } else {
        status = 404;
        reply["error"] = "no such route";
    }
    const bool isSelect = path == QLatin1String("/orderonlineapi/select");
    // Applies only to successful replies from the configured endpoint; failNext replies have
    // already returned.
    if (m_closeKeep && status == 200 && (isSelect || path == QLatin1String("/orderonlineapi/execute")) &&
        m_closeWhich == (isSelect ? QLatin1String("select") : QLatin1String("execute"))) {
        // The full body is built first and then trimmed to the first keep(body) bytes.
        const QByteArray body = replyBytes(reply);
        // QPointer, because the connection may already be gone.
        QPointer<QTcpSocket> socket = responder.socket();
        if (socket) {
            // Headers are written by hand with no Content-Length, so a client can only find the
            // end of the body when the connection closes.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" +
                          body.left(m_closeKeep(body)));
            // disconnectFromHost waits for pending writes before it closes.
            socket->disconnectFromHost();
        }
        // The responder is never written, so the server sends nothing more.
        return;
    }
    // Every other reply, including errors, is JSON with the chosen status.
    responder.write(replyBytes(reply), {{"Content-Type", "application/json"}},
                    static_cast<QHttpServerResponder::StatusCode>(status));
}

} // namespace zelu::standin
