/*
 * Formats dates as day/month/Buddhist year, with hours and minutes appended by withTime when
 * asked.
 */
#include "dateformat.h"

namespace zelu
{

namespace
{

QString twoDigits(int n)
{
    // Pads only: 5 gives "05", while a four-digit year such as 2567 is kept whole.
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString withTime(QString text, const QDateTime &date, bool showTime)
{
    if (showTime)
        text += QLatin1Char(' ') + twoDigits(date.time().hour()) + QLatin1Char(':') +
                twoDigits(date.time().minute());
    return text;
}

} // namespace

QString dateTimeFormatFull(const QDateTime &date, bool showTime)
{
    const QDate d = date.date();
    const QString text = twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/') +
                         twoDigits(d.year() + 543);
    return withTime(text, date, showTime);
}

QString dateTimeFormatShort(const QDateTime &date, bool showTime)
{
    const QDate d = date.date();
    const QString text = twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/') +
                         twoDigits(d.year() + 543).mid(2, 2);
    return withTime(text, date, showTime);
}

} // namespace zelu
