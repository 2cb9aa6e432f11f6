#include "timestamp.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <limits>

namespace zelu
{

namespace
{

// Floor division so times before the epoch split into a whole millisecond and a positive rest.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// "yyyy-MM-ddTHH:mm:ss.zzz" of a wall-clock time given as milliseconds since the epoch of its
// own clock, written digit by digit (a pattern through QDateTime costs more than the rest of a
// conversion); the microseconds' rest and the UTC mark as asked.
QString format(qint64 wallMs, qint64 us, bool utc)
{
    const qint64 days = floorDiv(wallMs, 86'400'000);
    const qint64 inDay = wallMs - days * 86'400'000;
    // Days to a civil date (proleptic Gregorian), as in Howard Hinnant's date algorithms.
    const qint64 z = days + 719'468;
    const qint64 era = floorDiv(z, 146'097);
    const qint64 doe = z - era * 146'097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    QString s;
    if (year < 0 || year > 9999) {
        s = QDateTime::fromMSecsSinceEpoch(wallMs, QTimeZone::utc())
                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    } else {
        char text[24];
        auto put = [&text](int at, qint64 value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                text[at + i] = char('0' + value % 10);
        };
        put(0, year, 4);
        text[4] = '-';
        put(5, month, 2);
        text[7] = '-';
        put(8, day, 2);
        text[10] = 'T';
        put(11, inDay / 3'600'000, 2);
        text[13] = ':';
        put(14, inDay / 60'000 % 60, 2);
        text[16] = ':';
        put(17, inDay / 1000 % 60, 2);
        text[19] = '.';
        put(20, inDay % 1000, 3);
        s = QString::fromLatin1(text, 23);
    }
    const qint64 rest = us - floorDiv(us, 1000) * 1000;
    if (rest != 0)
        s += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    if (utc)
        s += QLatin1Char('Z');
    return s;
}

// The local zone's offset from UTC over the span between two of its transitions, per zone. The
// C library checks the zone file again at every conversion, which made a good part of each
// local-server request; a request converts many times that lie in one such span. A changed TZ
// takes its own spans at once; the system's zone file is looked at afresh once a minute.
class LocalOffsets
{
public:
    int offsetSeconds(qint64 ms)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_checked > std::chrono::minutes(1)) {
            m_checked = now;
            m_spans.clear();
            m_span = nullptr;
        }
        QByteArray zone = qgetenv("TZ");
        if (!m_span || zone != m_zone) {
            m_zone = std::move(zone);
            m_span = &m_spans[m_zone];
        }
        if (ms >= m_span->fromMs && ms < m_span->toMs)
            return m_span->offset;
        *m_span = spanAround(ms);
        return m_span->offset;
    }

private:
    struct Span {
        qint64 fromMs = 0;
        qint64 toMs = 0; // empty until the first conversion
        int offset = 0;
    };

    static int localOffsetAt(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(); }

    static Span spanAround(qint64 ms)
    {
        Span span{ms, ms + 1, localOffsetAt(ms)};
        const QTimeZone zone = QTimeZone::systemTimeZone();
        qint64 from = std::numeric_limits<qint64>::min() / 2;
        qint64 to = std::numeric_limits<qint64>::max() / 2;
        if (zone.isValid() && zone.hasTransitions()) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            const QTimeZone::OffsetData before = zone.previousTransition(at);
            const QTimeZone::OffsetData after = zone.nextTransition(at);
            if (before.atUtc.isValid())
                from = before.atUtc.toMSecsSinceEpoch();
            if (after.atUtc.isValid())
                to = after.atUtc.toMSecsSinceEpoch();
        }
        // Kept only where the C library's own conversion agrees at both ends.
        const qint64 lastMs = to - 1;
        if (from <= ms && ms < to && localOffsetAt(std::max(from, ms - 400LL * 86'400'000)) == span.offset &&
            localOffsetAt(std::min(lastMs, ms + 400LL * 86'400'000)) == span.offset) {
            span.fromMs = std::max(from, ms - 400LL * 86'400'000);
            span.toMs = std::min(to, ms + 400LL * 86'400'000);
        }
        return span;
    }

    QByteArray m_zone;
    QHash<QByteArray, Span> m_spans;
    Span *m_span = nullptr;
    std::chrono::steady_clock::time_point m_checked;
};

// Local wall time, as milliseconds since the epoch of the local clock.
qint64 localWallMs(qint64 ms)
{
    static LocalOffsets offsets;
    return ms + qint64(offsets.offsetSeconds(ms)) * 1000;
}

} // namespace

Timestamp Timestamp::now()
{
    using namespace std::chrono;
    return Timestamp(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

QDateTime Timestamp::toLocal() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000));
}

QDateTime Timestamp::toUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000), QTimeZone::utc());
}

QString Timestamp::toIsoLocal() const
{
    return format(localWallMs(floorDiv(m_us, 1000)), m_us, false);
}
QString Timestamp::toLocalString() const
{
    QString s = toIsoLocal();
    s[10] = QLatin1Char(' ');
    return s;
}

QString Timestamp::toIsoUtc() const
{
    return format(floorDiv(m_us, 1000), m_us, true);
}

std::optional<Timestamp> Timestamp::parseIso(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*([+-]?\d{4,6})-?(\d{2})-?(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hh = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int mm = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int ss = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hh, mm, ss);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QString frac = m.captured(7);
    frac = frac.left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 fracUs = frac.toLongLong();

    const QString zone = m.captured(8);
    QDateTime dt;
    if (zone.isEmpty()) {
        dt = QDateTime(date, time);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        dt = QDateTime(date, time, QTimeZone::utc());
    } else {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offH = digits.left(2).toInt();
        const int offM = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        int offset = offH * 3600 + offM * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
        dt = QDateTime(date, time, QTimeZone(offset));
    }
    if (!dt.isValid())
        return std::nullopt;
    // A date the store could not read back is no date.
    const qint64 ms = dt.toMSecsSinceEpoch();
    if (ms > kMaxMillis || ms < -kMaxMillis)
        return std::nullopt;
    return Timestamp(ms * 1000 + fracUs);
}

} // namespace zelu
