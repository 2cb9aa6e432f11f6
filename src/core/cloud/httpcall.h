#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zelu::cloud
{

// How a request ended when no usable reply arrived, as the layers above tell failures apart.
enum class FailureKind {
    None,              // a reply with a status arrived (its status may still be an error)
    ConnectionTimeout, // no connection within the connect time-out
    ReceiveTimeout,    // no reply data within the receive time-out
    Cancelled,
    BadCertificate,  // the server's certificate did not verify
    ConnectionError, // refused, unreachable, host not found, closed early
    TooLarge,        // the body passed the call's size limit
    General,         // anything else; clientMessage says what
};

QString failureKindName(FailureKind kind);

struct Timeouts {
    int connectMs = 20000;
    int receiveMs = 30000; // idle: no reply data for this long
    int totalMs = 120000;  // the whole reply, however steadily it trickles in
};

// Largest reply body a back-office call takes; a master-data page may be given more.
inline constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxMasterDataReplyBytes = 32 * 1024 * 1024;

// The time-outs every back-office request uses. Tests shorten them.
Timeouts &requestTimeouts();

// What came back from one request.
struct HttpReply {
    FailureKind failure = FailureKind::None;
    int status = 0; // 0 when no reply arrived
    QByteArray body;
    QString clientMessage; // the network layer's own words for a failure
    // The whole request went out on a connection: the server may have acted on it even when no
    // reply came. False when the call failed before (refused, host not found, no connection).
    bool requestSent = false;
    // The body passed the size limit and holds its first bytes only (a call that keeps the
    // start of a long reply); the status is the reply's own.
    bool cut = false;

    bool arrived() const { return failure == FailureKind::None && status > 0; }
    bool isSuccessStatus() const { return arrived() && status >= 200 && status <= 299; }
};

// The process-wide network access of the UI thread. Certificates are verified the ordinary way;
// nothing in the terminal ever ignores an SSL error.
QNetworkAccessManager *networkAccess();

// One outgoing request: owns its reply, watches the connect, receive and whole-reply time-outs
// and the body's size limit (a negative limit: none), and emits finished() exactly once, after
// which it deletes itself.
class HttpCall : public QObject
{
    Q_OBJECT
public:
    // PostOnce: a POST whose body the network layer hands over once. A connection that closes
    // after the request went out ends the call (ConnectionError or General) instead of being
    // answered by a silent second post, which a back office may store twice.
    enum class Verb { Get, Post, PostOnce };
    // What a body past the size limit comes to: a failure (TooLarge), or its first maxBodyBytes
    // bytes with HttpReply::cut set, for a reply of rows whose start can be read on its own.
    enum class Overflow { Fail, KeepStart };

    HttpCall(Verb verb, const QNetworkRequest &request, const QByteArray &body = {},
             const Timeouts &timeouts = requestTimeouts(), qint64 maxBodyBytes = kMaxReplyBytes,
             Overflow overflow = Overflow::Fail);
    ~HttpCall() override;

    void start();
    void cancel();

    // Starts a request and hands its reply to `done` on `context`; nothing is called when
    // `context` is gone by then.
    static void send(Verb verb, const QNetworkRequest &request, const QByteArray &body, QObject *context,
                     std::function<void(const HttpReply &)> done,
                     const Timeouts &timeouts = requestTimeouts(), qint64 maxBodyBytes = kMaxReplyBytes,
                     Overflow overflow = Overflow::Fail);

Q_SIGNALS:
    void finished(const zelu::cloud::HttpReply &reply);

private:
    void onFinished();
    void stopWith(FailureKind kind);
    void finish(const HttpReply &reply);

    Verb m_verb;
    QNetworkRequest m_request;
    QByteArray m_body;
    Timeouts m_timeouts;
    qint64 m_maxBodyBytes;
    Overflow m_overflow;
    QByteArray m_start; // what a call that keeps the start has read so far
    int m_cutStatus = 0; // the status of a reply that was cut
    QPointer<QNetworkReply> m_reply;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QTimer m_totalTimer;
    FailureKind m_stoppedBy = FailureKind::None;
    bool m_requestSent = false;
    bool m_done = false;
};

} // namespace zelu::cloud
