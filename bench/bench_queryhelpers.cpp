// The query helpers on catalogue-sized data: the barcode look-up, the product search and a
// master-data page, on 100,000 products of realistic size (benchcatalogue.h). The store and the
// raw-LMDB reference lie in a folder of the build tree, on the disk.
#include "benchcatalogue.h"
#include "rawlmdb.h"

#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/productsearchindex.h"
#include "store/model.h"
#include "store/record.h"

#include <QElapsedTimer>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace zelu;

namespace
{

struct Catalogue {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-queryhelpers-XXXXXX")};
    std::unique_ptr<store::Store> store;

    explicit Catalogue(int products)
    {
        store = std::move(openTerminalStore(dir.path())).value();
        std::vector<ProductBarcodeObjectBoxStruct> rows;
        rows.reserve(std::size_t(products));
        for (int i = 0; i < products; ++i)
            rows.push_back(make(i, i));
        if (const VoidResult added = ProductBarcodeHelper(store.get()).insertMany(rows); !added)
            qFatal("The benchmark catalogue was not stored: %s", qPrintable(added.error().toString()));
    }

    static ProductBarcodeObjectBoxStruct make(int i, int generation)
    {
        return bench::realisticProduct(i, generation);
    }
};

// One catalogue of 100,000 products for every benchmark of this program.
Catalogue &catalogue()
{
    static Catalogue shared(100'000);
    return shared;
}

// A scanned barcode looked up through the product helper as an order line does it (the line's
// texts read, ProductBarcodeHelper::kLineTexts), against a raw LMDB get of the same product's
// stored bytes under its barcode in a plain environment on the same disk, in the same run. The
// whole product (every text read) is measured beside it, on barcodes of its own so that it does
// not find the line look-up's records in the processor's cache. The barcodes are drawn and
// formatted before the timed part; the three alternate in batches, the reference over the line
// look-up's barcodes. The benchmark's time is the line look-up's; helper_ns, whole_ns
// and raw_ns compare, ratio is helper_ns / raw_ns and whole_ratio whole_ns / raw_ns.
void BM_BarcodeLookup(benchmark::State &state)
{
    constexpr int kProducts = 100'000;
    constexpr int kBatch = 256;
    ProductBarcodeHelper helper(catalogue().store.get());
    static bench::RawLmdb raw(catalogue().dir.filePath(QStringLiteral("raw-products")));
    static const bool filled = raw.fill(kProducts, [](int i, QByteArray &key, QByteArray &value) {
        const ProductBarcodeObjectBoxStruct product = Catalogue::make(i, i);
        store::RecordBuilder builder(
            terminalEntity(store::Binding<ProductBarcodeObjectBoxStruct>::entityId).lastPropertyId);
        writeProductBarcodeRecord(product, builder);
        key = product.barcode.toUtf8();
        value = builder.finish();
    });
    if (!filled) {
        state.SkipWithError("the reference was not filled");
        return;
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kProducts - 1);
    std::vector<QString> barcodes(kBatch);
    std::vector<QString> others(kBatch);
    std::vector<QByteArray> keys(kBatch);
    double helperSeconds = 0;
    double wholeSeconds = 0;
    double rawSeconds = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            barcodes[std::size_t(i)] = bench::productBarcode(pick(rng));
            keys[std::size_t(i)] = barcodes[std::size_t(i)].toUtf8();
            others[std::size_t(i)] = bench::productBarcode(pick(rng));
        }
        auto start = std::chrono::steady_clock::now();
        for (const QString &barcode : barcodes) {
            auto found = helper.selectByBarcodeFirst(barcode, ProductBarcodeHelper::kLineTexts);
            benchmark::DoNotOptimize(found);
        }
        const double helperBatch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (const QString &barcode : others) {
            auto found = helper.selectByBarcodeFirst(barcode);
            benchmark::DoNotOptimize(found);
        }
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (const QByteArray &key : keys) {
            QByteArray value = raw.get(std::string_view(key.constData(), std::size_t(key.size())));
            bytes += value.size();
            benchmark::DoNotOptimize(value);
        }
        rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        helperSeconds += helperBatch;
        state.SetIterationTime(helperBatch / kBatch);
    }
    const double lookups = double(state.iterations()) * kBatch;
    state.counters["helper_ns"] = helperSeconds / lookups * 1e9;
    state.counters["whole_ns"] = wholeSeconds / lookups * 1e9;
    state.counters["raw_ns"] = rawSeconds / lookups * 1e9;
    state.counters["ratio"] = rawSeconds > 0 ? helperSeconds / rawSeconds : 0;
    state.counters["whole_ratio"] = rawSeconds > 0 ? wholeSeconds / rawSeconds : 0;
    state.counters["value_bytes"] = double(bytes) / lookups;
}
// A fixed count of batches: the manual time is per look-up, so a time goal would ask for as many
// batches as look-ups, each of which also pays for its formatting and its reference reads.
BENCHMARK(BM_BarcodeLookup)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1000);

