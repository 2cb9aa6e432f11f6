// The cost a bill's number adds to its save, with 0, 10,000 and 100,000 bills stored: the
// number is taken and the header written in one write transaction, which is then rolled back so
// that every iteration meets the same history. "kept" runs with the running number the bill
// saving keeps beside the bills; "scan" without it, as the numbering went before (it reads and
// sorts every bill of the prefix). BM_BillSave times a whole bill save as the payment screen
// makes it (number, header, eight lines, one durable commit); the saved bill is removed again
// outside the timed part, so the history keeps its size. The stores lie in a folder on the disk
// of the build tree, not on tmpfs.

#include "order/billnumber.h"
#include "order/billsave.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>

#include <chrono>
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
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto saved = writeBill(store, order.seed, order.input, PosPayModel(), order.hold);
        const auto stop = std::chrono::steady_clock::now();
        if (!saved) {
            state.SkipWithError(saved.error().message.toStdString().c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        (void)store.runInWriteTransaction([&]() -> VoidResult {
            auto removeSaved = [&](auto box, const auto &docNumber) -> VoidResult {
                auto removed = box.query(docNumber.equals(saved->docNumber)).build().remove();
                return removed ? VoidResult{} : VoidResult(removed.error());
            };
            if (VoidResult r = removeSaved(store.box<BillObjectBoxStruct>(), BillObjectBoxStruct_::doc_number); !r)
                return r;
            return removeSaved(store.box<BillDetailObjectBoxStruct>(), BillDetailObjectBoxStruct_::doc_number);
        });
    }
}

} // namespace

BENCHMARK(BM_BillNumberAndHeader)
    ->ArgsProduct({{0, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillSave)->Arg(0)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
