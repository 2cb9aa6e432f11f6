#pragma once

#include <QDateTime>
#include <QString>

namespace zelu
{

// Dates as Thai screens and prints show them, in the Buddhist era (the year plus 543).
// "05/01/2567", with `showTime` "05/01/2567 09:07" (24-hour clock).
QString dateTimeFormatFull(const QDateTime &date, bool showTime = false);
// The same with the Buddhist year cut to its third and fourth digits: "05/01/67 09:07".
QString dateTimeFormatShort(const QDateTime &date, bool showTime = false);

} // namespace zelu
