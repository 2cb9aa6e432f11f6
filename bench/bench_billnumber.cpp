// The cost a bill's number adds to its save, with 0, 10,000 and 100,000 bills stored: the
// number is taken and the header written in one write transaction, which is then rolled back so
// that every iteration meets the same history. "kept" runs with the running number the bill
// saving keeps beside the bills; "scan" without it, as the numbering went before (it reads and
// sorts every bill of the prefix). BM_BillSave times a whole bill save as the payment screen
// makes it (number, header, eight lines, one durable commit); the saved bill is removed again
// outside the timed part, so the history keeps its size. Beside it, in the same run, the same
// commit goes into a raw LMDB environment that holds the same history in the same trees, with
// nothing of the store around it: what growth both show comes from the trees themselves (so
// does BM_RawNumberAndHeader beside BM_BillNumberAndHeader). The stores lie in a folder on the
// disk of the build tree, not on tmpfs.

#include "rawlmdb.h"
#include "writecount.h"

#include "order/billnumber.h"
#include "order/billsave.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/terminalmodel.h"
#include "store/record.h"
#include "store/store.h"
#include "store/textfold.h"

#include <benchmark/benchmark.h>

#include <lmdb.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

using namespace zelu;

namespace
{

const BillNumberPlan &plan()
{
    static const BillNumberPlan p = billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-######"),
                                                   QDate(2026, 12, 14));
    return p;
}

BillObjectBoxStruct sampleBill(const QString &number)
{
    BillObjectBoxStruct bill;
    bill.doc_number = number;
    bill.doc_mode = 1;
    bill.customer_name = QStringLiteral("ลูกค้าทั่วไป");
    bill.cashier_code = QStringLiteral("E001");
    bill.cashier_name = QStringLiteral("สมชาย ใจดี");
    bill.total_amount = 1234.5;
    bill.pay_cash_amount = 1300;
    bill.pay_json = QStringLiteral("[]");
    bill.is_sync = true; // the history of a terminal has been uploaded; only the latest bills wait
    return bill;
}

struct History {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-billnumber-XXXXXX")};
    std::unique_ptr<store::Store> store;
};

// One store per history size and kind of run, filled once.
store::Store &history(int bills, bool kept)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<History>> all;
    auto &h = all[{bills, kept}];
    if (!h) {
        h = std::make_unique<History>();
        h->store = std::move(openTerminalStore(h->dir.path()).value());
        std::vector<BillObjectBoxStruct> batch;
        for (int i = 0; i < bills; ++i) {
            batch.push_back(sampleBill(composeBillNumber(plan(), i)));
            if (batch.size() == 5000 || i + 1 == bills) {
                (void)h->store->box<BillObjectBoxStruct>().putMany(batch);
                batch.clear();
            }
        }
    }
    return *h->store;
}

template <class T, class Write> QByteArray recordOf(const T &object, Write write)
{
    store::RecordBuilder builder(terminalEntity(store::Binding<T>::entityId).lastPropertyId);
    write(object, builder);
    return builder.finish();
}

MDB_val valOf(const QByteArray &bytes)
{
    return MDB_val{std::size_t(bytes.size()), const_cast<char *>(bytes.constData())};
}

void check(int rc)
{
    if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
        std::abort();
}

// The trees a bill save writes, in a raw LMDB environment of the same default (synced) flags:
// the bills by id, their index entries under the same 8-byte keys (number, key, sync flag), a
// kept value, the lines by id. It holds the same history as the store it stands beside.
class RawBillTrees
{
public:
    RawBillTrees()
    {
        check(mdb_env_create(&m_env));
        check(mdb_env_set_maxdbs(m_env, 8));
        check(mdb_env_set_mapsize(m_env, std::size_t(1) << 30));
        check(mdb_env_open(m_env, QFile::encodeName(m_dir.path()).constData(), MDB_NOTLS, 0664));
        MDB_txn *txn = begin();
        check(mdb_dbi_open(txn, "bills", MDB_CREATE, &m_bills));
        check(mdb_dbi_open(txn, "lines", MDB_CREATE, &m_lines));
        check(mdb_dbi_open(txn, "meta", MDB_CREATE, &m_meta));
        for (MDB_dbi &index : m_indexes)
            check(mdb_dbi_open(txn, QByteArray("i" + QByteArray::number(int(&index - m_indexes))).constData(),
                               MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED, &index));
        check(mdb_txn_commit(txn));
    }
    ~RawBillTrees() { mdb_env_close(m_env); }
    RawBillTrees(const RawBillTrees &) = delete;
    RawBillTrees &operator=(const RawBillTrees &) = delete;

