/*
 * Reads typed decimal numbers: parseDecimal checks the text's shape against a pattern before
 * converting it, and calcTextToNumber strips keypad or command text down to digits and passes the
 * rest to parseDecimal.
 */
#include "numberinput.h"

#include <QRegularExpression>

#include <cmath>

namespace zelu
{

std::optional<double> parseDecimal(QStringView text)
{
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that matches the pattern but overflows a double, such as "1e400", is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Result<double> calcTextToNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return 0.0;
    t.remove(QLatin1Char('X'));
    t.remove(QLatin1Char('x'));
    t.remove(QLatin1Char('+'));
    t.remove(QLatin1Char('-'));
    if (auto value = parseDecimal(t))
        return *value;
    return makeError(QStringLiteral("format"), QStringLiteral("not a number: \"%1\"").arg(text.left(40)));
}

} // namespace zelu
