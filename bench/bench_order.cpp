// The cost of one cashier command on a large open order: append a command row, replay the
// hold's log and form the totals. The hold has 100 lines with options from about 300 rows; the
// catalogue holds 100,000 products.
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/processsummery.h"

#include "common/appstate.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace zelu;

namespace
{

constexpr int kProducts = 100'000;
constexpr int kLines = 100;
const QString kHold = QStringLiteral("1");

ProcessArgs saleScreenArgs()
{
    return {.cashRoundAmount = false,
            .detailDiscountFormula = QStringLiteral("5%"),
            .discountFoodOnly = true,
            .docMode = 1,
            .holdCode = kHold};
}

QString barcodeOf(int i)
{
    return QStringLiteral("885%1").arg(i, 9, 10, QLatin1Char('0'));
}

// The store, opened once for the program: the catalogue and the hold's log.
struct Fixture {
    QTemporaryDir dir;
    std::vector<QString> lineGuids;
    qint64 clock = 1'700'000'000'000;

    Fixture()
    {
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(dir.path()));
        appState().shopId = QStringLiteral("bench");
        installOrderEngine();
        if (!objectBoxInit().ok())
            qFatal("store did not open");

        const QString options = QStringLiteral(
            R"([{"guid":"g1","choicetype":1,"maxselect":1,"names":[{"code":"th","name":"ระดับความเผ็ด"}],)"
            R"("choices":[{"guid":"c1","names":[{"code":"th","name":"เผ็ดน้อย"}],"price":"0","qty":1},)"
            R"({"guid":"c2","names":[{"code":"th","name":"ไข่ดาว"}],"price":"10","qty":1}]}])");
        std::vector<ProductBarcodeObjectBoxStruct> products(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            ProductBarcodeObjectBoxStruct &p = products[std::size_t(i)];
            p.barcode = barcodeOf(i);
            p.guid_fixed = QStringLiteral("guid-%1").arg(i);
            p.item_code = QStringLiteral("IC-%1").arg(i);
            p.names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด %1"}])").arg(i);
            p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(40 + i % 60);
            p.options_json = i % 2 ? options : QStringLiteral("[]");
            p.images_url = QStringLiteral("https://img.example/%1.png").arg(i);
            p.food_type = i % 3;
        }
        if (!objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok())
            qFatal("catalogue not stored");

        // 100 add-item rows of different products, an option on each line, then 100 more
        // commands: quantity changes, remarks, line discounts, a price change.
        std::vector<PosLogObjectBoxStruct> rows;
        for (int i = 0; i < kLines; ++i) {
            const int product = (i * 997) % kProducts;
            PosLogObjectBoxStruct add =
                row(1, {.price = double(40 + product % 60), .qty = 1, .barcode = barcodeOf(product)});
            lineGuids.push_back(add.guid_auto_fixed);
            rows.push_back(add);
            rows.push_back(row(101, {.guid_ref = add.guid_auto_fixed,
                                     .guid_code_ref = QStringLiteral("c2"),
                                     .price = 10,
                                     .qty = 1,
                                     .qty_fixed = 1,
                                     .barcode = QStringLiteral("OPT")}));
        }
        for (int i = 0; i < kLines; ++i) {
            const QString &line = lineGuids[std::size_t(i)];
            switch (i % 4) {
            case 0:
                rows.push_back(row(2, {.guid_ref = line}));
                break;
            case 1:
                rows.push_back(row(8, {.guid_ref = line, .remark = QStringLiteral("ไม่ใส่ผัก")}));
                break;
            case 2:
                rows.push_back(row(6, {.guid_ref = line, .discount_text = QStringLiteral("10%")}));
                break;
            default:
                rows.push_back(row(5, {.guid_ref = line, .price = 33.25}));
            }
        }
        if (!objectBoxStore()->box<PosLogObjectBoxStruct>().putMany(rows).ok())
            qFatal("log not stored");
    }

    PosLogObjectBoxStruct row(std::int64_t code, const PosLogOptions &options)
    {
        clock += 3;
        return PosLogObjectBoxStruct(code, 1, kHold, Timestamp::fromMillis(clock), options);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Append a +1 row, recompute the hold (replay, totals, store into its entry); the appended row
// is removed again outside the timed part so that every round sees the same log.
void BM_CashierCommand(benchmark::State &state)
{
    Fixture &f = fixture();
    std::size_t line = 0;
    for (auto _ : state) {
        PosLogObjectBoxStruct command = f.row(2, {.guid_ref = f.lineGuids[line++ % f.lineGuids.size()]});
        const auto start = std::chrono::steady_clock::now();
        const Result<std::int64_t> id = posLogHelper().insert(command);
        const Result<PosProcessResultModel> result = posCompileProcess(saleScreenArgs());
        const auto end = std::chrono::steady_clock::now();
        if (!id || !result)
            state.SkipWithError("command failed");
        benchmark::DoNotOptimize(result);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
    }
    state.counters["lines"] = double(posHoldProcessResult()[1].posProcess.details.size());
}
BENCHMARK(BM_CashierCommand)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AppendRow(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        PosLogObjectBoxStruct command = f.row(2, {.guid_ref = f.lineGuids[0]});
        const auto start = std::chrono::steady_clock::now();
        const Result<std::int64_t> id = posLogHelper().insert(command);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
    }
}
BENCHMARK(BM_AppendRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reading the hold's rows from the store and replaying them, totals included.
void BM_Replay(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        PosProcess process;
        Result<PosProcessModel> order = process.process(saleScreenArgs());
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMicrosecond);

// The part of the replay that is the store query alone.
void BM_SelectRows(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        auto rows = selectOpenRows(kHold, 1);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SelectRows)->Unit(benchmark::kMicrosecond);

void BM_Totals(benchmark::State &state)
{
    fixture();
    PosProcess process;
    const PosProcessModel order = process.process(saleScreenArgs()).value();
    const VatSetting vat{.isvatregister = true, .vattype = 0, .vatrate = 7};
    for (auto _ : state) {
        PosProcessModel copy = order;
        processSummery(copy, false, QStringLiteral("5%"), true, vat);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Totals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
