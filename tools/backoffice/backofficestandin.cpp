#include "backofficestandin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace zelu::standin
{

namespace
{

// Gives the method name that recorded requests and fault rules compare against; routes test only
// "GET" and "POST", so any other method reaches no route.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    default:
        return "OTHER";
    }
}

bool patternMatches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.chopped(1));
    return pattern == path;
}

// Yields an empty QString when the key is missing or holds a non-string, so callers treat absent
// and non-text members alike.
QString text(const Json &object, const char *key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
}

// The ShopUser form of a shop: the entry of the list of shops open to the user.
Json shopUserOf(const Json &shop)
{
    Json out = Json::object();
    // Every listed key is written, and one the shop lacks becomes null rather than being left out.
    for (const char *key : {"shopid", "name", "branchcode", "role", "isfavorite", "lastaccessedat"})
        out[key] = shop.contains(key) ? shop[key] : Json(nullptr);
    return out;
}

} // namespace

// Flattens a request for the control listing: headers (already lower-cased by handle) and fully
// decoded query items become string maps, and "path" is the still percent-encoded rawPath; a query
// key given twice keeps its last value because later items overwrite earlier ones.
Json RecordedRequest::toJson() const
{
    Json h = Json::object();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        h[it.key().toStdString()] = it.value().toStdString();
    Json q = Json::object();
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        q[item.first.toStdString()] = item.second.toStdString();
    Json out = Json::object();
    out["method"] = method.toStdString();
    out["path"] = rawPath.toStdString();
    out["query"] = q;
    out["headers"] = h;
    out["body"] = QString::fromUtf8(body).toStdString();
    return out;
}

Result<Fault> Fault::fromJson(const Json &j)
{
    // json::guard turns a thrown ReadError into an error result, so an unknown "body" or
    // "connection" word rejects the whole fault.
    return json::guard("Fault", [&] {
        json::requireObject(j, "fault");
        Fault f;
        f.status = int(json::optInt(j, "status"));
        f.delayMs = int(json::optInt(j, "delayMs"));
        // The default of -1 is never counted down by takeFault, which decrements only positive
        // counts, so such a rule stays until cleared.
        f.times = int(json::optInt(j, "times", -1));
        const QString body = json::optText(j, "body");
        if (body == QLatin1String("malformed"))
            f.body = Body::Malformed;
        else if (body == QLatin1String("success_false"))
            f.body = Body::SuccessFalse;
        else if (body == QLatin1String("error"))
            f.body = Body::ErrorMember;
        else if (body == QLatin1String("raw"))
            f.body = Body::Raw;
        else if (body == QLatin1String("html"))
            f.body = Body::Html;
        else if (!body.isEmpty())
            throw json::ReadError("body", "unknown body kind " + body.toStdString());
        // The raw bytes are sent only when body is "raw"; for other kinds they are ignored.
        f.raw = json::optText(j, "raw").toUtf8();
        f.storeFirst = json::optFlag(j, "store");
        // "newDocuments" and "document" narrow when takeFault applies the rule: to bodies the
        // ledger does not hold yet, or to posts whose docno (or guidfixed) equals the given text.
        f.newDocumentsOnly = json::optFlag(j, "newDocuments");
        f.document = json::optText(j, "document");
        const QString connection = json::optText(j, "connection");
        if (connection == QLatin1String("drop"))
            f.connection = Connection::Drop;
        else if (connection == QLatin1String("hang"))
            f.connection = Connection::Hang;
        else if (!connection.isEmpty())
            throw json::ReadError("connection", "unknown connection kind " + connection.toStdString());
        return f;
    });
}

// No routes are registered; the missing handler receives every request, so all routing happens in
// handle. The server answers nothing until listen succeeds.
BackofficeStandIn::BackofficeStandIn(QString dataDir, QObject *parent)
    : QObject(parent), m_dataDir(std::move(dataDir)), m_server(std::make_unique<QHttpServer>())
{
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
}

BackofficeStandIn::~BackofficeStandIn() = default;

