// The cost of one cashier command on an open order: append a command row, replay the hold's log
// and form the totals. The catalogue holds 100,000 products of realistic size (benchcatalogue.h);
// the holds have 10, 100 and 500 lines, each line an add-item row with its names, an option
// row and one more command (+1, remark, line discount or price), as the sale screen writes them.
// The store and the raw-LMDB reference lie in a folder of the build tree, on the disk (never on
// a memory file system): every commit here is synced as the terminal's are.
#include "benchcatalogue.h"
#include "benchenv.h"
#include "rawlmdb.h"
#include "writecount.h"

#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "order/processsummery.h"
#include "order/productfacts.h"

#include "common/appstate.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/model.h"
#include "store/record.h"
#include "store/storeopen.h"
#include "store/textfold.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>

using namespace zelu;

namespace
{

constexpr int kProducts = 100'000;

// The hold of each order size.
const std::map<int, QString> &holdOfLines()
{
    static const std::map<int, QString> holds{{10, QStringLiteral("2")}, {100, QStringLiteral("1")},
                                              {500, QStringLiteral("3")}};
    return holds;
}

ProcessArgs saleScreenArgs(const QString &hold)
{
    return {.cashRoundAmount = false,
            .detailDiscountFormula = QStringLiteral("5%"),
            .discountFoodOnly = true,
            .docMode = 1,
            .holdCode = hold};
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The store, opened once for the program: the catalogue and the holds' logs.
struct Fixture {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-order-XXXXXX")};
    std::map<QString, std::vector<QString>> lineGuids; // by hold
    qint64 clock = 1'700'000'000'000;

    Fixture()
    {
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(dir.filePath(QStringLiteral("docs"))));
        appState().shopId = QStringLiteral("bench");
        installOrderEngine();
        if (!objectBoxInit(terminalModel()).ok())
            qFatal("store did not open");

        std::vector<ProductBarcodeObjectBoxStruct> products;
        products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i)
            products.push_back(bench::realisticProduct(i));
        if (!objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok())
            qFatal("catalogue not stored");

        int offset = 0;
        for (const auto &[lines, hold] : holdOfLines())
            fillHold(hold, lines, offset++);
    }

    // `lines` add-item rows of different products, an option on each line, then one more
    // command per line.
    void fillHold(const QString &hold, int lines, int offset)
    {
        std::vector<PosLogObjectBoxStruct> rows;
        std::vector<QString> &guids = lineGuids[hold];
        for (int i = 0; i < lines; ++i) {
            const ProductBarcodeObjectBoxStruct product = bench::realisticProduct((i * 997 + offset * 331) % kProducts);
            const double price = double(40 + i % 60);
            PosLogObjectBoxStruct add = row(hold, 1,
                                            {.code = product.item_code,
                                             .price = price,
                                             .name = product.names,
                                             .qty = 1,
                                             .unit_code = product.unit_code,
                                             .unit_name = product.unit_names,
                                             .barcode = product.barcode});
            guids.push_back(add.guid_auto_fixed);
            rows.push_back(add);
            rows.push_back(row(hold, 101,
                               {.guid_ref = add.guid_auto_fixed,
                                .guid_code_ref = QStringLiteral("c2"),
                                .code = QStringLiteral("c2"),
                                .price = 10,
                                .name = QStringLiteral(R"([{"code":"th","name":"ไข่ดาว"},{"code":"en","name":"Fried egg"}])"),
                                .qty = 1,
                                .qty_fixed = 1,
                                .barcode = product.barcode}));
        }
        for (int i = 0; i < lines; ++i) {
            const QString &line = guids[std::size_t(i)];
            switch (i % 4) {
            case 0:
                rows.push_back(row(hold, 2, {.guid_ref = line}));
                break;
            case 1:
                rows.push_back(row(hold, 8, {.guid_ref = line, .remark = QStringLiteral("ไม่ใส่ผัก")}));
                break;
            case 2:
                rows.push_back(row(hold, 6, {.guid_ref = line, .discount_text = QStringLiteral("10%")}));
                break;
            default:
                rows.push_back(row(hold, 5, {.guid_ref = line, .price = 33.25}));
            }
        }
        if (!objectBoxStore()->box<PosLogObjectBoxStruct>().putMany(rows).ok())
            qFatal("log not stored");
    }

    PosLogObjectBoxStruct row(const QString &hold, std::int64_t code, const PosLogOptions &options)
    {
        clock += 3;
        return PosLogObjectBoxStruct(code, 1, hold, Timestamp::fromMillis(clock), options);
    }

