#include "localserver.h"

#include "getcommands.h"
#include "lanhooks.h"
#include "lanpolicy.h"
#include "postcommands.h"

#include "common/appstate.h"
#include "common/errorreport.h"

#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcLan, "zelu.lan")

namespace zelu::lan
{

namespace
{

// Per-connection marks of the size watch below: bytes of the request under way, and whether
// the request was refused for its size.
constexpr const char *kPendingBytes = "zeluPendingBytes";
constexpr const char *kRefused = "zeluRefused";
constexpr qint64 kHeaderAllowance = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// Writes the whole response at once on the request's connection, if it is still open. A reply
// may come after the handler returned, so the connection is held by a guarded pointer.
Respond responderFor(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const bool close =
        request.value(QByteArrayLiteral("connection")).compare("close", Qt::CaseInsensitive) == 0;
    QPointer<QTcpSocket> guarded(socket);
    auto done = std::make_shared<bool>(false);
    return [guarded, close, done](Reply reply) {
        if (*done)
            return;
        *done = true;
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        guarded->setProperty(kPendingBytes, 0); // this request is done with
        guarded->write(head + reply.body);
        guarded->flush(); // out now, not after whatever work follows the reply
        if (close)
            guarded->disconnectFromHost();
    };
}

QByteArray mediaType(const QHttpServerRequest &request)
{
    QByteArray type = request.value(QByteArrayLiteral("content-type"));
    const int semicolon = type.indexOf(';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return type.trimmed().toLower();
}

Result<HttpPost> decodePost(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        return makeError(QStringLiteral("lan.body"), QStringLiteral("the body is not UTF-8 text"));
    Result<Json> parsed = json::parse(text);
    if (!parsed)
        return parsed.error();
    if (!parsed->is_object())
        return makeError(QStringLiteral("lan.body"), QStringLiteral("the body is not a JSON object"));
    return HttpPost::fromJson(*parsed);
}

// Listens for the server and watches each connection's incoming bytes, so that a request far
// larger than any command is cut off while it arrives instead of being held in memory whole.
class LimitedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Connected before the HTTP server's own handler, so it sees each chunk first.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->property(kRefused).toBool()) {
                socket->readAll(); // the rest of a refused request is dropped unread
                return;
            }
            const qint64 pending = socket->property(kPendingBytes).toLongLong() + socket->bytesAvailable();
            socket->setProperty(kPendingBytes, pending);
            if (pending <= lanSettings().maxBodyBytes + kHeaderAllowance)
                return;
            socket->setProperty(kRefused, true);
            socket->readAll();
            const QByteArray why = "The request is too large";
            socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; "
                          "charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(why.size()) + "\r\nConnection: close\r\n\r\n" + why);
            socket->flush();
            // Closed once the HTTP server's own handler of this chunk has run (and found nothing).
            QMetaObject::invokeMethod(
                socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
        });
        addPendingConnection(socket);
    }
};

} // namespace

QString requestText(const QHttpServerRequest &request)
{
    const QString method = request.method() == QHttpServerRequest::Method::Get    ? QStringLiteral("GET")
                           : request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST")
                                                                                  : QStringLiteral("OTHER");
    return method + QLatin1Char(' ') + request.url().path().left(200);
}

LocalServer::LocalServer(QObject *parent) : QAbstractHttpServer(parent) {}

Result<quint16> LocalServer::start(const QHostAddress &address, quint16 port)
{
    if (m_port != 0)
        return makeError(QStringLiteral("lan.bind"), QStringLiteral("the server is already running"));
    auto *tcp = new LimitedTcpServer(this);
    if (!tcp->listen(address, port)) {
        const QString why = tcp->errorString();
        delete tcp;
        return makeError(
            QStringLiteral("lan.bind"),
            QStringLiteral("cannot listen on %1 port %2: %3").arg(address.toString()).arg(port).arg(why));
    }
    bind(tcp);
    const quint16 bound = tcp->serverPort();
    m_port = bound;
    m_address = address;
    qCInfo(lcLan).noquote() << "Server running on IP :" << address.toString() << "On Port :" << bound;
    return bound;
}

bool LocalServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Respond respond = responderFor(request, socket);
    if (!appState().loginSuccess) {
        respond(Reply::refused(503, QStringLiteral("The terminal is not signed in")));
        return true;
    }
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: {
        Result<Reply> reply = serveGet(request);
        if (!reply) {
            sendErrorToDevTeam(QStringLiteral("server->startServer"),
                               QStringLiteral("GET : ") + reply.error().toString() + QStringLiteral(" : ") +
                                   requestText(request));
            respond(Reply::refused(400, reply.error().message));
        } else {
            respond(reply.value());
        }
        return true;
    }
    case QHttpServerRequest::Method::Post:
        servePost(request, respond);
        return true;
    default:
        respond(Reply::refused(405, QStringLiteral("Only GET and POST are served")));
        return true;
    }
}

void LocalServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    responderFor(request, socket)(Reply::refused(404, QStringLiteral("Not served")));
}

void LocalServer::servePost(const QHttpServerRequest &request, const Respond &respond)
{
    if (mediaType(request) != "application/json") {
        respond(Reply::refused(415, QStringLiteral("The body must be application/json")));
        return;
    }
    const QByteArray body = request.body();
    if (body.size() > lanSettings().maxBodyBytes) {
        respond(Reply::refused(413, QStringLiteral("The body is too large")));
        return;
    }
    Result<HttpPost> post = decodePost(body);
    if (!post) {
        sendErrorToDevTeam(QStringLiteral("server->startServer"),
                           QStringLiteral("POST startServer 4 : ") + post.error().toString());
        respond(Reply::refused(400, post.error().message));
        return;
    }
    const auto &table = postCommands();
    const auto it = table.constFind(post->command);
    if (it == table.cend()) {
        respond(Reply::text(QString())); // an unknown command is ignored
        return;
    }
    const QString peer = hostText(request.remoteAddress());
    if (VoidResult allowed = checkSender(it->sender, peer, request.remoteAddress()); !allowed) {
        qCWarning(lcLan).noquote() << "refused" << post->command << "from" << peer << ":"
                                   << allowed.error().message;
        respond(Reply::refused(403, allowed.error().message));
        return;
    }
    const QString command = post->command;
    QPointer<LocalServer> self(this);
    Respond counted = [respond, self, command](Reply reply) {
        const int status = reply.status;
        respond(std::move(reply));
        // The table state follows every command that was taken.
        if (status == 200 && lanHooks().systemInfoSendToServer)
            lanHooks().systemInfoSendToServer();
        if (self)
            Q_EMIT self->commandReplied(command, status);
    };
    PostRequest postRequest{std::move(post).value(), peer, request.remoteAddress(), this};
    try {
        it->run(postRequest, counted);
    } catch (const std::exception &e) {
        failCommand(counted, QStringLiteral("POST"),
                    makeError(QStringLiteral("lan.command"), QString::fromUtf8(e.what())));
    }
}

} // namespace zelu::lan
