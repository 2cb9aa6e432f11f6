// The master-data pull on catalogue-sized data: one product page applied into a catalogue of
// 100,000 products, the stock-status rows that end a pull, a category page with its recount,
// and a whole first pull of 100,000 products from the stand-in back office on loopback.
// ZELU_BENCH_PRODUCTS sets another catalogue size (ctest runs them on a small one).
#include "backoffice/backofficestandin.h"
#include "cloud/backofficeaddress.h"
#include "cloud/masterdataapply.h"
#include "cloud/masterdatasync.h"
#include "cloud/syncstate.h"
#include "common/appstate.h"
#include "common/environment.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"
#include "writecount.h"

#include "benchenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace zelu;
using namespace zelu::cloud;

namespace
{

using bench::envCount;

// 100,000 products unless ZELU_BENCH_PRODUCTS says otherwise, in pages of a tenth of them.
const int kCatalogue = envCount("ZELU_BENCH_PRODUCTS", 100'000) / 10 * 10;
const int kPage = kCatalogue / 10;

constexpr int kProductPages = 4;

// The store of 100,000 products, and the pages the benchmarks apply. The generated catalogue
// itself is dropped once stored, as the terminal holds no more than one page in memory. The store
// lies in the build tree, on the disk.
struct Catalogue {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-masterdata-XXXXXX")};
    std::unique_ptr<store::Store> store;
    std::vector<Json> productPages; // page p of edition e at p + e * kProductPages
    int storedEdition[kProductPages] = {-1, -1, -1, -1}; // -1: the catalogue's own names
    Json categoryPage;

    const Json &page(int p, int edition) const { return productPages[std::size_t(p + edition * kProductPages)]; }
    // The edition of page p that differs from what the store holds of it.
    int otherEdition(int p) const { return storedEdition[p] == 0 ? 1 : 0; }

    Catalogue()
    {
        store = std::move(openTerminalStore(dir.path())).value();
        standin::MasterChanges master;
        master.generateCatalogue(kCatalogue);
        const Json rows = master.rows(QStringLiteral("productbarcode"));
        for (int first = 0; first < kCatalogue; first += kPage) {
            Json page{{"remove", Json::array()}, {"new", Json::array()}};
            for (int i = first; i < first + kPage; ++i)
                page["new"].push_back(rows[std::size_t(i)]);
            if (auto applied = applyMasterPage(*store, MasterModule::Product, page); !applied.ok())
                qFatal("The benchmark catalogue was not stored: %s", qPrintable(applied.error().toString()));
        }
        categoryPage =
            Json{{"remove", Json::array()}, {"new", master.rows(QStringLiteral("productcategory"))}};
        (void)applyMasterPage(*store, MasterModule::Category, categoryPage);

        // Each page: 10,000 changed products spread over the whole catalogue (every tenth, a
        // different tenth for each page), of which 1,000 are named as removed as well. The
        // pages take turns, so that every apply meets products stored where the catalogue put
        // them, as a real page does, and never the ones the apply before had just written. Each
        // page comes in two editions that name the products differently; an apply takes the
        // edition the store does not hold, so every row it writes differs from the stored one.
        for (int edition = 0; edition < 2; ++edition) {
            for (int p = 0; p < kProductPages; ++p) {
                Json page{{"remove", Json::array()}, {"new", Json::array()}};
                for (int i = 0; i < kPage; ++i) {
                    Json row = rows[std::size_t(i * (kCatalogue / kPage) + p)];
                    row["names"][1]["name"] =
                        QStringLiteral("Renamed %1 p%2 e%3").arg(i).arg(p).arg(edition).toStdString();
                    page["new"].push_back(row);
                    if (i % 10 == 0)
                        page["remove"].push_back(Json{{"guidfixed", row["guidfixed"]}});
                }
                productPages.push_back(std::move(page));
            }
        }
    }
};

Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

// Run under callgrind with --instr-atstart=no, only the timed loops of the page benchmarks are
// counted, not the making of the catalogue before them.
struct CountedPart {
    CountedPart() { CALLGRIND_START_INSTRUMENTATION; }
    ~CountedPart() { CALLGRIND_STOP_INSTRUMENTATION; }
    CountedPart(const CountedPart &) = delete;
    CountedPart &operator=(const CountedPart &) = delete;
};

// What the commits handed to the disk, per iteration: 4 KiB pages written, and in how many write
// calls.
void reportWrites(benchmark::State &state, const bench::WriteCount &written)
{
    state.counters["pages_written"] =
        benchmark::Counter(double(written.bytes) / 4096.0, benchmark::Counter::kAvgIterations);
    state.counters["write_calls"] = benchmark::Counter(double(written.calls), benchmark::Counter::kAvgIterations);
}

// The timed part is the apply as the sync runs it on a page already parsed from its JSON text
// (the parse is not in it): reading the rows, the look-ups by key, the removals and writes, and
// the commit, synced on the build tree's disk.
void BM_ApplyProductPageInto100k(benchmark::State &state)
{
    Catalogue &c = catalogue();
    int turn = 0;
    bench::WriteCount written;
    const CountedPart counted;
    for (auto _ : state) {
        const int p = turn++ % kProductPages;
        const int edition = c.otherEdition(p);
        const bench::WriteCount before = bench::WriteCount::now();
        auto applied = applyMasterPage(*c.store, MasterModule::Product, c.page(p, edition));
        written += bench::WriteCount::now() - before;
        if (!applied.ok())
            state.SkipWithError(qPrintable(applied.error().toString()));
        c.storedEdition[p] = edition;
        benchmark::DoNotOptimize(applied);
    }
    state.SetItemsProcessed(state.iterations() * kPage);
    reportWrites(state, written);
    state.SetLabel("parsed page; apply and synced commit on the build tree's disk");
}
BENCHMARK(BM_ApplyProductPageInto100k)->Unit(benchmark::kMillisecond)->MinTime(bench::minSeconds(2.0));

// The same page with the transaction given up just before its commit: the work of the apply
// (rows read, keys looked up, records written into the transaction) without the commit and the
// disk's sync, which vary with the machine's disk and its load. The store stays as it was.
void BM_ApplyProductPageInto100kWithoutCommit(benchmark::State &state)
{
    Catalogue &c = catalogue();
    applyHooks().beforeCommit = [](MasterModule) -> VoidResult {
        return makeError(QStringLiteral("bench"), QStringLiteral("given up before the commit"));
    };
    int turn = 0;
    const CountedPart counted;
    for (auto _ : state) {
        const int p = turn++ % kProductPages;
        auto applied = applyMasterPage(*c.store, MasterModule::Product, c.page(p, c.otherEdition(p)));
        if (applied.ok() || applied.error().code != QStringLiteral("bench"))
            state.SkipWithError("the page was not given up before its commit");
        benchmark::DoNotOptimize(applied);
    }
    applyHooks().beforeCommit = nullptr;
    state.SetItemsProcessed(state.iterations() * kPage);
    state.SetLabel("parsed page; apply without the commit");
}
BENCHMARK(BM_ApplyProductPageInto100kWithoutCommit)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minSeconds(2.0));

// A page the terminal has stored already, sent again (a pull repeated after a lost reply): every
// row is the same as the stored one. Synced commit as above.
void BM_ApplyUnchangedProductPageInto100k(benchmark::State &state)
{
    Catalogue &c = catalogue();
    const Json &page = c.page(0, 0);
    if (auto first = applyMasterPage(*c.store, MasterModule::Product, page); !first.ok()) {
        state.SkipWithError(qPrintable(first.error().toString()));
        return;
    }
    c.storedEdition[0] = 0;
    bench::WriteCount written;
    const CountedPart counted;
    for (auto _ : state) {
        const bench::WriteCount before = bench::WriteCount::now();
        auto applied = applyMasterPage(*c.store, MasterModule::Product, page);
        written += bench::WriteCount::now() - before;
        if (!applied.ok())
            state.SkipWithError(qPrintable(applied.error().toString()));
        benchmark::DoNotOptimize(applied);
    }
    state.SetItemsProcessed(state.iterations() * kPage);
    reportWrites(state, written);
    state.SetLabel("parsed page as stored; apply and synced commit on the build tree's disk");
}
BENCHMARK(BM_ApplyUnchangedProductPageInto100k)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minSeconds(2.0));

