// Local-time texts of stored times, as every JSON record with a time field writes them (the
// local server's replies, the back-office uploads): through the zone-offset cache, and the C
// library's conversion that each call made before, for reference.
#include "common/timestamp.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

using namespace zelu;

namespace
{

// Times of one shop day, a minute apart.
constexpr qint64 kDayStartMs = 1'765'000'000'000;

void BM_TimestampToIsoLocal(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state) {
        const Timestamp t = Timestamp::fromMillis(kDayStartMs + (i++ % 1440) * 60'000);
        benchmark::DoNotOptimize(t.toIsoLocal());
    }
}
BENCHMARK(BM_TimestampToIsoLocal);

void BM_LibraryLocalConversion(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(kDayStartMs + (i++ % 1440) * 60'000);
        benchmark::DoNotOptimize(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
}
BENCHMARK(BM_LibraryLocalConversion);

} // namespace

BENCHMARK_MAIN();
