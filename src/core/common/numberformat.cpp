#include "numberformat.h"

#include <cmath>

namespace zelu
{

namespace
{

QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

NumberFormat::NumberFormat(QString pattern, int minDecimals, int maxDecimals)
    : m_pattern(std::move(pattern)), m_minDecimals(minDecimals), m_maxDecimals(maxDecimals)
{
    Q_ASSERT(minDecimals >= 0 && minDecimals <= maxDecimals && maxDecimals <= 15);
}

QString NumberFormat::format(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");

    // The whole part and the fraction are taken apart before the fraction is scaled, so a large
    // amount keeps its cents and the rounding looks only at the fraction.
    const double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    const double power = std::pow(10.0, m_maxDecimals);
    double cents = std::round((magnitude - whole) * power);
    if (cents >= power) {
        whole += 1;
        cents -= power;
    }

    QString fraction;
    if (m_maxDecimals > 0) {
        fraction = QString::number(cents, 'f', 0).rightJustified(m_maxDecimals, QLatin1Char('0'));
        qsizetype keep = fraction.size();
        while (keep > m_minDecimals && fraction.at(keep - 1) == QLatin1Char('0'))
            --keep;
        fraction.truncate(keep);
    }

    QString text = groupThousands(QString::number(whole, 'f', 0));
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    // A value that rounds to zero is shown without a sign.
    if (value < 0 && (whole != 0 || cents != 0))
        text.prepend(QLatin1Char('-'));
    return text;
}

const NumberFormat &moneyFormat()
{
    static const NumberFormat f(QStringLiteral("##,##0.##"), 0, 2);
    return f;
}

const NumberFormat &moneyFormatAndDot()
{
    static const NumberFormat f(QStringLiteral("##,##0.00"), 2, 2);
    return f;
}

const NumberFormat &qtyShortFormat()
{
    static const NumberFormat f(QStringLiteral("##,##0"), 0, 0);
    return f;
}

QString formatDoubleTrailingZero(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == std::trunc(value))
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    // Qt writes the exact binary value rounded to one decimal, an exact half away from zero.
    return QString::number(value, 'f', 1);
}

} // namespace zelu
