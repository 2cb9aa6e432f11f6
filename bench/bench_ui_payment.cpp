// The payment screen at a big shop's scale: from "pay" pressed on the real payment page to the
// receipt and its copy in the cashier printer's queue, for a 3-line and a 120-line bill. The bill
// is saved durably first, then rendered, rastered and queued as PNG files, as the terminal does
// with a network printer. The catalogue holds ZELU_BENCH_PRODUCTS products (100,000 by default).
// Run offscreen.
#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/holdresults.h"
#include "payment/screen/paymenthooks.h"
#include "printing/paymentprinting.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/queuefiles.h"
#include "sale/posscreenstate.h"
#include "store/box.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/userlogin.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"
#include "ui/payment/openpayscreen.h"
#include "ui/payment/payscreenpage.h"

#include "benchcatalogue.h"
#include "benchscreen.h"
#include "benchterminal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "benchenv.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace zelu;

namespace
{

using bench::envCount;

const int kProducts = envCount("ZELU_BENCH_PRODUCTS", 100'000);
const QString kPrinterDevice = QStringLiteral("cashier");

struct Fixture {
    QTemporaryDir dir;

    Fixture()
    {
        std::vector<ProductBarcodeObjectBoxStruct> products;
        products.reserve(std::size_t(kProducts));
        for (int i = 0; i < kProducts; ++i)
            products.push_back(bench::realisticProduct(i));
        bench::openTerminalWith(dir.path(), QStringLiteral("benchpay"), products);
        bench::readyToPay(kPrinterDevice);
    }

    // The open order "0" with `lines` different products, each added once, as scans make it;
    // each `round` sells other products, so that no receipt repeats the one before.
    void order(PosScreenState &state, int lines, int round)
    {
        appState().activeHoldCode = QStringLiteral("0");
        (void)posLogHelper().deleteByHoldCode(QStringLiteral("0"));
        for (int i = 0; i < lines; ++i)
            (void)state.logInsert(salecommand::addItem, QString(),
                                  {.barcode = bench::productBarcode(((round * lines + i) * 7919) % kProducts),
                                   .qty = QStringLiteral("1")});
    }

    int takeQueued() { return bench::takeQueued(kPrinterDevice); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

using bench::runPosted;

// "pay" pressed on the payment page of an order of range(0) lines paid in exact cash, to the
// bill saved and the receipt and its copy queued for the cashier printer: the completion reports
// once both are queued (the success dialog is made then, and drawn after).
void BM_PayToReceiptQueued(benchmark::State &state)
{
    Fixture &f = fixture();
    const int lines = int(state.range(0));
    QWidget window;
    window.resize(1366, 768);
    window.show();
    PosScreenState sale(PosScreenModeEnum::posSale);
    f.takeQueued();
    int queued = 0;
    int round = 0;
    for (auto _ : state) {
        f.order(sale, lines, round++);
        bool done = false;
        ui::PayScreenPage *page = ui::openPayScreen(&window, QStringLiteral("0"), PosScreenModeEnum::posSale,
                                                    ui::PayScreenPage::Cash, [&done](bool) { done = true; });
        page->setSuccessAutoCloseMs(1);
        page->session().cashExact();
        for (int i = 0; i < 3; ++i)
            runPosted();
        if (!page->payButton()->isEnabled())
            state.SkipWithError("pay is not enabled");
        bool printed = false;
        QElapsedTimer clock;
        QObject::connect(&page->session(), &PaymentSession::completionFinished, page,
                         [&printed, &clock, &state](const PayCompletionResult &result) {
                             state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
                             printed = true;
                             if (result.printError)
                                 qWarning() << result.printError->toString();
                         });
        clock.start();
        page->payButton()->click();
        for (int turn = 0; turn < 100 && !printed; ++turn)
            runPosted();
        if (!printed)
            state.SkipWithError("the bill was not printed");
        queued += f.takeQueued();
        QElapsedTimer closing;
        closing.start();
        while (!done && closing.elapsed() < 5000)
            runPosted();
        if (!done)
            state.SkipWithError("the success dialog did not close");
        runPosted();
    }
    state.counters["queuedPerPay"] = double(queued) / double(state.iterations());
    if (queued != 2 * int(state.iterations()))
        state.SkipWithError("the receipt and its copy were not queued");
}
BENCHMARK(BM_PayToReceiptQueued)->Arg(3)->Arg(120)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lines of earlier bills, as a shop's history holds them after a year: ZELU_BENCH_STORED_LINES
// lines (1,000,000 when unset) of bills of 120 lines each, stored once, untimed.
void storeBillHistory()
{
    static bool stored = false;
    if (stored)
        return;
    stored = true;
    const int lines = envCount("ZELU_BENCH_STORED_LINES", 1'000'000);
    constexpr int kBatch = 20'000;
    auto box = objectBoxStore()->box<BillDetailObjectBoxStruct>();
    for (int first = 0; first < lines; first += kBatch) {
        std::vector<BillDetailObjectBoxStruct> batch;
        for (int i = first; i < std::min(lines, first + kBatch); ++i) {
            BillDetailObjectBoxStruct line;
            line.doc_mode = 1;
            line.doc_number = QStringLiteral("OLD2501-%1").arg(i / 120, 6, 10, QLatin1Char('0'));
            line.line_number = i % 120;
            line.barcode = bench::productBarcode(i % kProducts);
            line.item_code = QStringLiteral("IC-%1").arg(i % kProducts);
            line.item_name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัดกุ้ง %1"}])").arg(i % kProducts);
            line.unit_code = QStringLiteral("PCS");
            line.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
            line.qty = 1;
            line.price = 50;
            line.total_amount = 50;
            batch.push_back(std::move(line));
        }
        if (!box.putMany(batch).ok())
            qFatal("bill history not stored");
    }
}

// The same pay to receipt queued with the lines of a year of earlier bills in the store: the
// receipt, its copy and the bill's record read the paid bill's lines alone.
void BM_PayToReceiptQueuedAfterHistory(benchmark::State &state)
{
    fixture();
    storeBillHistory();
    BM_PayToReceiptQueued(state);
    state.counters["storedLines"] = double(envCount("ZELU_BENCH_STORED_LINES", 1'000'000));
}
BENCHMARK(BM_PayToReceiptQueuedAfterHistory)->Arg(120)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
