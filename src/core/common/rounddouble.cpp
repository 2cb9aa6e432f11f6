#include "rounddouble.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelu
{

namespace
{

double factorOf(int places)
{
    double factor;
    switch (places) {
    case 0:
        factor = 1;
        break;
    case 1:
        factor = 10;
        break;
    case 2:
        factor = 100;
        break;
    case 3:
        factor = 1000;
        break;
    default:
        factor = std::pow(10.0, places);
    }
    return factor;
}

} // namespace

double roundDouble(double value, int places)
{
    const double factor = factorOf(places);
    const double product = value * factor;
    if (!std::isfinite(product))
        return value;
    return std::round(product) / factor;
}

Result<double> roundDoubleChecked(double value, int places)
{
    const double factor = factorOf(places);
    const double product = value * factor;
    if (!std::isfinite(product))
        return makeError(QStringLiteral("number.notFinite"),
                         QStringLiteral("%1 rounded to %2 places is not a finite number.").arg(value).arg(places));
    return std::round(product) / factor;
}

namespace
{

// Beyond 2^52 / 100 the hundredths of a double are no longer separable from its error term;
// such amounts go through the exact decimal expansion that printf gives.
constexpr double kExactLimit = 1e13;

double roundFixed2Slow(double value)
{
    // glibc prints the exact binary value (at this size it has at most nine decimals); the
    // digits up to the thousandths decide.
    char buffer[400];
    const int written = std::snprintf(buffer, sizeof buffer, "%.30f", value);
    if (written <= 0 || written >= int(sizeof buffer))
        return value;
    std::string text(buffer);
    const auto dot = text.find('.');
    const bool negative = text.front() == '-';
    const std::string digits =
        text.substr(negative ? 1 : 0, dot - (negative ? 1 : 0)) + text.substr(dot + 1, 2);
    double hundredths = std::strtod(digits.c_str(), nullptr);
    if (text[dot + 3] >= '5')
        hundredths += 1;
    const double result = hundredths / 100.0;
    return negative ? -result : result;
}

} // namespace

double roundFixed2(double value)
{
    if (!std::isfinite(value))
        return value;
    const double magnitude = std::fabs(value);
    if (magnitude >= kExactLimit)
        return std::copysign(roundFixed2Slow(magnitude), value);
    // magnitude x 100 exactly equals product + error: the error of one rounded product is
    // itself a double, and fma gives it without rounding.
    const double product = magnitude * 100.0;
    const double error = std::fma(magnitude, 100.0, -product);
    const double whole = std::floor(product);
    const double fraction = product - whole; // exact: both below 2^53
    double hundredths = whole;
    if (fraction == 0.0) {
        // The exact value is within half an ulp of a whole number of hundredths: that one.
    } else if (fraction >= 0.25) {
        // fraction - 0.5 is exact here; compare it with -error to place the exact value
        // against the half, ties going away from zero.
        if (fraction - 0.5 >= -error)
            hundredths += 1;
    }
    return std::copysign(hundredths / 100.0, value);
}

} // namespace zelu
