/*
 * Turns a background failure into one bounded text line stamped with the current shop id and
 * branch code, and posts it as a form field to a messaging endpoint with a bearer token read from
 * the app's settings. sendErrorToDevTeam builds the line and hands it through lineNotify to the
 * single ErrorReporter, whose post checks token and endpoint, asks takeTurn for room in the
 * current window and under the in-flight bound, and reports each outcome through delivered or
 * dropped. The window counters, in-flight count and window-end timer are shared by every post.
 * hasNetwork stands apart: a host-name look-up raced against a timer.
 */
#include "errorreport.h"

#include "appstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcErrorReport, "zelu.errorreport")

namespace zelu
{

namespace
{

// With no storage, or no value stored under the key, gives `fallback`; a stored empty text is
// returned as it is.
QString setting(const QString &key, const QString &fallback)
{
    const auto &store = appState().appStorage;
    if (!store)
        return fallback;
    return store->text(key).value_or(fallback);
}

// Cuts a text to at most `limit` UTF-16 units without splitting a surrogate pair.
QString bounded(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    // Example: limit 4 with a surrogate pair at units 3 and 4 cuts to 3 units, so the result can
    // be one unit shorter than the limit.
    qsizetype cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// The token travels in a header, so the endpoint must be encrypted; plain HTTP is accepted
// only on this machine, where stand-in services run.
bool isAcceptableEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString errorReportLine(const QString &place, const QString &message)
{
    using namespace errorreport;
    const AppState &s = appState();
    // The parts are written shop, branch, message, place, while the arguments come place first.
    return QStringLiteral("ZELUPOS : ") + bounded(s.shopId, maxIdLength) + QStringLiteral(" : ") +
           bounded(s.branchCode, maxIdLength) + QStringLiteral(" : ") + bounded(message, maxMessageLength) +
           QStringLiteral(" : ") + bounded(place, maxPlaceLength);
}

void sendErrorToDevTeam(const QString &place, const QString &message)
{
    lineNotify(errorReportLine(place, message));
}

void lineNotify(const QString &message)
{
    ErrorReporter::instance().post(message);
}

ErrorReporter &ErrorReporter::instance()
{
    // The reporter is parented to the application object; if that parent destroys it, the QPointer
    // turns null and the next call builds a new reporter with fresh counters.
    static QPointer<ErrorReporter> reporter;
    if (!reporter)
        reporter = new ErrorReporter(QCoreApplication::instance());
    return *reporter;
}

ErrorReporter::ErrorReporter(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // Single-shot: armed by the first drop of a window, it fires once at that window's end so the
    // drop count is logged even if no later post rolls the window.
    m_windowEnd.setSingleShot(true);
    connect(&m_windowEnd, &QTimer::timeout, this, [this] { closeWindow(); });
    m_windowStart = nowMs();
}

std::int64_t ErrorReporter::nowMs() const
{
    // A clock supplied in the limits wins; otherwise one static timer, started on the first call
    // and shared by every reporter, gives the milliseconds.
    if (m_limits.clockMs)
        return m_limits.clockMs();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

void ErrorReporter::setLimits(errorreport::Limits limits)
{
    // Closing first logs the old window's drops against the old bounds before they are replaced.
    closeWindow();
    m_limits = std::move(limits);
    // Read again after the move because the new limits may bring a clock with a different origin.
    m_windowStart = nowMs();
}

void ErrorReporter::closeWindow()
{
    m_windowEnd.stop();
    if (m_droppedInWindow > 0)
        qCWarning(lcErrorReport).noquote()
            << m_droppedInWindow << "error reports dropped past the bounds (" << m_limits.perWindow << "per"
            << m_limits.windowMs / 1000 << "s," << m_limits.inFlight << "at once)";
    m_droppedInWindow = 0;
    m_sentInWindow = 0;
    m_windowStart = nowMs();
}

bool ErrorReporter::takeTurn()
{

    // Windows roll lazily, on the next request: with windowMs 600000 and a start at 0, a call at
    // 600000 or later logs the old drops and starts a new window.
    if (nowMs() - m_windowStart >= m_limits.windowMs)
        closeWindow();
    // Only the window count is taken here; post raises the in-flight count itself after this
    // returns true.
    if (m_inFlight < m_limits.inFlight && m_sentInWindow < m_limits.perWindow) {
        ++m_sentInWindow;
        return true;
    }
    // Only the first drop of a window logs and arms the timer: a window started at 0 with a first
    // drop at 450000 arms it for 150000 ms. The clamp keeps the value within QTimer's int range
    // and never negative.
    if (m_droppedInWindow++ == 0) {
        qCWarning(lcErrorReport) << "error reports past the bounds are dropped and counted";
        const std::int64_t left = m_limits.windowMs - (nowMs() - m_windowStart);
        m_windowEnd.start(int(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max())));
    }
    ++m_droppedTotal;
    return false;
}

void ErrorReporter::post(const QString &line)
{
    // The token is read on every post, so changing the setting takes effect on the next report.
    const QString token = setting(errorreport::tokenKey, QString());
    if (token.isEmpty()) {
        // Reporting is off on this terminal; the caller has logged the failure itself.
        QTimer::singleShot(0, this, [this] { Q_EMIT dropped(QStringLiteral("error reports are off")); });
        return;
    }
    const QUrl url(setting(errorreport::endpointKey, errorreport::defaultEndpoint));
    if (!isAcceptableEndpoint(url)) {
        qCWarning(lcErrorReport) << "error report not sent: the endpoint is not an https address";
        QTimer::singleShot(0, this, [this] { Q_EMIT dropped(QStringLiteral("endpoint refused")); });
        return;
    }

    // A report given a turn counts against the window even when its post later fails.
    if (!takeTurn()) {
        Q_EMIT dropped(QStringLiteral("past the bounds of error reports"));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    // The token goes to the endpoint checked above and nowhere else: an answer that points
    // elsewhere is not followed (the request would carry the header to that host).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A stalled transfer is ended after 15000 ms; its reply then finishes with an error and no
    // status.
    request.setTransferTimeout(errorreport::sendTimeoutMs);
    // Percent-encoding turns "ZELUPOS : a" into "ZELUPOS%20%3A%20a", so the whole line stays one
    // form value.
    const QByteArray body = QByteArrayLiteral("message=") + QUrl::toPercentEncoding(line);

    // Raised before the post and lowered in the finished handler, one for one.
    ++m_inFlight;
    QNetworkReply *reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deferred so the reply can still be read below in this handler.
        reply->deleteLater();
        --m_inFlight;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status means the server answered, even with an error or an unfollowed redirect (3xx,
        // logged at 300 and up); that still counts as delivered.
        if (status.isValid()) {
            // The service's answer is not ours to act on; a refusal is worth a line in the log.
            if (status.toInt() >= 300)
                qCWarning(lcErrorReport) << "error report answered with HTTP" << status.toInt();
            Q_EMIT delivered();
            return;
        }
        // No status: no HTTP answer arrived (connection, TLS or time-out failure).
        const QString reason = reply->errorString();
        qCWarning(lcErrorReport).noquote() << "error report not sent:" << reason;
        Q_EMIT dropped(reason);
    });
}

void hasNetwork(QObject *context, std::function<void(Result<bool>)> done, int timeoutMs)
{
    // A stored blank text is not replaced by the default; it trims to empty and gives the error
    // below.
    const QString host = setting(errorreport::presenceHostKey, errorreport::defaultPresenceHost).trimmed();
    if (host.isEmpty()) {
        // Queued through `context` so `done` is never called before hasNetwork returns.
        QTimer::singleShot(0, context, [done] {
            done(makeError(QStringLiteral("network"),
                           QStringLiteral("no host is configured for the network check")));
        });
        return;
    }

    // Whichever comes first, the answer or the time-out, decides; the other is ignored.
    auto answered = std::make_shared<bool>(false);
    const int lookupId = QHostInfo::lookupHost(host, context, [answered, done](const QHostInfo &info) {
        if (*answered)
            return;
        *answered = true;
        const auto addresses = info.addresses();
        // True only with no error and a first address that is not null.
        done(info.error() == QHostInfo::NoError && !addresses.isEmpty() && !addresses.first().isNull());
    });
    QTimer::singleShot(timeoutMs, context, [answered, done, lookupId] {
        if (*answered)
            return;
        *answered = true;
        // Aborting stops the pending look-up's callback; the flag would ignore it anyway.
        QHostInfo::abortHostLookup(lookupId);
        done(false);
    });
}

} // namespace zelu