    // One transaction: the bill under the next id, its index entries, the kept value, its lines.
    void save(const BillObjectBoxStruct &bill, const std::vector<QByteArray> &lines)
    {
        MDB_txn *txn = begin();
        putBill(txn, bill);
        const QByteArray keptKey("kept/billnumber/pos2612-");
        const QByteArray kept = QByteArray::number(m_lastBill);
        MDB_val k = valOf(keptKey);
        MDB_val v = valOf(kept);
        check(mdb_put(txn, m_meta, &k, &v, 0));
        for (const QByteArray &line : lines)
            putAppended(txn, m_lines, ++m_lastLine, line);
        check(mdb_txn_commit(txn));
    }

    // What the store reads and writes to number and write a header, in a transaction given up
    // at the end: the kept number, the index entry of the next number, the last id, the index
    // entry of the bill's key, then the bill with its index entries and the kept number.
    void numberAndHeader(BillObjectBoxStruct bill)
    {
        MDB_txn *txn = begin();
        const QByteArray keptKey("kept/billnumber/pos2612-");
        MDB_val k = valOf(keptKey);
        MDB_val v{};
        check(mdb_get(txn, m_meta, &k, &v));
        forEachIndexKey(bill, [&](MDB_dbi index, std::uint64_t hash) {
            if (index == m_indexes[2])
                return;
            MDB_val hk{sizeof hash, &hash};
            MDB_val ids{};
            check(mdb_get(txn, index, &hk, &ids));
        });
        MDB_cursor *cursor = nullptr;
        check(mdb_cursor_open(txn, m_bills, &cursor));
        check(mdb_cursor_get(cursor, &k, &v, MDB_LAST));
        mdb_cursor_close(cursor);
        putBill(txn, bill);
        --m_lastBill;
        const QByteArray kept = QByteArray::number(m_lastBill + 1);
        k = valOf(keptKey);
        v = valOf(kept);
        check(mdb_put(txn, m_meta, &k, &v, 0));
        mdb_txn_abort(txn);
    }

    // Takes the last save away again, in a transaction of its own.
    void removeLast(const BillObjectBoxStruct &bill, std::size_t lines)
    {
        MDB_txn *txn = begin();
        forEachIndexKey(bill, [&](MDB_dbi index, std::uint64_t hash) {
            bench::IdKey id(m_lastBill);
            MDB_val k{sizeof hash, &hash};
            MDB_val v = id.val();
            check(mdb_del(txn, index, &k, &v));
        });
        bench::IdKey id(m_lastBill--);
        MDB_val k = id.val();
        check(mdb_del(txn, m_bills, &k, nullptr));
        for (std::size_t i = 0; i < lines; ++i) {
            bench::IdKey line(m_lastLine--);
            MDB_val lk = line.val();
            check(mdb_del(txn, m_lines, &lk, nullptr));
        }
        check(mdb_txn_commit(txn));
    }

    // The history: `bills` bills, committed 5,000 at a time as the store's is.
    void fill(int bills, const std::function<BillObjectBoxStruct(int)> &billAt)
    {
        for (int i = 0; i < bills; i += 5000) {
            MDB_txn *txn = begin();
            for (int j = i; j < std::min(bills, i + 5000); ++j)
                putBill(txn, billAt(j));
            check(mdb_txn_commit(txn));
        }
    }

private:
    MDB_txn *begin()
    {
        MDB_txn *txn = nullptr;
        check(mdb_txn_begin(m_env, nullptr, 0, &txn));
        return txn;
    }