// What ends every pull that changed products: the stock-status row of each a-la-carte product
// that has none. Timed once every product has its row, as at each start after the first.
void BM_StockStatusAfterAPullInto100k(benchmark::State &state)
{
    Catalogue &c = catalogue();
    if (auto made = completeStockStatus(*c.store); !made.ok()) {
        state.SkipWithError(qPrintable(made.error().toString()));
        return;
    }
    for (auto _ : state) {
        auto made = completeStockStatus(*c.store);
        if (!made.ok() || *made != 0)
            state.SkipWithError("rows made where every product had one");
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_StockStatusAfterAPullInto100k)->Unit(benchmark::kMillisecond);

void BM_ApplyCategoryPageWithRecount(benchmark::State &state)
{
    Catalogue &c = catalogue();
    const Json &page = c.categoryPage;
    for (auto _ : state) {
        syncState().syncRefreshProductCategory = true;
        auto applied = applyMasterPage(*c.store, MasterModule::Category, page);
        if (!applied.ok())
            state.SkipWithError(qPrintable(applied.error().toString()));
    }
    state.SetItemsProcessed(state.iterations() * qint64(page["new"].size()));
}
BENCHMARK(BM_ApplyCategoryPageWithRecount)->Unit(benchmark::kMillisecond);

// From an empty store: the status, eleven product pages and the other modules, on loopback.
void BM_FirstPullOf100kFromTheStandIn(benchmark::State &state)
{
    QTemporaryDir dir;
    AppState &s = appState();
    s.appStorage = std::make_shared<KeyValueStore>(dir.filePath(QStringLiteral("settings.json")));
    (void)s.appStorage->load();
    s.loginSuccess = true;
    Environment::instance().initConfig(QStringLiteral("PROD"));
    standin::BackofficeStandIn standIn;
    if (!standIn.listen().ok()) {
        state.SkipWithError("the stand-in does not listen");
        return;
    }
    standIn.master().generateCatalogue(kCatalogue);
    (void)s.appStorage->setText(QString::fromLatin1(kProductionUrlKey), standIn.baseUrl());
    (void)s.appStorage->setText(QStringLiteral("token"), QStringLiteral("standin-access-token"));
    syncState().cloudTokenReady = true;
    syncHooks().probeNetwork = [](QObject *context, std::function<void(Result<bool>)> done) {
        QMetaObject::invokeMethod(
            context, [done] { done(true); }, Qt::QueuedConnection);
    };

    for (auto _ : state) {
        QTemporaryDir storeDir;
        auto store = std::move(openTerminalStore(storeDir.path())).value();
        for (const MasterModuleInfo &m : masterModules())
            (void)s.appStorage->remove(m.markKey);
        MasterDataSync sync;
        sync.store = store.get();
        std::optional<Result<SyncRunReport>> outcome;
        qint64 longestStepMs = 0;
        QElapsedTimer step;
        step.start();
        QObject::connect(&sync, &MasterDataSync::progress, &sync, [&](const QString &, qint64) {
            longestStepMs = std::max(longestStepMs, step.restart());
        });
        QElapsedTimer clock;
        clock.start();
        sync.syncMasterData([&outcome](Result<SyncRunReport> r) { outcome.emplace(std::move(r)); });
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!outcome->ok())
            state.SkipWithError(qPrintable(outcome->error().toString()));
        state.counters["longest_page_ms"] = double(longestStepMs);
    }
}
BENCHMARK(BM_FirstPullOf100kFromTheStandIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