// Data is loaded and the master tables are built before binding, so a bad data directory fails
// without opening a port. The server returns the bound port, or 0 on failure; with port 0 it picks
// a free one, which m_port keeps for baseUrl.
VoidResult BackofficeStandIn::listen(const QHostAddress &address, quint16 port)
{
    auto data = StandInData::load(m_dataDir);
    if (!data.ok())
        return data.error();
    m_data = std::move(data).value();
    loadMaster();
    m_port = m_server->listen(address, port);
    if (m_port == 0)
        return makeError(QStringLiteral("standin.listen"),
                         QStringLiteral("cannot listen on ") + address.toString());
    return {};
}

QString BackofficeStandIn::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void BackofficeStandIn::setFault(const QByteArray &method, const QString &pathPattern, const Fault &fault)
{
    // The method is upper-cased to compare with methodName's results, and an empty method matches
    // every method. Rules are appended, and takeFault scans from the end, so the latest matching
    // rule wins.
    m_faults.append(FaultRule{method.toUpper(), pathPattern, fault});
}

void BackofficeStandIn::clearFaults()
{
    m_faults.clear();
}

VoidResult BackofficeStandIn::reset()
{
    // State is cleared before the reload, so if loading fails the faults, requests, hanging
    // responders and ledger are already gone while m_data keeps its earlier contents.
    m_faults.clear();
    m_requests.clear();
    m_hanging.clear();
    m_ledger.clear();
    // Reloading from disk also undoes in-memory edits such as the selected shop, changed pincodes
    // and master changes.
    auto data = StandInData::load(m_dataDir);
    if (!data.ok())
        return data.error();
    m_data = std::move(data).value();
    loadMaster();
    return {};
}

QList<RecordedRequest> BackofficeStandIn::posts() const
{
    QList<RecordedRequest> out;
    // Control requests are never recorded, so they never appear here or in requestsTo.
    for (const RecordedRequest &r : m_requests)
        if (r.method == "POST")
            out.append(r);
    return out;
}

QList<RecordedRequest> BackofficeStandIn::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests)
        if (r.path() == path)
            out.append(r);
    return out;
}

void BackofficeStandIn::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Builds the record first, so control routes, fault matching and routing all read the same
    // decoded view.
    RecordedRequest r;
    r.method = methodName(request.method());
    r.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    // Each segment is decoded on its own after splitting the encoded path, so "/shop/a%2Fb" gives
    // the segments "shop" and "a/b" rather than three parts; empty parts from doubled or trailing
    // slashes are skipped.
    for (const QByteArray &part : r.rawPath.split('/'))
        if (!part.isEmpty())
            r.segments.append(QUrl::fromPercentEncoding(part));
    r.query = request.query();
    for (const auto &header : request.headers())
        r.headers.insert(header.first.toLower(), header.second);
    r.body = request.body();
    r.receivedMs = QDateTime::currentMSecsSinceEpoch();

    Answer answer;
    int delayMs = 0;
    Fault::Connection connection = Fault::Connection::Answer;
    // Control routes are answered at once: they are not recorded, not subject to faults and never
    // delayed or dropped.
    if (!r.segments.isEmpty() && r.segments.first() == QLatin1String("__control")) {
        answer = control(r);
    } else {
        // The request is recorded before routing, so dropped and hanging requests still show in
        // the listings.
        m_requests.append(r);
        const auto fault = takeFault(r);
        // m_commit tells the ledger calls in route whether to store the upload; under a refusing
        // fault the route still computes its normal answer without committing it. It is set back
        // to true right after, so later calls never see false.
        m_commit = !fault || !fault->refuses();
        answer = route(r);
        m_commit = true;
        if (fault) {
            answer = applyFault(*fault, answer);
            delayMs = fault->delayMs;
            connection = fault->connection;
        }
    }

    // The responder moves into a shared_ptr so the delayed lambda and m_hanging can both hold it;
    // the QPointer turns null if the socket is destroyed while waiting.
    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = shared->socket();
    if (connection == Fault::Connection::Hang) {
        m_hanging.append(shared); // never answered; dropped with the stand-in or at reset
        return;
    }
    if (connection == Fault::Connection::Drop) {
        if (socket)
            socket->abort(); // handled, but the answer is lost on the way
        return;
    }
    auto send = [shared, socket, answer] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return; // the terminal gave up waiting
        shared->write(answer.body, {{"Content-Type", answer.contentType}},
                      static_cast<QHttpServerResponder::StatusCode>(answer.status));
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}

