#pragma once

#include "devicemodels.h"

#include "common/result.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zelu::lan
{

struct PostCommand;

// A failure a command met, for the support team: where ("unit->function") and what. The server
// sends it as an error report only for a request of a paired or registered device.
struct FailureReport {
    QString place;
    QString message;
};

// One reply of the local server: plain UTF-8 text unless a command says otherwise.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    std::optional<FailureReport> report{}; // never sent to the device

    static Reply text(const QString &text)
    {
        return Reply{200, text.toUtf8(), QByteArrayLiteral("text/plain; charset=utf-8")};
    }
    static Reply refused(int status, const QString &why)
    {
        return Reply{status, why.toUtf8(), QByteArrayLiteral("text/plain; charset=utf-8")};
    }
};

// Completes one request; called exactly once, possibly later on the event loop.
using Respond = std::function<void(Reply)>;

// What a command knows of its request: the decoded message and who sent it (the socket's
// address, never an address written in the request).
struct PostRequest {
    HttpPost post;
    QString peer;
    QHostAddress peerAddress;
    QObject *context = nullptr; // lives as long as the server; asynchronous steps hang on it
};

// The terminal's HTTP server for the devices on the shop's network. Requests are served only
// while an employee is signed in. Every request is answered: commands with their reply text,
// refused requests with an error status and a short reason.
class LocalServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit LocalServer(QObject *parent = nullptr);

    // Binds to the address and port (0: any free port); the bound port, or why binding failed.
    Result<quint16> start(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_port; }
    // Connections open now (for the log and for tests).
    int openConnections() const;
    QHostAddress address() const { return m_address; }

Q_SIGNALS:
    // A POST command ran to its reply (for the log and for tests).
    void commandReplied(const QString &command, int status);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void servePost(const QHttpServerRequest &request, const Respond &respond);
    void runCommitted(const PostCommand &command, const PostRequest &request, const Respond &respond);

    quint16 m_port = 0;
    QHostAddress m_address;
    class LimitedTcpServer *m_tcp = nullptr;
};

// A short text form of a request for error reports: method and path, never the body.
QString requestText(const QHttpServerRequest &request);

} // namespace zelu::lan
