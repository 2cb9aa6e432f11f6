// A cashier's day on one run of the terminal: cash sales one after another on the real sale
// screen and payment page, each three scans, "pay" in exact cash, the receipt and its copy queued
// for the cashier printer and the success dialog closed. What a sale costs and what the process
// keeps must not grow with the sales already made.
//
// ZELU_BENCH_SALES sets the sales of the day (2,000 when unset), ZELU_BENCH_PRODUCTS the catalogue
// (100,000). The screens wear the terminal's theme (its style, palette and font). Counters: the
// median time of a sale for sales 100 to 200 and for the last hundred, their ratio, and the median
// processor time of the same sales; after the first hundred sales and after the last, each once
// the allocator gave back its free pages: the resident memory, its anonymous part (what the process
// itself holds, apart from the pages of the store's file it has read), the heap in use and the
// widgets alive; and the heap kept per sale in between. Run offscreen.
#include "app/signinscreens.h"
#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "payment/screen/paymenthooks.h"
#include "printing/paymentprinting.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/queuefiles.h"
#include "sale/salehooks.h"
#include "store/entities/userlogin.h"
#include "store/helpers/posloghelper.h"
#include "ui/payment/openpayscreen.h"
#include "ui/payment/payscreenpage.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/scannerlistener.h"

#include "benchcatalogue.h"
#include "benchenv.h"
#include "benchscreen.h"
#include "benchterminal.h"
#include "procfigures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>

using namespace zelu;

namespace
{

using bench::envCount;

const int kProducts = envCount("ZELU_BENCH_PRODUCTS", 100'000);
const int kSales = envCount("ZELU_BENCH_SALES", 2'000);
const QString kPrinterDevice = QStringLiteral("cashier");

using bench::runPosted;

struct Fixture {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-day-XXXXXX")};
    QPointer<ui::PayScreenPage> page;
    bool paid = false;

    Fixture()
    {
        std::vector<ProductBarcodeObjectBoxStruct> products;
        products.reserve(std::size_t(kProducts));
        for (int i = 0; i < kProducts; ++i)
            products.push_back(bench::realisticProduct(i));
        bench::openTerminalWith(dir.path(), QStringLiteral("benchday"), products);
        bench::readyToPay(kPrinterDevice);
        // As the terminal's wiring opens the payment page from the sale screen.
        saleHooks().openPayment = [this](PosScreenModeEnum mode, PosHoldProcessModel &order, int tab, int,
                                         QWidget *parent, std::function<void(bool paid)> done) {
            page = ui::openPayScreen(parent, order.code, mode, tab, [this, done = std::move(done)](bool ok) {
                done(ok);
                paid = ok;
            });
        };
    }

    int takeQueued() { return bench::takeQueued(kPrinterDevice); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QWidget *keyTarget(QWidget *screen)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : screen;
}

void scan(QWidget *screen, const QString &code)
{
    for (QChar c : code) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(keyTarget(screen), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(keyTarget(screen), &enter);
    runPosted();
}

// What the process holds at one moment of the day, once the allocator gave back what it could.
struct Held {
    double rssMiB = 0;
    double anonMiB = 0;
    double heapKiB = 0;
    int widgets = 0;
};

Held heldNow()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    Held held;
    held.heapKiB = double(info.uordblks) / 1024.0;
    held.rssMiB = bench::statusMiB(QStringLiteral("self"), "VmRSS:");
    held.anonMiB = bench::statusMiB(QStringLiteral("self"), "RssAnon:");
    held.widgets = int(QApplication::allWidgets().size());
    return held;
}

// Processor time of this thread, where the sale runs, in milliseconds: what a sale costs apart
// from waiting for the disk and for other programs on the machine.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// One sale: three scans, "pay", exact cash, to the success dialog closed. False when a step
// did not come.
bool sell(Fixture &f, ui::PosScreen &screen, int sale, QString *why)
{
    for (int line = 0; line < 3; ++line)
        scan(&screen, bench::productBarcode(((sale * 3 + line) * 7919) % kProducts));
    f.paid = false;
    screen.payScreen(ui::PayScreenPage::Cash);
    if (!f.page) {
        *why = QStringLiteral("the payment page did not open");
        return false;
    }
    f.page->setSuccessAutoCloseMs(1);
    f.page->session().cashExact();
    runPosted();
    if (!f.page->payButton()->isEnabled()) {
        *why = QStringLiteral("pay is not enabled");
        return false;
    }
    f.page->payButton()->click();
    QElapsedTimer waited;
    waited.start();
    while (!f.paid && waited.elapsed() < 10'000)
        runPosted();
    runPosted();
    if (!f.paid) {
        *why = QStringLiteral("the sale was not completed");
        return false;
    }
    if (f.takeQueued() != 2) {
        *why = QStringLiteral("the receipt and its copy were not queued");
        return false;
    }
    return true;
}

void BM_DayOfSales(benchmark::State &state)
{
    Fixture &f = fixture();
    auto screen = bench::openSaleScreen();
    f.takeQueued();

    // The first hundred (or tenth of a short day) warm the caches; the early window follows it.
    const int warm = std::min(100, std::max(1, kSales / 10));
    const int window = std::min(100, std::max(1, kSales / 10));
    std::vector<double> early;
    std::vector<double> late;
    std::vector<double> earlyCpu;
    std::vector<double> lateCpu;
    Held warmed;
    for (auto _ : state) {
        for (int sale = 0; sale < kSales; ++sale) {
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = threadCpuMs();
            QString why;
            if (!sell(f, *screen, sale, &why)) {
                state.SkipWithError(qPrintable(why));
                return;
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const double cpuMs = threadCpuMs() - cpuBefore;
            if (sale >= warm && sale < warm + window) {
                early.push_back(ms);
                earlyCpu.push_back(cpuMs);
            }
            if (sale >= kSales - window) {
                late.push_back(ms);
                lateCpu.push_back(cpuMs);
            }
            if (sale + 1 == warm)
                warmed = heldNow();
        }
        state.SetIterationTime(median(late) / 1000.0);
    }
    const Held end = heldNow();
    state.counters["sales"] = kSales;
    state.counters["early_median_ms"] = median(early);
    state.counters["late_median_ms"] = median(late);
    state.counters["late_over_early"] = median(early) > 0 ? median(late) / median(early) : 0;
    state.counters["early_cpu_median_ms"] = median(earlyCpu);
    state.counters["late_cpu_median_ms"] = median(lateCpu);
    state.counters["rss_after_warm_MiB"] = warmed.rssMiB;
    state.counters["rss_at_end_MiB"] = end.rssMiB;
    state.counters["rss_anon_after_warm_MiB"] = warmed.anonMiB;
    state.counters["rss_anon_at_end_MiB"] = end.anonMiB;
    state.counters["heap_after_warm_MiB"] = warmed.heapKiB / 1024.0;
    state.counters["heap_at_end_MiB"] = end.heapKiB / 1024.0;
    state.counters["heap_KiB_per_sale"] =
        kSales > warm ? (end.heapKiB - warmed.heapKiB) / double(kSales - warm) : 0;
    state.counters["widgets_after_warm"] = warmed.widgets;
    state.counters["widgets_at_end"] = end.widgets;
}
BENCHMARK(BM_DayOfSales)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::applyTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
