/*
 * Makes a process act as a shop device that talks HTTP/1.1 to the terminal and takes pushes from
 * it. Outgoing requests are written by hand onto a fresh QTcpSocket bound to the device's own
 * address. The bytes are gathered until the connection ends and parsed into a PeerReply by
 * parseResponse, and the ...AndWait variants wrap the same calls in a local event loop with a
 * timeout. Incoming requests reach handleRequest, which records each body as a ReceivedPush,
 * answers "info" with the device's identity when asked to, and emits pushReceived. setTerminal is
 * needed before requests, listenForPushes before pushes.
 */
#include "peerstandin.h"

#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace zelu::standin
{

namespace
{

PeerReply parseResponse(const QByteArray &raw)
{
    PeerReply reply;
    // Without the blank line that ends the head there is no complete answer, so the status stays
    // 0.
    const int headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    // The status is the second space-separated word of the first line: "HTTP/1.1 404 Not Found"
    // gives 404, and a missing word gives 0.
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    reply.status = status.value(1).toInt();
    qsizetype length = -1;
    // Headers start at the second line; names are compared in lower case, and lines without a
    // colon are skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "content-type")
            reply.contentType = value;
    }
    // The body is everything after the blank line, cut to Content-Length when that header is
    // present.
    reply.body = raw.mid(headEnd + 4);
    if (length >= 0)
        reply.body.truncate(length);
    return reply;
}

} // namespace

PeerStandIn::PeerStandIn(const QHostAddress &ownAddress, QObject *parent)
    : QAbstractHttpServer(parent), m_own(ownAddress)
{
}

void PeerStandIn::setTerminal(const QHostAddress &address, quint16 port)
{
    m_terminal = address;
    m_terminalPort = port;
}

Result<quint16> PeerStandIn::listenForPushes(quint16 port)
{
    // listen returns the bound port, or 0 on failure; with port 0 the system picks a free port and
    // that one is returned.
    const quint16 bound = listen(m_own, port);
    if (bound == 0)
        return makeError(QStringLiteral("peer.listen"),
                         QStringLiteral("cannot listen on ") + m_own.toString());
    return bound;
}

QByteArray PeerStandIn::commandQuery(const QString &code, const QString &argument)
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["json"] = json::str(argument);
    // The whole JSON text is Base64-encoded; get puts it after "?json=".
    return json::dump(j).toBase64();
}

void PeerStandIn::post(const QString &command, const QString &data, std::function<void(PeerReply)> done)
{
    Json j = Json::object();
    j["command"] = json::str(command);
    j["data"] = json::str(data);
    postRaw(QByteArrayLiteral("application/json; charset=utf-8"), json::dump(j), std::move(done));
}

void PeerStandIn::postRaw(const QByteArray &contentType, const QByteArray &body,
                          std::function<void(PeerReply)> done)
{
    // Connection: close makes the terminal end the connection after answering, and send treats
    // that end as the end of the reply.
    QByteArray request = "POST / HTTP/1.1\r\nHost: terminal\r\nConnection: close\r\n";
    request += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n";
    send(request + body, std::move(done));
}

void PeerStandIn::get(const QString &code, const QString &argument, std::function<void(PeerReply)> done)
{
    getPath("/?json=" + commandQuery(code, argument), std::move(done));
}

void PeerStandIn::getPath(const QByteArray &pathAndQuery, std::function<void(PeerReply)> done)
{
    send("GET " + pathAndQuery + " HTTP/1.1\r\nHost: terminal\r\nConnection: close\r\n\r\n", std::move(done));
}

