#include "localserver.h"

#include "billingguard.h"
#include "getcommands.h"
#include "lanhooks.h"
#include "lanpolicy.h"
#include "postcommands.h"

#include "common/appstate.h"
#include "common/errorreport.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcLan, "zelu.lan")

namespace zelu::lan
{

namespace
{

constexpr qint64 kHeaderAllowance = 64 * 1024;
constexpr const char *kWatch = "zeluConnectionWatch";

QByteArray plainResponse(int status, const QByteArray &phrase, const QByteArray &why)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(why.size()) + "\r\nConnection: close\r\n\r\n" + why;
}

} // namespace

namespace
{

// The largest body a request from this address may carry: a paired or registered device may send
// large ones (a slip picture), any other address only a few KB.
qint64 bodyLimitFor(const QHostAddress &peer)
{
    return isKnownDevice(hostText(peer)) ? lanSettings().maxBodyBytes : lanSettings().maxStrangerBodyBytes;
}

// The Content-Length of a request header; -1 when it has none that reads.
qint64 contentLength(const QByteArray &header)
{
    for (const QByteArray &line : header.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && n >= 0 ? n : -1;
        }
    }
    return -1;
}

} // namespace

// Watches one connection for the server, so that no client can tie it up: a request must arrive
// whole within its deadlines and within the size limit of its sender, and a kept-alive connection
// that carries no request is closed after a while. The sender is checked as soon as the header is
// in: a body larger than its sender may send is refused then, unread. Lives as a child of its
// socket.
class ConnectionWatch : public QObject
{
public:
    explicit ConnectionWatch(QTcpSocket *socket) : QObject(socket), m_socket(socket)
    {
        socket->setProperty(kWatch, QVariant::fromValue(static_cast<QObject *>(this)));
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { expire(); });
        // Connected before the HTTP server's own handler, so it sees each chunk first.
        connect(socket, &QTcpSocket::readyRead, this, [this] { arrived(); });
        waitIdle();
    }

    static ConnectionWatch *of(QTcpSocket *socket)
    {
        return static_cast<ConnectionWatch *>(socket->property(kWatch).value<QObject *>());
    }

    // The request is in and handed to its handler: no deadline runs while it is served.
    void requestTaken()
    {
        m_phase = Phase::serving;
        m_timer.stop();
    }
    // Open with no request under way (a kept-alive connection between requests).
    bool idle() const { return m_phase == Phase::idle; }
    // A request has begun to arrive and is not whole yet.
    bool receiving() const { return m_phase == Phase::receiving && !m_refused; }
    // A connection on trial: its first request must begin sooner than a kept-alive one's next.
    void firstRequestWithin(int ms)
    {
        if (m_phase == Phase::idle)
            m_timer.start(ms);
    }
    // Its reply went out: the connection waits for the next request.
    void replied()
    {
        m_pending = 0;
        m_headerDone = false;
        m_head.clear();
        waitIdle();
    }

