#pragma once

#include "result.h"

#include <QObject>
#include <QString>

#include <QTimer>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;

namespace zelu
{

// Settings (appState().appStorage) that configure error reports and the network check. An
// empty token turns error reports off.
namespace errorreport
{
inline const QString endpointKey = QStringLiteral("error_report_url");
inline const QString tokenKey = QStringLiteral("error_report_token");
inline const QString presenceHostKey = QStringLiteral("network_check_host");

inline const QString defaultEndpoint = QStringLiteral("https://notify-api.line.me/api/notify");
inline const QString defaultPresenceHost = QStringLiteral("google.com");

// Each part of a report is cut to these lengths, so a report stays one short message.
inline constexpr int maxIdLength = 64;
inline constexpr int maxMessageLength = 500;
inline constexpr int maxPlaceLength = 120;

inline constexpr int sendTimeoutMs = 15000;
inline constexpr int presenceTimeoutMs = 5000;

// How many reports go out: at most `perWindow` in any window of `windowMs`, and at most `inFlight`
// posts open at once. A report past either bound is dropped and counted; the log gives the count
// once per window. So a failure that repeats, or a flood that causes one, costs the terminal and
// the support team's chat a few reports, never one per request.
struct Limits {
    int perWindow = 10;
    std::int64_t windowMs = 10 * 60 * 1000;
    int inFlight = 3;
    std::function<std::int64_t()> clockMs; // monotonic milliseconds; the steady clock when empty
};
} // namespace errorreport

// "ZELUPOS : <shop> : <branch> : <message> : <place>" with the shop id and branch code of the
// moment; every part is bounded in length.
QString errorReportLine(const QString &place, const QString &message);

// Reports a failure of a background path to the support team. Returns at once; the report
// travels on the event loop, and a report that cannot be sent is logged and dropped. Callers
// pass where it happened ("unit->function") and what happened; never a credential, a request
// body or SQL text.
void sendErrorToDevTeam(const QString &place, const QString &message);
// Posts one ready-made line to the messaging service. Used by sendErrorToDevTeam.
void lineNotify(const QString &message);

// The one sender of error reports. It owns the connection manager and tells when a report has
// been answered or dropped (for the log and for tests).
class ErrorReporter : public QObject
{
    Q_OBJECT
public:
    static ErrorReporter &instance();

    void post(const QString &line);
    int inFlight() const { return m_inFlight; }
    // Reports dropped for the bounds since the reporter was made.
    std::int64_t droppedForBounds() const { return m_droppedTotal; }
    // Replaces the bounds and starts a new window (tests shorten them).
    void setLimits(errorreport::Limits limits);
    const errorreport::Limits &limits() const { return m_limits; }

Q_SIGNALS:
    // The service answered, whatever it answered.
    void delivered();
    // The report was not sent or got no answer; `reason` never holds the token.
    void dropped(const QString &reason);

private:
    explicit ErrorReporter(QObject *parent);
    std::int64_t nowMs() const;
    // Whether one more report may go out now; counts it as sent in the window when it may.
    bool takeTurn();
    // Logs how many were dropped in the window that ended, if any.
    void closeWindow();

    QNetworkAccessManager *m_network;
    int m_inFlight = 0;
    errorreport::Limits m_limits;
    std::int64_t m_windowStart = 0;
    int m_sentInWindow = 0;
    std::int64_t m_droppedInWindow = 0;
    std::int64_t m_droppedTotal = 0;
    QTimer m_windowEnd; // logs the drops of a window when it ends, if nobody posts after it
};

// Whether the terminal reaches the internet: a name look-up of the configured public host.
// `done` gets true when the look-up gives an address, false when it fails or takes longer than
// `timeoutMs`, and an error when no host is configured. It is always called later, on the event
// loop, unless `context` is gone by then.
void hasNetwork(QObject *context, std::function<void(Result<bool>)> done,
                int timeoutMs = errorreport::presenceTimeoutMs);

} // namespace zelu