void PeerStandIn::send(const QByteArray &request, std::function<void(PeerReply)> done)
{
    // Each request gets its own socket, parented to this peer and released after its reply.
    auto *socket = new QTcpSocket(this);
    auto buffer = std::make_shared<QByteArray>();
    // Both disconnected and errorOccurred can signal the end, so the flag lets done run at most
    // once.
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, buffer, finished, done = std::move(done)] {
        if (*finished)
            return;
        *finished = true;
        socket->deleteLater();
        done(parseResponse(*buffer));
    };
    connect(socket, &QTcpSocket::readyRead, this, [socket, buffer] { buffer->append(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [socket, buffer, finish] {
        // Bytes still unread when the connection closes are collected before parsing.
        if (socket->isOpen())
            buffer->append(socket->readAll());
        finish();
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [socket, buffer, finish](QAbstractSocket::SocketError e) {
                // A close by the terminal can arrive as an error while data is still buffered.
                // Other errors, such as a refused connection, parse what was gathered, so an empty
                // buffer gives status 0.
                if (e == QAbstractSocket::RemoteHostClosedError && socket->isOpen())
                    buffer->append(socket->readAll());
                finish();
            });
    // The request is written only once the connection is up.
    connect(socket, &QTcpSocket::connected, this, [socket, request] { socket->write(request); });
    // Binding to the own address with port 0 makes this device's address the source the terminal
    // sees.
    socket->bind(m_own, 0);
    socket->connectToHost(m_terminal, m_terminalPort);
}

PeerReply PeerStandIn::wait(const std::function<void(std::function<void(PeerReply)>)> &start, int timeoutMs)
{
    QEventLoop loop;
    auto result = std::make_shared<std::optional<PeerReply>>();
    start([result, &loop](PeerReply reply) {
        *result = std::move(reply);
        loop.quit();
    });
    // The callback may already have run inside start, and then no event loop is entered.
    if (!*result) {
        // On timeout the loop quits with no result, and an empty PeerReply with status 0 is
        // returned.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result->value_or(PeerReply{});
}

PeerReply PeerStandIn::postAndWait(const QString &command, const QString &data, int timeoutMs)
{
    // Each blocking variant hands its asynchronous twin to wait, which supplies the done callback.
    return wait([&](auto done) { post(command, data, std::move(done)); }, timeoutMs);
}

PeerReply PeerStandIn::postRawAndWait(const QByteArray &contentType, const QByteArray &body, int timeoutMs)
{
    return wait([&](auto done) { postRaw(contentType, body, std::move(done)); }, timeoutMs);
}

PeerReply PeerStandIn::getAndWait(const QString &code, const QString &argument, int timeoutMs)
{
    return wait([&](auto done) { get(code, argument, std::move(done)); }, timeoutMs);
}

PeerReply PeerStandIn::getPathAndWait(const QByteArray &pathAndQuery, int timeoutMs)
{
    return wait([&](auto done) { getPath(pathAndQuery, std::move(done)); }, timeoutMs);
}

QList<ReceivedPush> PeerStandIn::pushesOf(const QString &command) const
{
    QList<ReceivedPush> out;
    for (const ReceivedPush &p : m_pushes)
        if (p.command == command)
            out.append(p);
    return out;
}

bool PeerStandIn::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ReceivedPush push;
    push.raw = request.body();
    // A body that is not a JSON object is still recorded, with its raw bytes and an empty command
    // and data.
    if (Result<Json> j = json::parse(push.raw); j && j->is_object()) {
        push.command = json::optText(*j, "command");
        push.data = json::optText(*j, "data");
    }
    m_pushes.append(push);
    QByteArray answer;
    // Only "info" gets a body, and only while m_infoConnected has a value; every other request
    // gets an empty text/plain answer.
    if (push.command == QLatin1String("info") && m_infoConnected) {
        Json self = Json::object();
        self["deviceId"] = json::str(QStringLiteral("peer-") + m_own.toString());
        self["ip"] = json::str(m_own.toString());
        self["connected"] = *m_infoConnected;
        answer = json::dump(self);
    }
    makeResponder(request, socket).write(answer, "text/plain");
    Q_EMIT pushReceived(push.command);
    // Returning true claims the request, so the server does not pass it on to missingHandler.
    return true;
}

void PeerStandIn::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace zelu::standin
