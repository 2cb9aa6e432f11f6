#pragma once

#include <QString>

namespace zelu
{

// A decimal number pattern of screens and prints: digits 0 to 9, thousands grouped by ","
// and "." before the decimals. The fraction is rounded to `maxDecimals` places, halves away
// from zero; decimals past `minDecimals` are dropped when they are zero.
class NumberFormat
{
public:
    NumberFormat(QString pattern, int minDecimals, int maxDecimals);

    QString format(double value) const;
    const QString &pattern() const { return m_pattern; }

private:
    QString m_pattern;
    int m_minDecimals;
    int m_maxDecimals;
};

// "##,##0.##": money on prints, at most two decimals, trailing zeros dropped.
const NumberFormat &moneyFormat();
// "##,##0.00": money on screens, always two decimals.
const NumberFormat &moneyFormatAndDot();
// "##,##0": quantities, no decimals.
const NumberFormat &qtyShortFormat();

// A whole number without decimals ("2"), any other value with one decimal, rounded ("2.5").
QString formatDoubleTrailingZero(double value);

} // namespace zelu