void BM_ProductSearch(benchmark::State &state)
{
    ProductBarcodeHelper helper(catalogue().store.get());
    const QString text =
        state.range(0) == 0 ? QStringLiteral("item 9999") : QStringLiteral("แกงเขียวหวาน 123");
    for (auto _ : state) {
        auto found = helper.selectByCodeNameBarCode(text);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ProductSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same searches through the in-memory index: words in no product (Latin, Thai), two-word
// searches, and a common word ("rice", in every fifth product, so the limit of 50 ends the
// search). The index is built once; its build time and size are reported as counters.
void BM_ProductSearchIndex(benchmark::State &state)
{
    static ProductSearchIndex index;
    static double buildMs = 0;
    if (index.size() == 0) {
        QElapsedTimer clock;
        clock.start();
        (void)index.rebuild(*catalogue().store);
        buildMs = double(clock.nsecsElapsed()) / 1e6;
    }
    static const QStringList texts{QStringLiteral("pizza"), QStringLiteral("พิซซ่า"), QStringLiteral("item 9999"),
                                   QStringLiteral("แกงเขียวหวาน 123"), QStringLiteral("item"),
                                   QStringLiteral("rice")};
    const QString text = texts[int(state.range(0))];
    for (auto _ : state) {
        auto found = index.find(*catalogue().store, text);
        benchmark::DoNotOptimize(found);
    }
    state.counters["build_ms"] = buildMs;
    state.counters["index_MB"] = double(index.memoryBytes()) / 1e6;
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_ProductSearchIndex)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The store's own search for the same texts, as the index's reference.
void BM_ProductSearchStore(benchmark::State &state)
{
    ProductBarcodeHelper helper(catalogue().store.get());
    static const QStringList texts{QStringLiteral("pizza"), QStringLiteral("พิซซ่า"), QStringLiteral("item")};
    const QString text = texts[int(state.range(0))];
    for (auto _ : state) {
        auto found = helper.selectByCodeNameBarCode(text);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_ProductSearchStore)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One master-data page: 10,000 changed products removed by key, then added again. The page and
// its keys are made before the timed part.
void BM_MasterDataPage(benchmark::State &state)
{
    ProductBarcodeHelper helper(catalogue().store.get());
    int generation = 1;
    for (auto _ : state) {
        QStringList keys;
        std::vector<ProductBarcodeObjectBoxStruct> page;
        for (int i = 0; i < 10'000; ++i) {
            keys.append(bench::productGuid(i * 7));
            page.push_back(Catalogue::make(i * 7, generation));
        }
        ++generation;
        const auto start = std::chrono::steady_clock::now();
        auto removed = helper.deleteByGuidFixedMany(keys);
        auto added = helper.insertMany(page);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(removed);
        benchmark::DoNotOptimize(added);
    }
}
BENCHMARK(BM_MasterDataPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
