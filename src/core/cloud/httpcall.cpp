#include "httpcall.h"

#include "common/log.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

namespace zelu::cloud
{

QString failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None:
        return QStringLiteral("none");
    case FailureKind::ConnectionTimeout:
        return QStringLiteral("connection time-out");
    case FailureKind::ReceiveTimeout:
        return QStringLiteral("receive time-out");
    case FailureKind::Cancelled:
        return QStringLiteral("cancelled");
    case FailureKind::BadCertificate:
        return QStringLiteral("bad certificate");
    case FailureKind::ConnectionError:
        return QStringLiteral("connection error");
    case FailureKind::TooLarge:
        return QStringLiteral("reply too large");
    case FailureKind::General:
        break;
    }
    return QStringLiteral("general failure");
}

Timeouts &requestTimeouts()
{
    static Timeouts timeouts;
    return timeouts;
}

QNetworkAccessManager *networkAccess()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        // Owned by the application object, so it goes before the event loop's resources do.
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return manager;
}

namespace
{

FailureKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return FailureKind::BadCertificate;
    case QNetworkReply::OperationCanceledError:
        return FailureKind::Cancelled;
    case QNetworkReply::TimeoutError:
        return FailureKind::ReceiveTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return FailureKind::ConnectionError;
    default:
        return FailureKind::General;
    }
}

// A request body that can be read from its start as often as the network layer likes until it
// has given out its first byte, and never again after that: the network layer's own resend of a
// request whose connection closed fails (ContentReSendError) instead of posting it twice.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return !m_handedOut && QIODevice::reset(); }
    bool seek(qint64 pos) override { return (!m_handedOut || pos == this->pos()) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - pos());
        if (n <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + pos(), std::size_t(n));
        m_handedOut = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_handedOut = false;
};

} // namespace

HttpCall::HttpCall(Verb verb, const QNetworkRequest &request, const QByteArray &body,
                   const Timeouts &timeouts, qint64 maxBodyBytes, Overflow overflow)
    : m_verb(verb), m_request(request), m_body(body), m_timeouts(timeouts), m_maxBodyBytes(maxBodyBytes),
      m_overflow(overflow)
{
    m_connectTimer.setSingleShot(true);
    m_receiveTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_totalTimer, &QTimer::timeout, this, [this] { stopWith(FailureKind::ReceiveTimeout); });
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { stopWith(FailureKind::ConnectionTimeout); });
    connect(&m_receiveTimer, &QTimer::timeout, this, [this] { stopWith(FailureKind::ReceiveTimeout); });
}

HttpCall::~HttpCall()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpCall::start()
{
    Q_ASSERT(!m_reply && !m_done);
    QNetworkAccessManager *manager = networkAccess();
    if (m_verb == Verb::Get)
        m_reply = manager->get(m_request);
    else if (m_verb == Verb::PostOnce)
        m_reply = manager->post(m_request, new OneShotBody(m_body, this));
    else
        m_reply = manager->post(m_request, m_body);
    // Past the limit the reply is dropped; the read buffer keeps what arrives meanwhile small.
    if (m_maxBodyBytes >= 0)
        m_reply->setReadBufferSize(std::max<qint64>(m_maxBodyBytes + 1, 64 * 1024));
    m_totalTimer.start(m_timeouts.totalMs);

    // Until the request is on the wire the connect time-out runs; from then on every sign of
    // life of the reply restarts the receive time-out.
    m_connectTimer.start(m_timeouts.connectMs);
    const auto alive = [this] {
        m_connectTimer.stop();
        m_receiveTimer.start(m_timeouts.receiveMs);
    };
    // Whether the server may have acted on the request: it went out whole, or an answer began.
    // (The network layer also reports progress when a connection is refused.)
    const auto sent = [this, alive] {
        m_requestSent = true;
        alive();
    };
    connect(m_reply, &QNetworkReply::requestSent, this, sent);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, sent);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this, alive](qint64 received, qint64 total) {
        alive();
        if (m_overflow == Overflow::Fail && m_maxBodyBytes >= 0 &&
            (received > m_maxBodyBytes || total > m_maxBodyBytes))
            stopWith(FailureKind::TooLarge);
    });
    // A call that keeps the start reads as the reply arrives and stops once it has the limit and
    // one byte more, so it knows the reply was longer.
    if (m_overflow == Overflow::KeepStart && m_maxBodyBytes >= 0)
        connect(m_reply, &QNetworkReply::readyRead, this, [this] {
            m_start += m_reply->read(m_maxBodyBytes + 1 - m_start.size());
            if (m_start.size() <= m_maxBodyBytes)
                return;
            m_start.truncate(m_maxBodyBytes);
            m_cutStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            stopWith(FailureKind::TooLarge);
        });
    connect(m_reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            qCWarning(lcCloud).noquote() << "certificate not accepted:" << e.errorString();
    });
    connect(m_reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
}

