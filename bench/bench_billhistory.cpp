// The bill history's first page on a store of many bills: the 100 newest bills of a mode, as the
// reprint, full tax invoice and cancellation lists open it. The goal is under 50 ms at 1,000,000
// bills. Beside it, the check of every record a start makes on that store.
//
// ZELU_BENCH_BILLS sets how many bills the store holds (1,000,000 when unset; a smoke run sets a
// few thousand). The store is built once in one write transaction and kept in the build tree
// (ZELU_BENCH_DIR), so later runs of the same size open it as it is.

#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/billhelper.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zelu;

namespace
{

qint64 billCount()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable("ZELU_BENCH_BILLS").toLongLong(&ok);
    return ok && n > 0 ? n : 1'000'000;
}

BillObjectBoxStruct billOf(qint64 i)
{
    BillObjectBoxStruct b;
    b.doc_number = QStringLiteral("POS2403-%1").arg(i + 1, 7, 10, QLatin1Char('0'));
    b.doc_guid = QStringLiteral("bench-%1").arg(i);
    b.date_time = Timestamp::fromMillis(1'700'000'000'000 + i * 60'000);
    b.doc_mode = i % 10 == 9 ? 2 : 1; // one bill in ten a return
    b.total_qty = 1 + double(i % 4);
    b.total_amount = 100 + double(i % 900);
    b.cashier_code = QStringLiteral("E01");
    b.cashier_name = QStringLiteral("นก");
    b.pay_json = QStringLiteral("[]");
    b.table_open_date_time = b.date_time;
    b.table_close_date_time = b.date_time;
    return b;
}

// The store of `count` bills, built when the build tree has none of that size.
store::Store &billStore(qint64 count)
{
    static std::unique_ptr<store::Store> s;
    if (s)
        return *s;
    const QString folder = QStringLiteral(ZELU_BENCH_DIR "/bench-billhistory-%1").arg(count);
    store::StoreOptions options;
    options.mapSize = std::size_t(4) << 30;
    options.maxMapSize = std::size_t(64) << 30;
    auto opened = openTerminalStore(folder, options);
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().toString()));
        std::abort();
    }
    s = std::move(opened).value();
    auto box = s->box<BillObjectBoxStruct>();
    if (box.count().valueOr(0) != count) {
        (void)box.removeAll();
        // One transaction for the whole fixture: one commit, one sync. Each put joins it (a put of
        // many would nest a transaction of its own, which cannot hold this many pages).
        const VoidResult built = s->runInWriteTransaction([&]() -> VoidResult {
            for (qint64 i = 0; i < count; ++i) {
                BillObjectBoxStruct bill = billOf(i);
                if (auto put = box.put(bill, store::PutMode::Insert); !put)
                    return put.error();
            }
            return {};
        });
        if (!built) {
            std::fprintf(stderr, "%s\n", qPrintable(built.error().toString()));
            std::abort();
        }
    }
    return *s;
}

// The first page of the list, newest first, as BillBloc reads it.
void BM_BillHistoryFirstPage(benchmark::State &state)
{
    const qint64 count = billCount();
    store::Store &store = billStore(count);
    const BillHelper bills(&store);
    const int docMode = int(state.range(0));
    for (auto _ : state) {
        auto page = bills.selectOrderByDateTimeDesc(docMode);
        if (!page || page->size() != std::size_t(std::min<qint64>(BillHelper::kHistoryPage, count / 10))) {
            state.SkipWithError("the page is not full");
            return;
        }
        benchmark::DoNotOptimize(page->front().doc_number);
    }
    state.counters["bills"] = double(count);
}

// The check of every record that each start makes before the store is used, on the same store.
void BM_OpeningCheck(benchmark::State &state)
{
    const qint64 count = billCount();
    store::Store &store = billStore(count);
    for (auto _ : state) {
        if (VoidResult checked = store.verify(); !checked) {
            state.SkipWithError(qPrintable(checked.error().toString()));
            return;
        }
    }
    state.counters["bills"] = double(count);
}

} // namespace

BENCHMARK(BM_OpeningCheck)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillHistoryFirstPage)->ArgName("docMode")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