private:
    enum class Phase { idle, receiving, serving };

    void waitIdle()
    {
        m_phase = Phase::idle;
        m_timer.start(lanSettings().idleTimeoutMs);
    }

    void arrived()
    {
        if (m_refused) {
            m_socket->readAll(); // the rest of a refused request is dropped unread
            return;
        }
        const qint64 available = m_socket->bytesAvailable();
        if (m_phase == Phase::idle && available > 0) {
            m_phase = Phase::receiving;
            m_started.start();
            m_timer.start(lanSettings().headerDeadlineMs);
        }
        if (m_phase == Phase::receiving && !m_headerDone) {
            const QByteArray chunk = m_socket->peek(std::min<qint64>(available, headerLimit()));
            const qsizetype before = m_head.size();
            m_head += chunk.left(headerLimit() - before);
            const qsizetype end = m_head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
            if (end >= 0) {
                m_headerDone = true;
                m_headerBytes = m_pending + (end + 4 - before);
                m_bodyLimit = bodyLimitFor(m_socket->peerAddress());
                m_timer.start(std::max<qint64>(0, lanSettings().requestDeadlineMs - m_started.elapsed()));
                if (contentLength(m_head.left(end)) > m_bodyLimit) {
                    m_pending += available;
                    return refuseTooLarge();
                }
            }
        }
        m_pending += available;
        if (!m_headerDone && m_pending > headerLimit())
            refuse(431, "Request Header Fields Too Large", "The request header is too large");
        else if (m_headerDone && m_pending - m_headerBytes > m_bodyLimit)
            refuseTooLarge();
    }

    // The header with its request line, which carries a GET command's argument.
    static qint64 headerLimit() { return kHeaderAllowance + lanSettings().maxGetArgumentBytes; }

    void refuseTooLarge()
    {
        qCDebug(lcLan).noquote() << "refused a request body too large for" << hostText(m_socket->peerAddress());
        refuse(413, "Payload Too Large", "The request is too large");
    }

    void expire()
    {
        if (m_phase == Phase::idle)
            m_socket->disconnectFromHost();
        else if (m_phase == Phase::receiving)
            refuse(408, "Request Timeout", "The request did not arrive in time");
    }

    void refuse(int status, const QByteArray &phrase, const QByteArray &why)
    {
        m_refused = true;
        m_timer.stop();
        m_socket->readAll();
        m_socket->write(plainResponse(status, phrase, why));
        m_socket->flush();
        // Closed once the HTTP server's own handler of this chunk has run (and found nothing).
        QPointer<QTcpSocket> socket(m_socket);
        QMetaObject::invokeMethod(
            m_socket,
            [socket] {
                if (socket)
                    socket->disconnectFromHost();
            },
            Qt::QueuedConnection);
    }

    QTcpSocket *m_socket;
    QTimer m_timer;
    QElapsedTimer m_started;
    Phase m_phase = Phase::idle;
    qint64 m_pending = 0;     // bytes of this request so far
    qint64 m_headerBytes = 0; // of them, the header's
    qint64 m_bodyLimit = 0;   // what its sender may send
    bool m_headerDone = false;
    bool m_refused = false;
    QByteArray m_head; // the header as it arrives, up to the allowance
};

namespace
{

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
        if (ConnectionWatch *watch = ConnectionWatch::of(guarded))
            watch->replied();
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

// A failure met while serving a request. Reported to the support team only when the request came
// from a paired or registered device: a stranger's malformed requests are its own doing, and
// reporting them would let anyone on the network post reports with the shop's token. Those are
// logged, the first and then one line per thousand, with their count.
void noteFailure(const FailureReport &failure, const QString &peer, bool fromKnownDevice)
{
    if (fromKnownDevice) {
        qCWarning(lcLan).noquote() << failure.place << "from" << peer << ":" << failure.message;
        sendErrorToDevTeam(failure.place, failure.message);
        return;
    }
    static std::int64_t strangers = 0;
    if (strangers++ % 1000 == 0)
        qCInfo(lcLan).noquote() << strangers << "failed requests of never-paired senders, not reported; the last:"
                                << failure.place << "from" << peer << ":" << failure.message;
}

// Whether a request is a registration while the pairing page is open: one that may carry the
// page's code, so it is never turned away for want of a connection.
bool comesToPair(const QHttpServerRequest &request)
{
    if (request.method() != QHttpServerRequest::Method::Post || !staffPairingOpen() ||
        mediaType(request) != "application/json" ||
        request.body().size() > lanSettings().maxStrangerBodyBytes)
        return false;
    const Result<HttpPost> post = decodePost(request.body());
    return post && (post->command == QLatin1String("register_staff_device") ||
                    post->command == QLatin1String("register_remote_device") ||
                    post->command == QLatin1String("register_customer_display_device"));
}

} // namespace