namespace
{

// The number or key of the document a post carries ("docno", else "guidfixed").
QString documentOf(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty string, which never equals a non-empty
    // fault.document, so such posts skip document-bound rules.
    auto doc = json::parse(request.body);
    if (!doc.ok() || !doc->is_object())
        return QString();
    const QString number = json::optText(*doc, "docno");
    return number.isEmpty() ? json::optText(*doc, "guidfixed") : number;
}

} // namespace

std::optional<Fault> BackofficeStandIn::takeFault(const RecordedRequest &request)
{
    // The scan runs from the newest rule backwards, so a later setFault overrides an earlier one
    // for the same path.
    for (qsizetype i = m_faults.size() - 1; i >= 0; --i) {
        FaultRule &rule = m_faults[i];
        if ((!rule.method.isEmpty() && rule.method != request.method) ||
            !patternMatches(rule.pattern, request.path()))
            continue;
        // With newDocumentsOnly, a repeat of a body the ledger already holds for this path passes
        // unfaulted, so only the first upload of a document fails.
        if (rule.fault.newDocumentsOnly && m_ledger.holds(request.path(), request.body))
            continue;
        if (!rule.fault.document.isEmpty() && documentOf(request) != rule.fault.document)
            continue;
        // The copy is taken before the countdown, so the caller sees the fault as it matched.
        Fault fault = rule.fault;
        // A rule with times 2 drops to 1 on its first match and is removed on its second; rules
        // with times 0 or -1 are never removed here.
        if (rule.fault.times > 0 && --rule.fault.times == 0)
            m_faults.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

BackofficeStandIn::Answer BackofficeStandIn::applyFault(const Fault &fault, Answer answer) const
{
    // A status of 0 keeps the route's own status, so a body-only fault leaves, for example, a 200
    // or 401 untouched.
    if (fault.status > 0)
        answer.status = fault.status;
    switch (fault.body) {
    case Fault::Body::Unchanged:
        break;
    case Fault::Body::Malformed:
        // Cut-off JSON that a strict parser must reject.
        answer.body = QByteArrayLiteral("{\"success\": true, \"data\": [");
        break;
    case Fault::Body::Raw:
        answer.body = fault.raw;
        break;
    case Fault::Body::Html:
        // What a proxy's error page in front of the back office looks like, with status 200.
        answer.body =
            QByteArrayLiteral("<html><head><title>Gateway</title></head><body>Please wait</body></html>");
        answer.contentType = "text/html";
        break;
    case Fault::Body::SuccessFalse:
    case Fault::Body::ErrorMember: {
        // The route's own object is kept and only the listed members are overwritten, so
        // {"success":true,"data":[…]} keeps its data but gains success false and a message; a body
        // that is not an object becomes an empty one. This result does not pass through withBase
        // again.
        auto doc = json::parse(answer.body);
        Json object = doc.ok() && doc->is_object() ? *doc : Json::object();
        if (fault.body == Fault::Body::SuccessFalse) {
            object["success"] = false;
            object["message"] = "the stand-in refused this request";
        } else {
            object["error"] = true;
            object["code"] = "STANDIN";
            object["message"] = "the stand-in failed this request";
        }
        answer.body = json::dump(object);
        answer.contentType = "application/json";
        break;
    }
    }
    return answer;
}

BackofficeStandIn::Answer BackofficeStandIn::control(const RecordedRequest &request)
{
    // A missing second segment gives an empty string, which matches no branch and ends in the 404
    // below.
    const QString what = request.segments.value(1);
    if (request.method == "POST" && what == QLatin1String("fault")) {
        auto doc = json::parse(request.body);
        if (!doc.ok() || !doc->is_object())
            return refusal(400, QStringLiteral("a fault is a JSON object"));
        auto fault = Fault::fromJson(*doc);
        if (!fault.ok())
            return refusal(400, fault.error().message);
        // The path is required while the method may be empty, which makes the rule apply to every
        // method.
        const QString path = text(*doc, "path");
        if (path.isEmpty())
            return refusal(400, QStringLiteral("a fault needs a \"path\""));
        setFault(text(*doc, "method").toLatin1(), path, *fault);
        return json(Json{{"success", true}});
    }
    if (request.method == "POST" && what == QLatin1String("clear-faults")) {
        clearFaults();
        return json(Json{{"success", true}});
    }
    if (request.method == "POST" && what == QLatin1String("reset")) {
        if (auto done = reset(); !done.ok())
            return refusal(500, done.error().message);
        return json(Json{{"success", true}});
    }
    // "requests" lists every recorded request and "posts" only the POSTs, both in arrival order.
    if (request.method == "GET" && (what == QLatin1String("requests") || what == QLatin1String("posts"))) {
        Json list = Json::array();
        for (const RecordedRequest &r : m_requests)
            if (what == QLatin1String("requests") || r.method == "POST")
                list.push_back(r.toJson());
        return json(Json{{"success", true}, {"data", list}});
    }
    if (request.method == "POST" && what == QLatin1String("master")) {
        auto doc = json::parse(request.body);
        if (!doc.ok() || !doc->is_object())
            return refusal(400, QStringLiteral("a change is a JSON object"));
        QStringList removed;
        // Only string entries of "remove" are kept; a missing "rows" becomes an empty array, so a
        // change may only remove.
        if (doc->contains("remove") && (*doc)["remove"].is_array())
            for (const Json &key : (*doc)["remove"])
                if (key.is_string())
                    removed.append(json::qstr(key.get<std::string>()));
        const Json rows = doc->contains("rows") ? (*doc)["rows"] : Json::array();
        if (auto changed = m_master.change(text(*doc, "module"), rows, removed); !changed.ok())
            return refusal(400, changed.error().message);
        return json(Json{{"success", true}});
    }
    if (request.method == "POST" && what == QLatin1String("catalogue")) {
        auto doc = json::parse(request.body);
        // The product count falls back to 100000 both when the member is missing and when the body
        // is not a JSON object.
        const qint64 count = doc.ok() && doc->is_object() ? json::optInt(*doc, "products", 100000) : 100000;
        m_master.generateCatalogue(count);
        return json(Json{{"success", true}});
    }
    if (request.method == "GET" && what == QLatin1String("uploads")) {
        // Per document key, "uploads" reports how many posts arrived and, under "bodies", the
        // stored body; table states are only counted.
        auto list = [](const QMap<QString, UploadLedger::Document> &docs) {
            Json out = Json::object();
            for (auto it = docs.cbegin(); it != docs.cend(); ++it)
                out[it.key().toStdString()] = it->posts;
            return out;
        };
        auto bodies = [](const QMap<QString, UploadLedger::Document> &docs) {
            Json out = Json::object();
            for (auto it = docs.cbegin(); it != docs.cend(); ++it)
                out[it.key().toStdString()] = it->body;
            return out;
        };
        return json(Json{{"success", true},
                         {"data",
                          {{"saleInvoices", list(m_ledger.saleInvoices())},
                           {"returns", list(m_ledger.returnInvoices())},
                           {"shifts", list(m_ledger.shifts())},
                           {"tableStates", m_ledger.tableStates().size()},
                           {"bodies",
                            {{"saleInvoices", bodies(m_ledger.saleInvoices())},
                             {"returns", bodies(m_ledger.returnInvoices())},
                             {"shifts", bodies(m_ledger.shifts())}}}}}});
    }
    return refusal(404, QStringLiteral("no such control route"));
}

void BackofficeStandIn::loadMaster()
{
    // These keys are the module names that masterList's "module" query selects.
    QMap<QString, Json> rows;
    rows.insert(QStringLiteral("productcategory"), m_data.categories);
    rows.insert(QStringLiteral("productbarcode"), m_data.products);
    rows.insert(QStringLiteral("bankmaster"), m_data.banks);
    rows.insert(QStringLiteral("restaurant-table"), m_data.tables);
    rows.insert(QStringLiteral("ordertype"), m_data.buffetModes);
    rows.insert(QStringLiteral("restaurant-kitchen"), m_data.kitchens);
    m_master.load(rows);
}

bool BackofficeStandIn::issuedToken(const RecordedRequest &request) const
{
    // Only an exact "Bearer <token>" passes; with no token in the account data, every sync route
    // answers 401.
    const QString issued = text(m_data.account, "token");
    return !issued.isEmpty() && request.header("authorization") == "Bearer " + issued.toUtf8();
}

BackofficeStandIn::Answer BackofficeStandIn::ledgerAnswer(const UploadLedger::Outcome &outcome) const
{
    // Any ledger status other than 200 becomes a refusal carrying the ledger's message, keeping
    // the success:false envelope.
    if (outcome.status != 200)
        return refusal(outcome.status, outcome.message);
    return json(Json{{"success", true}, {"data", outcome.data}});
}

BackofficeStandIn::Answer BackofficeStandIn::masterList(const RecordedRequest &request) const
{
    auto item = [&request](const char *key) {
        return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const QString module = item("module");
    // A missing or non-ISO lastupdate makes an invalid date-time and a 400.
    QDateTime since = QDateTime::fromString(item("lastupdate"), Qt::ISODate);
    if (!since.isValid())
        return refusal(400, QStringLiteral("lastupdate is not a date-time"));
    // setTimeSpec keeps the clock fields and only relabels them as UTC, so an offset written in
    // the string is dropped rather than converted.
    since.setTimeSpec(Qt::UTC); // marks carry the back office's own (UTC) fields
    bool offsetOk = false;
    bool limitOk = false;
    const qint64 offset = item("offset").toLongLong(&offsetOk);
    const qint64 limit = item("limit").toLongLong(&limitOk);
    // A missing or non-numeric offset or limit fails toLongLong and is refused like a negative
    // offset or a limit of 0.
    if (!offsetOk || !limitOk || offset < 0 || limit <= 0)
        return refusal(400, QStringLiteral("offset and limit are whole numbers"));
    auto page = m_master.page(module, since, offset, limit);
    if (!page.ok())
        return refusal(400, page.error().message);
    // The page is nested under the requested module name inside data.
    return json(Json{{"success", true}, {"data", Json{{module.toStdString(), *page}}}});
}

BackofficeStandIn::Answer BackofficeStandIn::json(const Json &value, int status) const
{
    Answer a;
    a.status = status;
    // withBase runs on every JSON answer, so values receive this server's base URL.
    a.body = json::dump(withBase(value, baseUrl()));
    return a;
}

BackofficeStandIn::Answer BackofficeStandIn::envelope(const Json &data) const
{
    return json(Json{{"success", true}, {"data", data}});
}

BackofficeStandIn::Answer BackofficeStandIn::refusal(int status, const QString &message) const
{
    return json(Json{{"success", false}, {"message", message.toStdString()}}, status);
}

BackofficeStandIn::Answer BackofficeStandIn::route(const RecordedRequest &request)
{
    const QStringList &s = request.segments;
    const QString path = request.path();
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";

    if (get && s.size() == 2 && s[0] == QLatin1String("images"))
        return image(s[1]);
    if (post && path == QLatin1String("/login"))
        return json(Json{{"success", true}, {"token", m_data.account["token"]}});

    // Everything else wants a bearer token, as the real back office does.
    const QByteArray authorization = request.header("authorization");
    // Any non-empty bearer passes this gate, while "Bearer " alone (size 7) is refused; only the
    // sync routes below require the issued token.
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7)
        return refusal(401, QStringLiteral("unauthorized"));

    if (get && path == QLatin1String("/profile"))
        return envelope(m_data.account["user"]);
    if (get && path == QLatin1String("/list-shop")) {
        Json list = Json::array();
        for (const Json &shop : m_data.account["shops"])
            list.push_back(shopUserOf(shop));
        return envelope(list);
    }
    if (post && path == QLatin1String("/select-shop"))
        return selectShop(request);
    if (get && path == QLatin1String("/profileshop"))
        return shopById(text(m_data.account, "selectedShop"));
    if (get && s.size() == 2 && s[0] == QLatin1String("shop"))
        return shopById(s[1]);
    if (get && path == QLatin1String("/restaurant/settings")) {
        Json list = Json::array();
        // Each setting body is rendered with the base URL and then sent as a JSON string, not as a
        // nested object.
        for (const Json &entry : m_data.settings)
            list.push_back(Json{{"code", entry["code"]},
                                {"body", json::dump(withBase(entry["body"], baseUrl())).toStdString()}});
        return envelope(list);
    }
    if (get && path == QLatin1String("/organization/branch"))
        return envelope(m_data.branches);
    // "/pos/setting/code/X" splits into four segments, and s[3] is the decoded device id.
    if (get && s.size() == 4 && path.startsWith(QLatin1String("/pos/setting/code/")))
        return posSetting(s[3]);
    if (get && path == QLatin1String("/shop/employee/list"))
        return envelope(m_data.employees);
    if (post && path == QLatin1String("/employee/password"))
        return changePassword(request);
    if (get && path == QLatin1String("/debtaccount/debtor/list"))
        return members(request);
    if (get && path == QLatin1String("/transaction/sale-invoice/last-pos-docno")) {
        // The highest bill number of this terminal among the stored invoices, not above the bound.
        const QString posId = request.query.queryItemValue(QStringLiteral("posid"), QUrl::FullyDecoded);
        const QString bound = request.query.queryItemValue(QStringLiteral("maxdocno"), QUrl::FullyDecoded);
        return envelope(m_ledger.lastDocNo(posId, bound).toStdString());
    }

    // The routes of the master-data pull and of the uploads take only the token issued here.
    const bool syncRoute = path.startsWith(QLatin1String("/master-sync/")) ||
                           path == QLatin1String("/pos/temp") || path == QLatin1String("/pos/shift") ||
                           path == QLatin1String("/transaction/sale-invoice") ||
                           path == QLatin1String("/transaction/sale-invoice-return");
    if (syncRoute && !issuedToken(request))
        return refusal(401, QStringLiteral("unknown token"));
    if (get && path == QLatin1String("/master-sync/status"))
        return json(m_master.status());
    if (get && path == QLatin1String("/master-sync/list"))
        return masterList(request);
    if (post && path == QLatin1String("/transaction/sale-invoice"))
        return ledgerAnswer(
            m_ledger.postInvoice(false, request.body, request.header("idempotency-key"), m_commit));
    if (post && path == QLatin1String("/transaction/sale-invoice-return"))
        return ledgerAnswer(
            m_ledger.postInvoice(true, request.body, request.header("idempotency-key"), m_commit));
    if (post && path == QLatin1String("/pos/shift"))
        return ledgerAnswer(m_ledger.postShift(request.body, m_commit));
    if (post && path == QLatin1String("/pos/temp"))
        return ledgerAnswer(m_ledger.postTableState(
            request.query.queryItemValue(QStringLiteral("branch-code"), QUrl::FullyDecoded), request.body,
            m_commit));
    // The message names the unmatched path to make a missing route easy to spot.
    return refusal(404, QStringLiteral("no route ") + path);
}

BackofficeStandIn::Answer BackofficeStandIn::shopById(const QString &id) const
{
    // Matches on the shop's guidfixed, and the first match wins.
    for (const Json &shop : m_data.account["shops"])
        if (text(shop, "guidfixed") == id)
            return envelope(shop);
    return refusal(404, QStringLiteral("shop not found"));
}

BackofficeStandIn::Answer BackofficeStandIn::posSetting(const QString &deviceId) const
{
    // Device ids are kept in upper case, as the back office does; a lower-case request misses.
    auto it = m_data.posSettings.find(deviceId.toStdString());
    if (it == m_data.posSettings.end())
        return refusal(404, QStringLiteral("no POS setting for this device"));
    return envelope(*it);
}

BackofficeStandIn::Answer BackofficeStandIn::changePassword(const RecordedRequest &request)
{
    auto doc = json::parse(request.body);
    if (!doc.ok() || !doc->is_object())
        return refusal(400, QStringLiteral("the body is not a JSON object"));
    const QString code = text(*doc, "code");
    const QString password = text(*doc, "password");
    if (password.isEmpty())
        return refusal(400, QStringLiteral("an empty password"));
    // The first employee with an equal code is changed, and the new pincode lasts until reset; an
    // empty code matches an employee whose code is missing or not text.
    for (Json &employee : m_data.employees) {
        if (text(employee, "code") == code) {
            employee["pincode"] = password.toStdString();
            return json(Json{{"success", true}});
        }
    }
    return refusal(404, QStringLiteral("employee not found"));
}

BackofficeStandIn::Answer BackofficeStandIn::selectShop(const RecordedRequest &request)
{
    auto doc = json::parse(request.body);
    if (!doc.ok() || !doc->is_object())
        return refusal(400, QStringLiteral("the body is not a JSON object"));
    const QString id = text(*doc, "shopid");
    for (const Json &shop : m_data.account["shops"]) {
        if (text(shop, "guidfixed") == id) {
            // The chosen id is what /profileshop later looks up through shopById.
            m_data.account["selectedShop"] = id.toStdString();
            return json(Json{{"success", true}});
        }
    }
    return refusal(404, QStringLiteral("shop not found"));
}

BackofficeStandIn::Answer BackofficeStandIn::members(const RecordedRequest &request) const
{
    // An empty q matches every member, because each haystack contains the empty string.
    const QString q =
        request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower();
    // A missing or non-numeric offset or limit reads as 0, and a limit of 0 means no limit.
    const qint64 offset = request.query.queryItemValue(QStringLiteral("offset")).toLongLong();
    const qint64 limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong();
    Json found = Json::array();
    qint64 index = 0;
    for (const Json &member : m_data.members) {
        // Code, all names and both billing phone numbers are joined into one space-separated text
        // and compared case-insensitively.
        QString haystack = text(member, "code");
        for (const Json &name : member["names"])
            haystack += QLatin1Char(' ') + text(name, "name");
        haystack += QLatin1Char(' ') + text(member["addressforbilling"], "phoneprimary") + QLatin1Char(' ') +
                    text(member["addressforbilling"], "phonesecondary");
        if (!haystack.toLower().contains(q))
            continue;
        // Only matching members count towards the offset: with offset 2 and limit 1 the first two
        // matches are skipped and the third is returned.
        if (index++ < offset)
            continue;
        // Stops before adding once limit entries are held, so later matches are not scanned.
        if (limit > 0 && qint64(found.size()) >= limit)
            break;
        found.push_back(member);
    }
    return envelope(found);
}

BackofficeStandIn::Answer BackofficeStandIn::image(const QString &name) const
{
    // Names containing '/' or starting with '.' answer 404, so only plain file names directly
    // inside imagesDir are read.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return refusal(404, QStringLiteral("no such image"));
    QFile file(QDir(m_data.imagesDir).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return refusal(404, QStringLiteral("no such image"));
    Answer a;
    a.body = file.readAll();
    // Only ".png" gets an image type, and every other file is sent as octet-stream.
    a.contentType = name.endsWith(QLatin1String(".png")) ? "image/png" : "application/octet-stream";
    return a;
}

} // namespace zelu::standin
