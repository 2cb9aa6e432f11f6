#include "timestamp.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace zelu {

namespace {

// Floor division so times before the epoch split into a whole millisecond and a positive rest.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

QString format(const QDateTime &dt, qint64 us, bool utc)
{
    const qint64 rest = us - floorDiv(us, 1000) * 1000;
    QString s = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (rest != 0)
        s += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    if (utc)
        s += QLatin1Char('Z');
    return s;
}

} // namespace

Timestamp Timestamp::now()
{
    using namespace std::chrono;
    return Timestamp(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

QDateTime Timestamp::toLocal() const { return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000)); }

QDateTime Timestamp::toUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000), QTimeZone::utc());
}

QString Timestamp::toIsoLocal() const { return format(toLocal(), m_us, false); }
QString Timestamp::toLocalString() const
{
    QString s = toIsoLocal();
    s[10] = QLatin1Char(' ');
    return s;
}

QString Timestamp::toIsoUtc() const { return format(toUtc(), m_us, true); }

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
    return Timestamp(dt.toMSecsSinceEpoch() * 1000 + fracUs);
}

} // namespace zelu