// Listens for the server: caps the open connections in total and per address, and puts a
// watch on each one it takes. Paired and registered devices are always let in: a share of the
// connections is kept for them, and when even that is full the oldest idle connection of an
// address that is no device is closed to make room. Other addresses together hold at most their
// share; past it (or past its address's cap) a connection is taken on trial, in a small pool of
// places with one per address, until its first request shows whether it comes to pair (see
// LanSettings::connectionsForRegistration). So strangers holding every connection they can never
// keep a device that comes with the pairing page's code out.
class LimitedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    int openConnections() const { return m_open; }

    // Whether the connection waits on trial for its first request.
    bool onTrial(const QTcpSocket *socket) const
    {
        const Open *open = find(socket);
        return open && open->role == Role::trial;
    }

    // The connection's first request came to pair: it keeps its place among the strangers'. When
    // that puts them, or its address, over the cap, a stranger's connection is closed to make room:
    // an idle one, or else one whose request is still arriving (one of the same address first, for
    // the address's cap), so that registrations cannot grow the strangers' share.
    void admit(const QTcpSocket *socket)
    {
        Open *open = find(socket);
        if (!open || open->role != Role::trial)
            return;
        open->role = Role::stranger;
        const QString host = open->host;
        if (m_perAddress.value(host) > lanSettings().maxConnectionsPerAddress)
            makeRoom(host);
        if (count(Role::stranger) > strangersShare())
            makeRoom(QString());
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const LanSettings &limits = lanSettings();
        const QString host = hostText(socket->peerAddress());
        const bool addressFull = m_perAddress.value(host) >= limits.maxConnectionsPerAddress;
        Role role = isKnownDevice(host) ? Role::device : Role::stranger;
        bool room = false;
        if (role == Role::device) {
            room = !addressFull && (m_open < limits.maxConnections || closeIdleStranger(QString()));
        } else {
            room = !addressFull && m_open < limits.maxConnections && count(Role::stranger) < strangersShare();
            if (!room) {
                role = Role::trial;
                room = makeTrialPlace(host);
            }
        }
        if (!room) {
            qCWarning(lcLan).noquote() << "too many connections; refused one from" << host;
            socket->write(plainResponse(503, "Service Unavailable", "Too many connections"));
            socket->flush();
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++m_open;
        ++m_perAddress[host];
        QElapsedTimer opened;
        opened.start();
        m_sockets.push_back({socket, host, role, opened});
        connect(socket, &QObject::destroyed, this, [this, socket, host] {
            --m_open;
            if (--m_perAddress[host] <= 0)
                m_perAddress.remove(host);
            std::erase_if(m_sockets, [socket](const Open &o) { return o.socket == socket; });
        });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        auto *watch = new ConnectionWatch(socket);
        if (role == Role::trial)
            watch->firstRequestWithin(limits.headerDeadlineMs);
        addPendingConnection(socket);
    }

private:
    // device: from a paired or registered device; stranger: within the strangers' share; trial: on
    // trial for its first request; closing: closed to make room, its place free once it is gone.
    enum class Role { device, stranger, trial, closing };
    struct Open {
        QTcpSocket *socket;
        QString host;
        Role role;
        QElapsedTimer opened;
    };

    static int strangersShare()
    {
        const LanSettings &limits = lanSettings();
        return limits.maxConnections - limits.connectionsKeptForDevices - limits.connectionsForRegistration;
    }

    Open *find(const QTcpSocket *socket)
    {
        const auto it = std::find_if(m_sockets.begin(), m_sockets.end(),
                                     [socket](const Open &o) { return o.socket == socket; });
        return it == m_sockets.end() ? nullptr : &*it;
    }
    const Open *find(const QTcpSocket *socket) const
    {
        return const_cast<LimitedTcpServer *>(this)->find(socket);
    }

    int count(Role role) const
    {
        return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(),
                                 [role](const Open &o) { return o.role == role; }));
    }

    void close(Open &open, const char *why)
    {
        qCInfo(lcLan).noquote() << "closed a connection of" << open.host << why;
        open.role = Role::closing;
        open.socket->disconnectFromHost();
    }

    // A trial place for `host`: its own earlier one is closed (an address waits with one request at
    // a time), and when the places are all taken, the one that has waited longest, once it has had
    // its grace. False when there are no trial places, or all are taken and in their grace.
    bool makeTrialPlace(const QString &host)
    {
        for (Open &o : m_sockets)
            if (o.role == Role::trial && o.host == host)
                close(o, "for its newer connection on trial");
        if (lanSettings().connectionsForRegistration <= 0)
            return false;
        if (count(Role::trial) >= lanSettings().connectionsForRegistration) {
            const auto oldest = std::find_if(m_sockets.begin(), m_sockets.end(),
                                             [](const Open &o) { return o.role == Role::trial; });
            if (oldest->opened.elapsed() < lanSettings().trialGraceMs)
                return false;
            close(*oldest, "on trial the longest, for a newer one");
        }
        return true;
    }

    // Closes the longest-open idle connection of an address that is no device (of `host` alone when
    // given); false when there is none.
    bool closeIdleStranger(const QString &host)
    {
        return closeStranger(
            host, [](const ConnectionWatch &watch) { return watch.idle(); }, "that was idle, to make room");
    }

    void makeRoom(const QString &host)
    {
        if (!closeIdleStranger(host))
            closeStranger(
                host, [](const ConnectionWatch &watch) { return watch.receiving(); },
                "whose request was still arriving, to make room");
    }

    template <class Pick> bool closeStranger(const QString &host, Pick pick, const char *why)
    {
        for (Open &o : m_sockets) {
            if (o.role != Role::stranger || (!host.isEmpty() && o.host != host) || isKnownDevice(o.host))
                continue;
            const ConnectionWatch *watch = ConnectionWatch::of(o.socket);
            if (!watch || !pick(*watch))
                continue;
            close(o, why);
            return true;
        }
        return false;
    }

    int m_open = 0;
    QHash<QString, int> m_perAddress;
    std::vector<Open> m_sockets; // in the order they were opened
};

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
    m_tcp = tcp;
    const quint16 bound = tcp->serverPort();
    m_port = bound;
    m_address = address;
    qCInfo(lcLan).noquote() << "Server running on IP :" << address.toString() << "On Port :" << bound;
    return bound;
}