    // A +1 row on one of the hold's lines, as a cashier's tap makes it.
    PosLogObjectBoxStruct plusOne(const QString &hold, std::size_t turn)
    {
        const std::vector<QString> &guids = lineGuids[hold];
        return row(hold, 2, {.guid_ref = guids[turn % guids.size()]});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The fewest trees a durable append that keeps its look-ups can do with, in a raw LMDB
// environment of the same default (synced) flags beside the store: the log's records by id, and
// one tree of index entries (index id, hash of the folded text, id: 20 big-endian bytes, empty
// value) for the log's indexed texts. It holds the same rows as the store. What an append writes
// here beyond the single-tree reference of RawLmdb comes from the depth of these trees; what the
// store writes beyond this is the store's own.
class RawRecordTrees
{
public:
    RawRecordTrees(const QString &directory, int entityId) : m_entity(terminalEntity(entityId))
    {
        QDir().mkpath(directory);
        if (mdb_env_create(&m_env) != MDB_SUCCESS || mdb_env_set_maxdbs(m_env, 4) != MDB_SUCCESS ||
            mdb_env_set_mapsize(m_env, std::size_t(1) << 30) != MDB_SUCCESS ||
            mdb_env_open(m_env, QFile::encodeName(directory).constData(), MDB_NOTLS, 0664) != MDB_SUCCESS)
            std::abort();
        MDB_txn *txn = begin();
        if (mdb_dbi_open(txn, "records", MDB_CREATE, &m_records) != MDB_SUCCESS ||
            mdb_dbi_open(txn, "index", MDB_CREATE, &m_index) != MDB_SUCCESS || mdb_txn_commit(txn) != MDB_SUCCESS)
            std::abort();
    }
    ~RawRecordTrees() { mdb_env_close(m_env); }
    RawRecordTrees(const RawRecordTrees &) = delete;
    RawRecordTrees &operator=(const RawRecordTrees &) = delete;

    // The rows a store holds, by id, committed in one transaction.
    void fill(const std::vector<std::pair<std::int64_t, QByteArray>> &rows)
    {
        MDB_txn *txn = begin();
        for (const auto &[id, record] : rows)
            if (!putIn(txn, id, record))
                std::abort();
        if (mdb_txn_commit(txn) != MDB_SUCCESS)
            std::abort();
    }

    // One record with its index entries, in one synced commit.
    bool put(std::int64_t id, const QByteArray &record)
    {
        MDB_txn *txn = begin();
        if (!putIn(txn, id, record)) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == MDB_SUCCESS;
    }

    bool remove(std::int64_t id, const QByteArray &record)
    {
        MDB_txn *txn = begin();
        bench::IdKey key(id);
        MDB_val k = key.val();
        bool ok = mdb_del(txn, m_records, &k, nullptr) == MDB_SUCCESS;
        forEachEntry(id, record, [&](MDB_val &entry) { ok = ok && mdb_del(txn, m_index, &entry, nullptr) == MDB_SUCCESS; });
        if (!ok) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == MDB_SUCCESS;
    }

private:
    MDB_txn *begin()
    {
        MDB_txn *txn = nullptr;
        if (mdb_txn_begin(m_env, nullptr, 0, &txn) != MDB_SUCCESS)
            std::abort();
        return txn;
    }

    template <class Each> void forEachEntry(std::int64_t id, const QByteArray &record, Each each)
    {
        const store::RecordView view(record.constData(), std::size_t(record.size()));
        for (const store::PropertyDef &p : m_entity.properties) {
            if (p.indexId == 0 || p.type != store::PropertyType::String)
                continue;
            unsigned char bytes[20];
            std::uint64_t fields[3] = {std::uint64_t(p.indexId), store::hashFolded(store::foldText(view.getString(p.id))),
                                       std::uint64_t(id)};
            for (int i = 3; i >= 0; --i)
                bytes[i] = static_cast<unsigned char>(fields[0] >> (8 * (3 - i)));
            for (int i = 0; i < 8; ++i) {
                bytes[4 + i] = static_cast<unsigned char>(fields[1] >> (56 - 8 * i));
                bytes[12 + i] = static_cast<unsigned char>(fields[2] >> (56 - 8 * i));
            }
            MDB_val entry{sizeof bytes, bytes};
            each(entry);
        }
    }

    bool putIn(MDB_txn *txn, std::int64_t id, const QByteArray &record)
    {
        bench::IdKey key(id);
        MDB_val k = key.val();
        MDB_val v{std::size_t(record.size()), const_cast<char *>(record.constData())};
        bool ok = mdb_put(txn, m_records, &k, &v, MDB_APPEND) == MDB_SUCCESS ||
                  mdb_put(txn, m_records, &k, &v, 0) == MDB_SUCCESS;
        forEachEntry(id, record, [&](MDB_val &entry) {
            MDB_val none{};
            ok = ok && mdb_put(txn, m_index, &entry, &none, 0) == MDB_SUCCESS;
        });
        return ok;
    }

    const store::EntityDef &m_entity;
    MDB_env *m_env = nullptr;
    MDB_dbi m_records = 0;
    MDB_dbi m_index = 0;
};

// The record of a log row as the store keeps it.
QByteArray posLogRecord(const PosLogObjectBoxStruct &row)
{
    store::RecordBuilder builder(terminalEntity(store::Binding<PosLogObjectBoxStruct>::entityId).lastPropertyId);
    writePosLogRecord(row, builder);
    return builder.finish();
}

// One cashier command as the sale screen gives it: append a +1 row (a synced commit), then
// recompute the hold (replay, totals, store into its entry). The appended row is removed again
// outside the timed part, so that every round meets the same log.
void BM_CashierCommand(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString hold = holdOfLines().at(100);
    std::size_t turn = 0;
    for (auto _ : state) {
        PosLogObjectBoxStruct command = f.plusOne(hold, turn++);
        const auto start = Clock::now();
        const Result<std::int64_t> id = posLogHelper().insert(command);
        const Result<PosProcessResultModel> result = posCompileProcess(saleScreenArgs(hold));
        state.SetIterationTime(secondsSince(start));
        if (!id || !result) {
            state.SkipWithError("command failed");
            break;
        }
        benchmark::DoNotOptimize(result);
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
    }
    state.counters["lines"] = double(posHoldProcessResult()[1].posProcess.details.size());
}
BENCHMARK(BM_CashierCommand)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reading the hold's rows from the store, replaying them and forming the totals: the recompute
// of a cashier command without its commit. per_line is the time per line of the order.
void BM_Replay(benchmark::State &state)
{
    fixture();
    const int lines = int(state.range(0));
    const ProcessArgs args = saleScreenArgs(holdOfLines().at(lines));
    std::size_t shown = 0;
    for (auto _ : state) {
        PosProcess process;
        Result<PosProcessModel> order = process.process(args);
        if (!order) {
            state.SkipWithError("replay failed");
            break;
        }
        shown = order->details.size();
        benchmark::DoNotOptimize(order);
    }
    state.counters["lines"] = double(shown);
    state.counters["per_line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Replay)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same replays read the earlier way, as the reference of BM_Replay in the same run: every
// command row decoded whole, and every distinct product read whole through the product helper.
void BM_ReplayWholeRecords(benchmark::State &state)
{
    fixture();
    const int lines = int(state.range(0));
    const ProcessArgs args = saleScreenArgs(holdOfLines().at(lines));
    const ProductLookup lookup = [](const QString &barcode) {
        return productBarcodeHelper().selectByBarcodeFirst(barcode);
    };
    for (auto _ : state) {
        PosProcess process;
        Result<std::vector<PosLogObjectBoxStruct>> rows = selectOpenRows(args.holdCode, args.docMode);
        if (!rows) {
            state.SkipWithError("rows not read");
            break;
        }
        Result<PosProcessModel> order = process.replay(*rows, args, lookup, currentVatSetting());
        benchmark::DoNotOptimize(order);
    }
    state.counters["per_line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplayWholeRecords)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same replay right after a commit, as a cashier command meets it: a +1 row is appended
// (synced) before each timed replay and removed after it, neither of which is timed.
void BM_ReplayAfterCommit(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString hold = holdOfLines().at(100);
    const ProcessArgs args = saleScreenArgs(hold);
    std::size_t turn = 0;
    for (auto _ : state) {
        PosLogObjectBoxStruct command = f.plusOne(hold, turn++);
        const Result<std::int64_t> id = posLogHelper().insert(command);
        const auto start = Clock::now();
        PosProcess process;
        Result<PosProcessModel> order = process.process(args);
        state.SetIterationTime(secondsSince(start));
        if (!id || !order) {
            state.SkipWithError("command failed");
            break;
        }
        benchmark::DoNotOptimize(order);
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
    }
}
BENCHMARK(BM_ReplayAfterCommit)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first replay of an order whose products the replays have not met yet (after a start, or
// after the master-data apply changed them all): the product facts are read from the store.
void BM_ReplayProductsUnknown(benchmark::State &state)
{
    fixture();
    const ProcessArgs args = saleScreenArgs(holdOfLines().at(100));
    std::int64_t reads = 0;
    for (auto _ : state) {
        productFactsCache().clear();
        const std::int64_t before = productFactsCache().storeReads();
        const auto start = Clock::now();
        PosProcess process;
        Result<PosProcessModel> order = process.process(args);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(order);
        reads = productFactsCache().storeReads() - before;
    }
    state.counters["product_reads"] = double(reads);
}
BENCHMARK(BM_ReplayProductsUnknown)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The part of the replay that is the store query alone, as the replay reads the rows.
void BM_SelectRows(benchmark::State &state)
{
    fixture();
    const QString hold = holdOfLines().at(100);
    for (auto _ : state) {
        auto rows = selectReplayRows(*objectBoxStore(), hold, 1);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SelectRows)->Unit(benchmark::kMicrosecond);

// The totals pass alone; the order it works on is copied outside the timed part.
void BM_Totals(benchmark::State &state)
{
    fixture();
    PosProcess process;
    const PosProcessModel order = process.process(saleScreenArgs(holdOfLines().at(100))).value();
    const VatSetting vat{.isvatregister = true, .vattype = 0, .vatrate = 7};
    const QString formula = QStringLiteral("5%");
    for (auto _ : state) {
        PosProcessModel copy = order;
        const auto start = Clock::now();
        processSummery(copy, false, formula, true, vat);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Totals)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A durable append of one command row through the log's helper, against a raw LMDB put of the
// same record bytes under the same 8-byte key, synced as well, in a plain environment on the
// same disk. The two alternate row by row so that both meet the disk in the same state; each
// appended row is removed again outside the timed part. The benchmark's time is the helper's;
// helper_us, raw_us and ratio compare the two. trees_* is the same append into RawRecordTrees,
// which hold the same rows with the fewest trees that keep the log's look-ups: the part of the
// store's cost that the depth of such trees takes, whatever store holds them.
void BM_DurableAppend(benchmark::State &state)
{
    Fixture &f = fixture();
    static bench::RawLmdb raw(f.dir.filePath(QStringLiteral("raw-log")));
    static RawRecordTrees &trees = [&f]() -> RawRecordTrees & {
        static RawRecordTrees t(f.dir.filePath(QStringLiteral("raw-trees")),
                                store::Binding<PosLogObjectBoxStruct>::entityId);
        std::vector<std::pair<std::int64_t, QByteArray>> rows;
        for (const PosLogObjectBoxStruct &row : objectBoxStore()->box<PosLogObjectBoxStruct>().getAll().value())
            rows.emplace_back(row.id, posLogRecord(row));
        t.fill(rows);
        return t;
    }();
    const QString hold = holdOfLines().at(100);
    double helperSeconds = 0;
    double rawSeconds = 0;
    double treesSeconds = 0;
    bench::WriteCount helperWrites;
    bench::WriteCount rawWrites;
    bench::WriteCount treesWrites;
    std::size_t turn = 0;
    for (auto _ : state) {
        PosLogObjectBoxStruct command = f.plusOne(hold, turn++);
        bench::WriteCount before = bench::WriteCount::now();
        auto start = Clock::now();
        const Result<std::int64_t> id = posLogHelper().insert(command);
        const double helper = secondsSince(start);
        helperWrites += bench::WriteCount::now() - before;
        if (!id) {
            state.SkipWithError("append failed");
            break;
        }
        command.id = *id;
        const QByteArray bytes = posLogRecord(command);
        const bench::IdKey key(*id);
        before = bench::WriteCount::now();
        start = Clock::now();
        const bool put = raw.put(key.view(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const double reference = secondsSince(start);
        rawWrites += bench::WriteCount::now() - before;
        if (!put) {
            state.SkipWithError("raw put failed");
            break;
        }
        before = bench::WriteCount::now();
        start = Clock::now();
        const bool treesPut = trees.put(*id, bytes);
        const double inTrees = secondsSince(start);
        treesWrites += bench::WriteCount::now() - before;
        if (!treesPut) {
            state.SkipWithError("put into the raw trees failed");
            break;
        }
        helperSeconds += helper;
        rawSeconds += reference;
        treesSeconds += inTrees;
        state.SetIterationTime(helper);
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
        (void)raw.remove(key.view());
        (void)trees.remove(*id, bytes);
    }
    const double n = double(state.iterations());
    state.counters["helper_us"] = helperSeconds / n * 1e6;
    state.counters["raw_us"] = rawSeconds / n * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? helperSeconds / rawSeconds : 0;
    // Pages written per commit (the header page included) and the separate writes they took: these
    // do not depend on how busy the disk is.
    state.counters["helper_pages"] = double(helperWrites.bytes) / 4096.0 / n;
    state.counters["raw_pages"] = double(rawWrites.bytes) / 4096.0 / n;
    state.counters["helper_writes"] = double(helperWrites.calls) / n;
    state.counters["raw_writes"] = double(rawWrites.calls) / n;
    state.counters["trees_us"] = treesSeconds / n * 1e6;
    state.counters["trees_pages"] = double(treesWrites.bytes) / 4096.0 / n;
    state.counters["trees_writes"] = double(treesWrites.calls) / n;
    state.counters["ratio_trees"] = treesSeconds > 0 ? helperSeconds / treesSeconds : 0;
    state.SetLabel("store and reference on the build tree's disk");
}
BENCHMARK(BM_DurableAppend)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minSeconds(2.0));

} // namespace

BENCHMARK_MAIN();
