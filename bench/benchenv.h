#pragma once

// Fixture sizes and run lengths a benchmark takes from the environment, so that ctest runs each
// one briefly on small data while a measurement by hand takes the full size.

#include <QtGlobal>

namespace zelu::bench
{

// The positive whole number in the variable `name`, or `fallback` when it is unset or not one.
inline int envCount(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace zelu::bench
