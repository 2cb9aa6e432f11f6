// What a bill costs when the store already holds many: a bill save of 3 lines against a store
// with no unsent bill and with ZELU_BENCH_UNSENT (10,000) bills not yet uploaded, as a terminal
// offline for some weeks holds them; and the upload pass's records (the sale-invoice record of
// each of 100 bills, its lines read from the store) with an empty history and with
// ZELU_BENCH_STORED_LINES (1,000,000) lines of earlier bills stored. Each store lies in the
// build tree, on the disk; every save is a synced commit.
#include "cloud/saleinvoicerecord.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/billsave.h"
#include "order/holdresults.h"
#include "store/box.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/billhelper.h"
#include "store/store.h"

#include "benchenv.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace zelu;

namespace
{

using bench::envCount;

const int kUnsent = envCount("ZELU_BENCH_UNSENT", 10'000);
const int kStoredLines = envCount("ZELU_BENCH_STORED_LINES", 1'000'000);
constexpr int kPassBills = 100;

struct OpenStore {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-billlines-XXXXXX")};
    std::unique_ptr<store::Store> store;

    OpenStore()
    {
        auto opened = openTerminalStore(dir.path());
        if (!opened)
            qFatal("store did not open");
        store = std::move(opened).value();
    }
};

BillObjectBoxStruct oldBill(int i, bool sent)
{
    BillObjectBoxStruct bill;
    bill.doc_mode = 1;
    bill.doc_number = QStringLiteral("OLD2501-%1").arg(i, 6, 10, QLatin1Char('0'));
    bill.doc_guid = QStringLiteral("old-guid-%1").arg(i);
    bill.date_time = Timestamp::now();
    bill.total_amount = 150;
    bill.pay_cash_amount = 150;
    bill.pay_json = QStringLiteral("[]");
    bill.is_sync = sent;
    return bill;
}

BillDetailObjectBoxStruct lineOf(const QString &docNumber, int line)
{
    BillDetailObjectBoxStruct l;
    l.doc_mode = 1;
    l.doc_number = docNumber;
    l.line_number = line + 1; // numbered from 1, as bill saving numbers them
    l.barcode = QStringLiteral("885%1").arg(line, 9, 10, QLatin1Char('0'));
    l.item_code = QStringLiteral("IC-%1").arg(line);
    l.item_name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัดกุ้ง %1"}])").arg(line);
    l.unit_code = QStringLiteral("PCS");
    l.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    l.qty = 1;
    l.price = 50;
    l.total_amount = 50;
    return l;
}

void storeBills(store::Store &store, int count, bool sent, int linesEach)
{
    constexpr int kBatch = 5'000;
    for (int first = 0; first < count; first += kBatch) {
        std::vector<BillObjectBoxStruct> bills;
        std::vector<BillDetailObjectBoxStruct> lines;
        for (int i = first; i < std::min(count, first + kBatch); ++i) {
            bills.push_back(oldBill(i, sent));
            for (int l = 0; l < linesEach; ++l)
                lines.push_back(lineOf(bills.back().doc_number, l));
        }
        const VoidResult put = store.runInWriteTransaction([&]() -> VoidResult {
            if (VoidResult r = store.box<BillObjectBoxStruct>().putMany(bills); !r)
                return r;
            return lines.empty() ? VoidResult{} : store.box<BillDetailObjectBoxStruct>().putMany(lines);
        });
        if (!put)
            qFatal("bills not stored");
    }
}

// A paid order of 3 lines on hold "0".
PosHoldProcessModel paidOrder()
{
    PosHoldProcessModel hold(QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        PosProcessDetailModel d;
        d.guid = QStringLiteral("line-%1").arg(i);
        d.barcode = QStringLiteral("885%1").arg(i, 9, 10, QLatin1Char('0'));
        d.item_code = QStringLiteral("IC-%1").arg(i);
        d.item_name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
        d.unit_code = QStringLiteral("PCS");
        d.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
        d.qty = 1;
        d.price = 50;
        d.total_amount = 50;
        hold.posProcess.details.push_back(d);
    }
    hold.posProcess.total_amount = 150;
    return hold;
}

// One save of a 3-line cash bill (header, lines, payments, the hold's rows marked) with
// range(0) unsent bills already in the store.
void BM_SaveBill(benchmark::State &state)
{
    OpenStore s;
    storeBills(*s.store, int(state.range(0)), false, 0);
    const PosHoldProcessModel hold = paidOrder();
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("สมศรี");
    SaveBillInput input;
    input.cashAmount = 150;
    input.holdCode = QStringLiteral("0");
    input.total = 150;
    input.totalAfterDiscount = 150;
    input.cashier = cashier;
    BillNumberSeed seed;
    seed.plan = billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-#####"), QDate::currentDate());
    for (auto _ : state) {
        const auto saved = writeBill(*s.store, seed, input, PosPayModel(), hold);
        if (!saved)
            state.SkipWithError(qPrintable(saved.error().toString()));
    }
    state.counters["unsent"] = double(state.range(0));
}
BENCHMARK(BM_SaveBill)->Arg(0)->Arg(kUnsent)->Unit(benchmark::kMillisecond);

// The records of an upload pass of 100 bills of 3 lines each, every bill's lines read from the
// store, with range(0) lines of earlier (sent) bills stored beside them.
void BM_UploadPassRecords(benchmark::State &state)
{
    OpenStore s;
    const int history = int(state.range(0));
    storeBills(*s.store, history / 120, true, 120);
    std::vector<BillObjectBoxStruct> bills;
    for (int i = 0; i < kPassBills; ++i) {
        BillObjectBoxStruct bill = oldBill(1'000'000 + i, false);
        bill.doc_number = QStringLiteral("POS2512-%1").arg(i, 5, 10, QLatin1Char('0'));
        bills.push_back(bill);
    }
    std::vector<BillDetailObjectBoxStruct> lines;
    for (const BillObjectBoxStruct &bill : bills)
        for (int l = 0; l < 3; ++l)
            lines.push_back(lineOf(bill.doc_number, l));
    if (!s.store->box<BillObjectBoxStruct>().putMany(bills) ||
        !s.store->box<BillDetailObjectBoxStruct>().putMany(lines))
        qFatal("bills not stored");
    PosConfigModel config;
    config.code = QStringLiteral("POS01");
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const BillObjectBoxStruct &bill : bills) {
            const Result<Json> record = cloud::buildSaleInvoice(*s.store, bill, config);
            if (!record) {
                state.SkipWithError(qPrintable(record.error().toString()));
                return;
            }
            bytes += record->size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["storedLines"] = double(history);
}
BENCHMARK(BM_UploadPassRecords)->Arg(0)->Arg(kStoredLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