    void putAppended(MDB_txn *txn, MDB_dbi dbi, std::int64_t id, const QByteArray &bytes)
    {
        bench::IdKey key(id);
        MDB_val k = key.val();
        MDB_val v = valOf(bytes);
        check(mdb_put(txn, dbi, &k, &v, MDB_APPEND));
    }

    template <class Each> void forEachIndexKey(const BillObjectBoxStruct &bill, Each each)
    {
        each(m_indexes[0], store::hashFolded(store::foldText(bill.doc_number)));
        each(m_indexes[1], store::hashFolded(store::foldText(bill.doc_guid)));
        each(m_indexes[2], store::hashFolded(bill.is_sync ? "1" : "0"));
    }

    void putBill(MDB_txn *txn, BillObjectBoxStruct bill)
    {
        bill.id = ++m_lastBill;
        putAppended(txn, m_bills, bill.id, recordOf(bill, writeBillRecord));
        forEachIndexKey(bill, [&](MDB_dbi index, std::uint64_t hash) {
            bench::IdKey id(bill.id);
            MDB_val k{sizeof hash, &hash};
            MDB_val v = id.val();
            check(mdb_put(txn, index, &k, &v, MDB_NODUPDATA));
        });
    }

    QTemporaryDir m_dir{QStringLiteral(ZELU_BENCH_DIR "/bench-billnumber-raw-XXXXXX")};
    MDB_env *m_env = nullptr;
    MDB_dbi m_bills = 0;
    MDB_dbi m_lines = 0;
    MDB_dbi m_meta = 0;
    MDB_dbi m_indexes[3] = {};
    std::int64_t m_lastBill = 0;
    std::int64_t m_lastLine = 0;
};

// The raw trees of each history size, filled once.
RawBillTrees &rawHistory(int bills)
{
    static std::map<int, std::unique_ptr<RawBillTrees>> all;
    auto &raw = all[bills];
    if (!raw) {
        raw = std::make_unique<RawBillTrees>();
        raw->fill(bills, [](int i) { return sampleBill(composeBillNumber(plan(), i)); });
    }
    return *raw;
}

void BM_BillNumberAndHeader(benchmark::State &state)
{
    const int bills = int(state.range(0));
    const bool kept = state.range(1) != 0;
    store::Store &store = history(bills, kept);
    if (bills > 0 && kept)
        (void)keepRunningNumber(store, plan(), composeBillNumber(plan(), bills - 1)); // the last stored
    BillObjectBoxStruct header = sampleBill(QString());
    const Error rollBack{QStringLiteral("bench"), QString()};
    for (auto _ : state) {
        (void)store.runInWriteTransaction([&]() -> VoidResult {
            const auto last = lastStoredRunningNumber(store, plan());
            if (!last)
                return last.error();
            header.id = 0;
            header.doc_number = composeBillNumber(plan(), last->value_or(0));
            if (auto put = store.box<BillObjectBoxStruct>().put(header); !put)
                return put.error();
            if (kept)
                (void)keepRunningNumber(store, plan(), header.doc_number);
            return rollBack;
        });
    }
    state.SetLabel(kept ? "kept" : "scan");
}

// The reference of BM_BillNumberAndHeader: the same reads and writes on the raw trees of the
// same history, given up at the end, with the header's record built as the store builds it.
void BM_RawNumberAndHeader(benchmark::State &state)
{
    const int bills = int(state.range(0));
    RawBillTrees &raw = rawHistory(bills);
    BillObjectBoxStruct header = sampleBill(composeBillNumber(plan(), bills));
    for (auto _ : state)
        raw.numberAndHeader(header);
    state.SetLabel("raw trees");
}

// An open order of eight lines paid in cash, as the payment screen hands it to the save.
struct PaidOrder {
    PosHoldProcessModel hold{QStringLiteral("T-5")};
    SaveBillInput input;
    BillNumberSeed seed;