void HttpCall::cancel()
{
    stopWith(FailureKind::Cancelled);
}

void HttpCall::stopWith(FailureKind kind)
{
    if (m_done || m_stoppedBy != FailureKind::None)
        return;
    m_stoppedBy = kind;
    m_connectTimer.stop();
    m_receiveTimer.stop();
    m_totalTimer.stop();
    if (m_reply)
        m_reply->abort(); // finished() follows, and onFinished reports m_stoppedBy
    else
        finish(HttpReply{kind, 0, {}, failureKindName(kind)});
}

void HttpCall::onFinished()
{
    m_connectTimer.stop();
    m_receiveTimer.stop();
    m_totalTimer.stop();
    HttpReply out;
    QNetworkReply *reply = m_reply;
    if (m_stoppedBy == FailureKind::TooLarge && m_cutStatus > 0) {
        out.status = m_cutStatus;
        out.body = m_start;
        out.cut = true;
    } else if (m_stoppedBy != FailureKind::None) {
        out.failure = m_stoppedBy;
        out.clientMessage = failureKindName(m_stoppedBy);
    } else {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Errors below 100 are the network's own (the connection broke, even after a status
        // line): the body is incomplete, so there is no reply to speak of.
        const bool broken = reply->error() != QNetworkReply::NoError && reply->error() < 100;
        if (!broken && status.isValid() && status.toInt() > 0) {
            out.status = status.toInt();
            out.body = m_start + reply->readAll();
            if (m_maxBodyBytes >= 0 && out.body.size() > m_maxBodyBytes) {
                if (m_overflow == Overflow::KeepStart) {
                    out.body.truncate(m_maxBodyBytes);
                    out.cut = true;
                } else {
                    out = HttpReply{FailureKind::TooLarge, 0, {}, failureKindName(FailureKind::TooLarge)};
                }
            }
        } else {
            out.failure = kindOf(reply->error());
            out.clientMessage = reply->errorString();
        }
    }
    out.requestSent = m_requestSent;
    m_reply = nullptr;
    reply->deleteLater();
    finish(out);
}

void HttpCall::finish(const HttpReply &reply)
{
    if (m_done)
        return;
    m_done = true;
    Q_EMIT finished(reply);
    deleteLater();
}

void HttpCall::send(Verb verb, const QNetworkRequest &request, const QByteArray &body, QObject *context,
                    std::function<void(const HttpReply &)> done, const Timeouts &timeouts,
                    qint64 maxBodyBytes, Overflow overflow)
{
    auto *call = new HttpCall(verb, request, body, timeouts, maxBodyBytes, overflow);
    // A call deletes itself when it finishes; one still running when the program quits goes
    // with the application object.
    call->setParent(QCoreApplication::instance());
    QObject::connect(call, &HttpCall::finished, context,
                     [done = std::move(done)](const HttpReply &reply) { done(reply); });
    call->start();
}

} // namespace zelu::cloud
