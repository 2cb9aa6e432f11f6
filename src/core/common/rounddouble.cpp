#include "rounddouble.h"

#include <cmath>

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

} // namespace zelu
