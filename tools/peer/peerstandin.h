#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace zelu::standin
{

// One answer of the terminal's local server.
struct PeerReply {
    int status = 0; // 0: no answer (connection refused or broken)
    QByteArray body;
    QByteArray contentType;

    QString text() const { return QString::fromUtf8(body); }
};

// One push the peer received: the "command" and "data" of its message.
struct ReceivedPush {
    QString command;
    QString data;
    QByteArray raw;
};

// A device of the shop's network on loopback. It sends from its own loopback address (any of
// 127.0.0.0/8), so several peers in one process are told apart by the terminal as separate
// devices, and it listens for pushes on that address.
class PeerStandIn : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit PeerStandIn(const QHostAddress &ownAddress = QHostAddress::LocalHost, QObject *parent = nullptr);

    void setTerminal(const QHostAddress &address, quint16 port);
    QHostAddress ownAddress() const { return m_own; }

    // Listens for pushes on the own address and that port (0: any free one).
    Result<quint16> listenForPushes(quint16 port = 0);

    // Requests to the terminal; `done` gets the answer. A raw request is sent as given.
    void post(const QString &command, const QString &data, std::function<void(PeerReply)> done);
    void postRaw(const QByteArray &contentType, const QByteArray &body, std::function<void(PeerReply)> done);
    void get(const QString &code, const QString &argument, std::function<void(PeerReply)> done);
    void getPath(const QByteArray &pathAndQuery, std::function<void(PeerReply)> done);

    // The same, waiting on a local event loop (for tests and the command line).
    PeerReply postAndWait(const QString &command, const QString &data, int timeoutMs = 10000);
    PeerReply postRawAndWait(const QByteArray &contentType, const QByteArray &body, int timeoutMs = 10000);
    PeerReply getAndWait(const QString &code, const QString &argument, int timeoutMs = 10000);
    PeerReply getPathAndWait(const QByteArray &pathAndQuery, int timeoutMs = 10000);

    // What a customer display answers to "info": whether it wants order pushes. Empty: the
    // peer answers an empty body.
    void setInfoConnected(std::optional<bool> connected) { m_infoConnected = connected; }

    const QList<ReceivedPush> &pushes() const { return m_pushes; }
    QList<ReceivedPush> pushesOf(const QString &command) const;
    void clearPushes() { m_pushes.clear(); }

    // The GET argument: Base64 of the JSON {"code", "json"}.
    static QByteArray commandQuery(const QString &code, const QString &argument);

Q_SIGNALS:
    void pushReceived(const QString &command);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void send(const QByteArray &request, std::function<void(PeerReply)> done);
    PeerReply wait(const std::function<void(std::function<void(PeerReply)>)> &start, int timeoutMs);

    QHostAddress m_own;
    QHostAddress m_terminal = QHostAddress::LocalHost;
    quint16 m_terminalPort = 0;
    std::optional<bool> m_infoConnected = true;
    QList<ReceivedPush> m_pushes;
};

} // namespace zelu::standin