int LocalServer::openConnections() const
{
    return m_tcp ? m_tcp->openConnections() : 0;
}

bool LocalServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (ConnectionWatch *watch = ConnectionWatch::of(socket))
        watch->requestTaken();
    const Respond respond = responderFor(request, socket);
    if (m_tcp && m_tcp->onTrial(socket)) {
        if (!comesToPair(request)) {
            respond(Reply::refused(503, QStringLiteral("Too many connections")));
            socket->disconnectFromHost();
            return true;
        }
        qCInfo(lcLan).noquote() << "a connection on trial from" << hostText(request.remoteAddress())
                                << "comes to pair and keeps its place";
        m_tcp->admit(socket);
    }
    if (!appState().loginSuccess) {
        respond(Reply::refused(503, QStringLiteral("The terminal is not signed in")));
        return true;
    }
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: {
        // Discovery is open to the shop's network, and so is the kitchen display's list of lines;
        // every other command is read only by known devices.
        const QString peer = hostText(request.remoteAddress());
        const bool discovery = request.url().path() == QLatin1String("/scan");
        const bool known = isKnownDevice(peer);
        const Reply notPaired =
            Reply::refused(403, QStringLiteral("This device is not paired with the terminal"));
        if (!discovery && !known && !isLocalNetworkAddress(request.remoteAddress())) {
            qCWarning(lcLan).noquote() << "refused GET from" << peer;
            respond(notPaired);
            return true;
        }
        const GetReader reader =
            discovery || known ? (isPairedStaffDevice(peer) ? GetReader::staffDevice : GetReader::device)
                               : GetReader::kitchenDisplay;
        Result<Reply> reply = serveGet(request, reader);
        if (reader == GetReader::kitchenDisplay && (!reply || reply->status == 403)) {
            // A stranger's request: refused, and not reported as the terminal's fault.
            qCWarning(lcLan).noquote() << "refused GET from" << peer;
            respond(notPaired);
            return true;
        }
        if (reader == GetReader::kitchenDisplay) {
            // A kitchen display asks every few seconds: the log names each address once.
            static QSet<QString> kitchens;
            if (!kitchens.contains(peer)) {
                if (kitchens.size() >= 1024)
                    kitchens.clear();
                kitchens.insert(peer);
                qCInfo(lcLan).noquote() << "kitchen display at" << peer << "reads its lines";
            }
        }
        if (!reply) {
            noteFailure({QStringLiteral("server->startServer"),
                         QStringLiteral("GET : ") + reply.error().toString() + QStringLiteral(" : ") +
                             requestText(request)},
                        peer, known);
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
    if (body.size() > bodyLimitFor(request.remoteAddress())) {
        respond(Reply::refused(413, QStringLiteral("The body is too large")));
        return;
    }
    const QString peer = hostText(request.remoteAddress());
    Result<HttpPost> post = decodePost(body);
    if (!post) {
        noteFailure({QStringLiteral("server->startServer"),
                     QStringLiteral("POST startServer 4 : ") + post.error().toString()},
                    peer, isKnownDevice(peer));
        respond(Reply::refused(400, post.error().message));
        return;
    }
    const auto &table = postCommands();
    const auto it = table.constFind(post->command);
    if (it == table.cend()) {
        respond(Reply::text(QString())); // an unknown command is ignored
        return;
    }
    if (VoidResult allowed = checkSender(it->sender, peer, request.remoteAddress()); !allowed) {
        qCWarning(lcLan).noquote() << "refused" << post->command << "from" << peer << ":"
                                   << allowed.error().message;
        respond(Reply::refused(403, allowed.error().message));
        return;
    }
    if (it->sender == Sender::kitchenDisplay)
        qCInfo(lcLan).noquote() << "kitchen display" << post->command << "from" << peer;
    const QString command = post->command;
    QPointer<LocalServer> self(this);
    // Whether the sender was a device when it asked; a registration that fails is judged as its
    // sender was before it.
    const bool fromKnownDevice = isKnownDevice(peer);
    Respond counted = [respond, self, command, peer, fromKnownDevice](Reply reply) {
        const int status = reply.status;
        if (reply.report)
            noteFailure(*reply.report, peer, fromKnownDevice);
        respond(std::move(reply));
        // The table state follows every command that was taken.
        if (status == 200 && lanHooks().systemInfoSendToServer)
            lanHooks().systemInfoSendToServer();
        if (self)
            Q_EMIT self->commandReplied(command, status);
    };
    PostRequest postRequest{std::move(post).value(), peer, request.remoteAddress(), this};
    // Nothing changes an order while its bill is being made: judged here, once, for every command.
    if (std::optional<Reply> refused = refusedWhileBilled(command, postRequest))
        return counted(std::move(*refused));
    runCommitted(*it, postRequest, counted);
}

void LocalServer::runCommitted(const PostCommand &command, const PostRequest &request, const Respond &respond)
{
    store::Store *db = objectBoxStore();
    if (!db || !lanSettings().commitPerRequest) {
        try {
            command.run(request, respond);
        } catch (const std::exception &e) {
            failCommand(respond, QStringLiteral("POST"),
                        makeError(QStringLiteral("lan.command"), QString::fromUtf8(e.what())));
        }
        return;
    }
    // What the command writes before its first wait goes to the store as one transaction, so a
    // request costs one durable commit however many rows it touches. A reply given inside it is
    // held until the commit: a device is never told of a change the store could still lose.
    struct Held {
        bool inTransaction = true;
        std::optional<Reply> reply;
    };
    auto held = std::make_shared<Held>();
    const Respond holding = [held, respond](Reply reply) {
        if (!held->inTransaction)
            return respond(std::move(reply));
        if (!held->reply)
            held->reply = std::move(reply);
    };
    // A command that failed on the way leaves nothing half done.
    const auto failed = [&held] { return held->reply && held->reply->status >= 500; };
    const VoidResult committed = db->runInWriteTransaction([&]() -> VoidResult {
        // Run again from the start when the map was full: the refusal of that run is not the answer.
        held->reply.reset();
        command.run(request, holding);
        if (failed())
            return makeError(QStringLiteral("lan.command"), QStringLiteral("the command failed"));
        return {};
    });
    held->inTransaction = false;
    if (!committed && !failed())
        failCommand(respond, QStringLiteral("POST"), committed.error());
    else if (held->reply)
        respond(std::move(*held->reply));
}

} // namespace zelu::lan
