/*
 * Stands in for both QR payment gateways over HTTP. Each request is recorded, routed by its path
 * to one handler, and answered at once or after `delayMs`. The handlers share state: a QR request
 * stores its amount in `m_amountOf` under its reference or transaction id, and a later status
 * check reads it back. Every status check, from either gateway, raises the one `m_checks` counter.
 * The public settings (`outcome`, `paidAfterChecks`, `qrRefused`, `delayMs`,
 * `expectedAuthorization`) are read while each request is handled, so a test can change them
 * between requests.
 */
#include "qrgatewaysstandin.h"

#include "common/json.h"
#include "common/qrimage.h"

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

// The value of one field of a multipart form body.
QByteArray formField(const QByteArray &body, const QByteArray &name)
{
    // The marker only matches when the blank line follows the name's closing quote directly. A
    // part with a filename or its own Content-Type header is not found, and then gives an empty
    // value.
    const QByteArray marker = "name=\"" + name + "\"\r\n\r\n";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = body.indexOf("\r\n", start);
    // The value stops at the next CRLF, so a multi-line value is cut to its first line. With no
    // CRLF after it, the rest of the body is taken.
    return body.mid(start, end < 0 ? -1 : end - start);
}

QByteArray dumpJson(const Json &j)
{
    return json::dump(j);
}

} // namespace

QrGatewaysStandIn::QrGatewaysStandIn(QObject *parent)
    : QObject(parent), m_server(std::make_unique<QHttpServer>())
{
    // The constructor registers no routes, so every request reaches this missing handler and is
    // routed by `route`.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
}

QrGatewaysStandIn::~QrGatewaysStandIn() = default;

bool QrGatewaysStandIn::listen(const QHostAddress &address, quint16 port)
{
    // `listen` gives back the bound port, or 0 on failure. Port 0 asks for any free port, and
    // `m_port` then holds the port actually chosen.
    m_port = m_server->listen(address, port);
    return m_port != 0;
}

QString QrGatewaysStandIn::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QList<QrGatewaysStandIn::Request> QrGatewaysStandIn::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void QrGatewaysStandIn::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    Request r;
    r.path = request.url().path();
    // Names are lowered so a lookup such as "authorization" matches any casing. A repeated header
    // keeps only its last value.
    for (const auto &header : request.headers())
        r.headers.insert(header.first.toLower(), header.second);
    r.body = request.body();
    // The request is recorded before routing, so 404s and refused requests also show up in
    // `requests()`.
    m_requests.append(r);
    const Answer answer = route(r);

    // The responder can only be moved, so it is held in a shared pointer to keep the lambda
    // copyable for QTimer. The QPointer lets a delayed send skip a client that has already
    // disconnected.
    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = shared->socket();
    auto send = [shared, socket, answer] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        shared->write(answer.body, {{"Content-Type", answer.contentType}},
                      static_cast<QHttpServerResponder::StatusCode>(answer.status));
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}

QrGatewaysStandIn::Answer QrGatewaysStandIn::route(const Request &request)
{
    if (request.path == QLatin1String("/v3/qrcode"))
        return thaiQr(request);
    if (request.path == QLatin1String("/v1/check_status_txn"))
        return thaiQrInquiry(request);
    if (request.path.startsWith(QLatin1String("/cubems/msh/bpms/lugentpay/qrrequest/")))
        return walletQr(request);
    if (request.path == QLatin1String("/cubems/msh/rest/lugentpay/checkpayment"))
        return walletCheck(request);
    return {404, "text/plain", "no such route"};
}

QrGatewaysStandIn::Answer QrGatewaysStandIn::thaiQr(const Request &request)
{
    if (qrRefused)
        return {500, "text/plain", "refused"};
    const QByteArray reference = formField(request.body, "referenceNo");
    const QByteArray amount = formField(request.body, "amount");
    // The token only has to be present; its value is never checked.
    if (reference.isEmpty() || amount.isEmpty() || formField(request.body, "token").isEmpty())
        return {400, "text/plain", "referenceNo, amount and token are required"};
    m_amountOf.insert(QString::fromUtf8(reference), QString::fromUtf8(amount));
    const auto png = toQrImageData(QStringLiteral("THAIQR|") + QString::fromUtf8(reference + "|" + amount));
    // If the picture cannot be made, the answer is still 200 with an empty body.
    return {200, "image/png", png.valueOr({})};
}

