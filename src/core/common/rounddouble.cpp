#include "rounddouble.h"

#include <cmath>

namespace zelu
{

double roundDouble(double value, int places)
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
    const double product = value * factor;
    if (!std::isfinite(product))
        return value;
    return std::round(product) / factor;
}

} // namespace zelu
