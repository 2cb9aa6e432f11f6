// The query helpers on catalogue-sized data: the product search and a master-data page.
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/productsearchindex.h"

#include <QElapsedTimer>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zelu;

namespace
{

struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<store::Store> store;

    explicit Catalogue(int products)
    {
        store = std::move(store::Store::open(dir.path())).value();
        std::vector<ProductBarcodeObjectBoxStruct> rows;
        rows.reserve(std::size_t(products));
        for (int i = 0; i < products; ++i)
            rows.push_back(make(i, i));
        if (const VoidResult added = ProductBarcodeHelper(store.get()).insertMany(rows); !added)
            qFatal("The benchmark catalogue was not stored: %s", qPrintable(added.error().toString()));
    }

    static ProductBarcodeObjectBoxStruct make(int i, int generation)
    {
        static const QStringList dishes = {QStringLiteral("ข้าวผัด"), QStringLiteral("ต้มยำ"),
                                           QStringLiteral("แกงเขียวหวาน"), QStringLiteral("ผัดไทย"),
                                           QStringLiteral("เบียร์")};
        return ProductBarcodeObjectBoxStruct{
            .barcode = QStringLiteral("885%1").arg(i, 9, 10, QLatin1Char('0')),
            .name_all = dishes[i % dishes.size()] + QStringLiteral(" Item %1 g%2").arg(i).arg(generation),
            .guid_fixed = QStringLiteral("guid-%1").arg(i),
            .item_code = QStringLiteral("IC-%1").arg(i),
        };
    }
};

// One catalogue of 100,000 products for every benchmark of this program.
Catalogue &catalogue()
{
    static Catalogue shared(100'000);
    return shared;
}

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

// The same searches through the in-memory index: a word in no product (Latin, Thai), and a
// common word. The index is built once; its build time and size are reported as counters.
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
                                   QStringLiteral("แกงเขียวหวาน 123"), QStringLiteral("item")};
    const QString text = texts[int(state.range(0))];
    for (auto _ : state) {
        auto found = index.find(*catalogue().store, text);
        benchmark::DoNotOptimize(found);
    }
    state.counters["build_ms"] = buildMs;
    state.counters["index_MB"] = double(index.memoryBytes()) / 1e6;
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_ProductSearchIndex)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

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

// One master-data page: 10,000 changed products removed by key, then added again.
void BM_MasterDataPage(benchmark::State &state)
{
    ProductBarcodeHelper helper(catalogue().store.get());
    int generation = 1;
    for (auto _ : state) {
        QStringList keys;
        std::vector<ProductBarcodeObjectBoxStruct> page;
        for (int i = 0; i < 10'000; ++i) {
            keys.append(QStringLiteral("guid-%1").arg(i * 7));
            page.push_back(Catalogue::make(i * 7, generation));
        }
        ++generation;
        auto removed = helper.deleteByGuidFixedMany(keys);
        auto added = helper.insertMany(page);
        benchmark::DoNotOptimize(removed);
        benchmark::DoNotOptimize(added);
    }
}
BENCHMARK(BM_MasterDataPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
