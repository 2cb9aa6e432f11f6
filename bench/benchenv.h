#pragma once

// Fixture sizes and run lengths a benchmark takes from the environment, so that ctest runs each
// one briefly on small data while a measurement by hand takes the full size.

#include <QString>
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

// The least time, in seconds, that a benchmark runs to steady its figure (`full`), or that of
// ZELU_BENCH_MIN_SECONDS where it is set: ctest sets it as short as --benchmark_min_time, which a
// benchmark that names its own least time would not heed.
inline double minSeconds(double full)
{
    bool ok = false;
    const double value = qEnvironmentVariable("ZELU_BENCH_MIN_SECONDS").toDouble(&ok);
    return ok && value > 0 ? value : full;
}

} // namespace zelu::bench