QrGatewaysStandIn::Answer QrGatewaysStandIn::thaiQrInquiry(const Request &request)
{
    if (!expectedAuthorization.isEmpty() &&
        request.headers.value("authorization") != expectedAuthorization.toUtf8())
        return {401, "application/json", R"({"resultCode":"90","resultMessage":"Unauthorized"})"};
    const auto body = json::parse(request.body);
    if (!body || !body->is_object() || !json::has(*body, "referenceNo"))
        return {400, "application/json", R"({"resultCode":"91","resultMessage":"Bad request"})"};
    const QString reference = json::optText(*body, "referenceNo");
    // The counter rises before the error case, so error answers count as checks too. With
    // `paidAfterChecks` 2, check 1 answers unpaid and check 2 answers paid.
    ++m_checks;
    if (outcome == Outcome::error)
        return {500, "application/json", R"({"resultCode":"99","resultMessage":"System error"})"};

    Json reply = Json::object();
    reply["resultCode"] = "00";
    reply["resultMessage"] = "Success";
    const bool paid =
        outcome != Outcome::neverPaid && (outcome != Outcome::paidAfter || m_checks >= paidAfterChecks);
    if (!paid) {
        reply["txn"] = nullptr;
        return {200, "application/json", dumpJson(reply)};
    }
    Json txn = Json::object();
    txn["referenceNo"] =
        json::str(outcome == Outcome::otherReference ? QStringLiteral("zzzzz1700000000") : reference);
    txn["gbpReferenceNo"] = "gbp0001";
    // A reference that had no QR request reports amount "0".
    QString amount = m_amountOf.value(reference, QStringLiteral("0"));
    if (outcome == Outcome::otherAmount)
        amount = QStringLiteral("1.00");
    txn["amount"] = json::str(amount);
    txn["status"] = "S";
    txn["paymentType"] = "Q";
    reply["txn"] = txn;
    return {200, "application/json", dumpJson(reply)};
}

QrGatewaysStandIn::Answer QrGatewaysStandIn::walletQr(const Request &request)
{
    const auto body = json::parse(request.body);
    if (!body || !body->is_object())
        return {400, "application/json", R"({"res_code":"91","res_desc":"Bad request"})"};
    Json reply = Json::object();
    if (qrRefused) {
        reply["res_code"] = "99";
        reply["res_desc"] = "Refused";
        reply["transactionId"] = "";
        reply["qrCode"] = "";
        return {200, "application/json", dumpJson(reply)};
    }
    // The first accepted wallet request gets TXN000001. A refused one returns above without
    // raising the counter.
    const QString id = QStringLiteral("TXN%1").arg(++m_transactions, 6, 10, QLatin1Char('0'));
    m_amountOf.insert(id, json::optText(*body, "amount"));
    reply["res_code"] = "00";
    reply["res_desc"] = "Success";
    reply["transactionId"] = json::str(id);
    reply["qrCode"] =
        json::str(QStringLiteral("WALLET|") + id + QLatin1Char('|') + json::optText(*body, "amount"));
    return {200, "application/json", dumpJson(reply)};
}

QrGatewaysStandIn::Answer QrGatewaysStandIn::walletCheck(const Request &request)
{
    const auto body = json::parse(request.body);
    if (!body || !body->is_object())
        return {400, "application/json", R"({"res_code":"91","res_desc":"Bad request"})"};
    const QString id = json::optText(*body, "transactionId");
    ++m_checks;
    if (outcome == Outcome::error)
        return {500, "application/json", R"({"res_code":"99","res_desc":"System error"})"};
    const bool paid =
        outcome != Outcome::neverPaid && (outcome != Outcome::paidAfter || m_checks >= paidAfterChecks);
    Json reply = Json::object();
    // An unpaid wallet check is still HTTP 200, told apart only by res_code "01".
    reply["res_code"] = paid ? "00" : "01";
    reply["res_desc"] = paid ? "Paid" : "Waiting";
    reply["transactionId"] =
        json::str(outcome == Outcome::otherReference && paid ? QStringLiteral("TXN999999") : id);
    reply["paymentId"] = paid ? "PAY0001" : "";
    // An id with no QR request gives an empty amount here, where the Thai QR inquiry gives "0".
    reply["amount"] = json::str(outcome == Outcome::otherAmount ? QStringLiteral("1") : m_amountOf.value(id));
    return {200, "application/json", dumpJson(reply)};
}

} // namespace zelu::standin