    PaidOrder()
    {
        PosProcessDetailModel line;
        line.guid = QStringLiteral("line-1");
        line.barcode = QStringLiteral("8850001");
        line.item_name = QStringLiteral("ข้าวผัดกุ้ง");
        line.qty = 1;
        line.price = 65;
        line.total_amount = 65;
        line.total_amount_with_extra = 65;
        hold.posProcess.details.assign(8, line);
        hold.posProcess.total_piece = 8;
        hold.posProcess.total_amount = 520;
        hold.posProcess.total_amount_pay = 520;
        input.holdCode = QStringLiteral("T-5");
        input.cashAmount = 520;
        input.total = 520;
        input.totalAfterDiscount = 520;
        EmployeeObjectBoxStruct cashier;
        cashier.code = QStringLiteral("E001");
        input.cashier = cashier;
        seed.plan = plan();
    }
};

void BM_BillSave(benchmark::State &state)
{
    const int bills = int(state.range(0));
    store::Store &store = history(bills, true);
    if (bills > 0)
        (void)keepRunningNumber(store, plan(), composeBillNumber(plan(), bills - 1));
    const PaidOrder order;
    RawBillTrees *raw = &rawHistory(bills);
    std::vector<QByteArray> rawLines;
    for (const BillDetailObjectBoxStruct &line :
         billLines(order.hold.posProcess, order.input.docMode, composeBillNumber(plan(), bills)))
        rawLines.push_back(recordOf(line, writeBillDetailRecord));
    bench::WriteCount written;
    bench::WriteCount rawWritten;
    double storeSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        const bench::WriteCount before = bench::WriteCount::now();
        const auto start = std::chrono::steady_clock::now();
        auto saved = writeBill(store, order.seed, order.input, PosPayModel(), order.hold);
        const auto stop = std::chrono::steady_clock::now();
        written += bench::WriteCount::now() - before;
        if (!saved) {
            state.SkipWithError(saved.error().message.toStdString().c_str());
            break;
        }
        const double storeTime = std::chrono::duration<double>(stop - start).count();
        state.SetIterationTime(storeTime);
        storeSeconds += storeTime;
        (void)store.runInWriteTransaction([&]() -> VoidResult {
            auto removeSaved = [&](auto box, const auto &docNumber) -> VoidResult {
                auto removed = box.query(docNumber.equals(saved->docNumber)).build().remove();
                return removed ? VoidResult{} : VoidResult(removed.error());
            };
            if (VoidResult r = removeSaved(store.box<BillObjectBoxStruct>(), BillObjectBoxStruct_::doc_number); !r)
                return r;
            return removeSaved(store.box<BillDetailObjectBoxStruct>(), BillDetailObjectBoxStruct_::doc_number);
        });

        BillObjectBoxStruct rawBill =
            billHeader(order.input, PosPayModel(), order.hold, saved->docNumber, saved->docDate);
        const bench::WriteCount rawBefore = bench::WriteCount::now();
        const auto rawStart = std::chrono::steady_clock::now();
        raw->save(rawBill, rawLines);
        rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - rawStart).count();
        rawWritten += bench::WriteCount::now() - rawBefore;
        raw->removeLast(rawBill, rawLines.size());
    }
    // The pages the commit wrote (its header page included) and the separate writes they took.
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pages"] = double(written.bytes) / 4096.0 / n;
    state.counters["writes"] = double(written.calls) / n;
    state.counters["raw_pages"] = double(rawWritten.bytes) / 4096.0 / n;
    state.counters["raw_writes"] = double(rawWritten.calls) / n;
    state.counters["store_us"] = storeSeconds / n * 1e6;
    state.counters["raw_us"] = rawSeconds / n * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? storeSeconds / rawSeconds : 0;
    state.SetLabel("store and raw trees on the build tree's disk");
}

} // namespace

BENCHMARK(BM_BillNumberAndHeader)
    ->ArgsProduct({{0, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawNumberAndHeader)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillSave)->Arg(0)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
