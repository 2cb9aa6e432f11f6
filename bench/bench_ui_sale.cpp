// The sale screen's own work on a large terminal: a scan on a 100-line order (row stored,
// order replayed, order list updated), the search holders' look-ups, the product text search
// from the typed text to the rows on screen (on the store and on the in-memory index), building
// that index, opening a category of 2,000 products, and re-showing a 300-line order list after
// one command. The catalogue holds 100,000 products. Run offscreen.
//
// The BM_Screen* benchmarks drive the whole sale screen as the terminal shows it, its 1,000
// categories in the category row: the scanner's Enter to the order list painted for lines 100 to
// 500, the resident memory over those scans, a search key to the list shown, and opening the
// screen to its first paint. ZELU_BENCH_PRODUCTS, ZELU_BENCH_CATEGORIES and ZELU_BENCH_LINES make
// the fixture small for a quick run (CI's smoke run); the defaults are a big shop's.
#include "sale/catalogue.h"
#include "sale/posscreenstate.h"
#include "sale/productsearch.h"
#include "sale/searchholders.h"
#include "ui/sale/cataloguepanel.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/searchpanels.h"

#include "common/debounce.h"

#include "common/appstate.h"
#include "order/holdresults.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"

#include "store/helpers/cataloguehelpers.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/scannerlistener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include "benchenv.h"
#include "benchscreen.h"
#include "benchterminal.h"
#include "procfigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace zelu;

namespace
{

using bench::envCount;

const int kProducts = envCount("ZELU_BENCH_PRODUCTS", 100'000);
const int kCategories = envCount("ZELU_BENCH_CATEGORIES", 1'000);
constexpr int kEmployees = 2'000;

QString barcodeOf(int i)
{
    return QStringLiteral("885%1").arg(i, 9, 10, QLatin1Char('0'));
}

struct Fixture {
    QTemporaryDir dir;

    Fixture()
    {
        std::vector<ProductBarcodeObjectBoxStruct> products(kProducts);
        static const char *words[] = {"ข้าวผัด", "ต้มยำ", "ชาเย็น", "ก๋วยเตี๋ยว", "ผัดไทย", "กาแฟ", "noodle", "rice"};
        for (int i = 0; i < kProducts; ++i) {
            ProductBarcodeObjectBoxStruct &p = products[std::size_t(i)];
            p.barcode = barcodeOf(i);
            p.guid_fixed = QStringLiteral("guid-%1").arg(i);
            p.item_code = QStringLiteral("IC-%1").arg(i);
            const QString name = QString::fromUtf8(words[i % 8]) + QStringLiteral(" %1").arg(i);
            p.names = QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(name);
            p.name_all = name;
            p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
            p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(40 + i % 60);
            p.options_json = QStringLiteral("[]");
        }
        bench::openTerminalWith(dir.path(), QStringLiteral("benchsale"), products);
        std::vector<EmployeeObjectBoxStruct> staff(kEmployees);
        for (int i = 0; i < kEmployees; ++i) {
            staff[std::size_t(i)].guidfixed = QStringLiteral("e%1").arg(i);
            staff[std::size_t(i)].code = QStringLiteral("E%1").arg(i);
            staff[std::size_t(i)].name = QStringLiteral("พนักงาน %1").arg(i);
            staff[std::size_t(i)].is_enabled = i % 10 != 0;
        }
        if (!employeeHelper().insertMany(staff).ok())
            qFatal("staff not stored");
        // The top level of the tree: kCategories categories sharing the products out in turn.
        std::vector<ProductCategoryObjectBoxStruct> tree(static_cast<std::size_t>(kCategories));
        std::vector<QStringList> codes(static_cast<std::size_t>(kCategories));
        for (int i = 0; i < kProducts; ++i)
            codes[std::size_t(i % kCategories)].append(
                QStringLiteral(R"({"barcode":"%1"})").arg(barcodeOf(i)));
        for (int c = 0; c < kCategories; ++c) {
            ProductCategoryObjectBoxStruct &category = tree[std::size_t(c)];
            category.guid_fixed = QStringLiteral("cat-%1").arg(c);
            category.names = QStringLiteral(R"([{"code":"th","name":"หมวด %1"}])").arg(c);
            category.xorder = c;
            category.colorselecthex = QStringLiteral("#FFE082");
            category.codelist =
                QLatin1Char('[') + codes[std::size_t(c)].join(QLatin1Char(',')) + QLatin1Char(']');
        }
        if (!ProductCategoryHelper().insertMany(tree).ok())
            qFatal("categories not stored");
    }

    // The order on slot "0" with `lines` different products, each added once.
    void order(PosScreenState &state, int lines)
    {
        appState().activeHoldCode = QStringLiteral("0");
        (void)posLogHelper().deleteByHoldCode(QStringLiteral("0"));
        for (int i = 0; i < lines; ++i)
            (void)state.logInsert(salecommand::addItem, QString(),
                                  {.barcode = barcodeOf(i * 7), .qty = QStringLiteral("1")});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A scan of a new product on a 100-line order: the row stored durably, the order replayed and
// the order list updated with the new line. The row is taken out again, untimed, so every round
// sees 100 lines.
void BM_ScanToOrderList(benchmark::State &state)
{
    Fixture &f = fixture();
    PosScreenState screen(PosScreenModeEnum::posSale);
    f.order(screen, 100);
    ui::OrderListPanel list(screen);
    list.resize(700, 900);
    QObject::connect(&screen, &PosScreenState::changed, &list, [&list] { list.refresh(); });
    int i = 0;
    for (auto _ : state) {
        const QString code = barcodeOf(kProducts / 2 + (i++ % std::min(1000, kProducts / 2)));
        const auto start = std::chrono::steady_clock::now();
        screen.onScan(code);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (list.model()->rowCount() != 101)
            state.SkipWithError("the new line is not shown");
        auto rows = posLogHelper().selectByGuidFixed(screen.activeHold()->activeLineGuid);
        if (rows)
            for (const PosLogObjectBoxStruct &row : *rows)
                (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(row.id);
        screen.processEvent(QString(), QStringLiteral("0"));
    }
}
BENCHMARK(BM_ScanToOrderList)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The durable commit of one row alone, to take off the figure above.
void BM_StoreOneRow(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        PosLogObjectBoxStruct row(1, 1, QStringLiteral("9"), Timestamp::now(),
                                  {.qty = 1, .barcode = barcodeOf(1)});
        const auto start = std::chrono::steady_clock::now();
        auto id = posLogHelper().insert(row);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (id)
            (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(*id);
    }
}
BENCHMARK(BM_StoreOneRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The search holder on the store's own search, for comparison with the index below.
void BM_ProductSearch(benchmark::State &state)
{
    fixture();
    productTextSearch() = nullptr;
    FindItemByCodeNameBarcodeBloc bloc;
    static const char *texts[] = {"ต้มยำ 12", "IC-4711", "885000099", "noodle 9"};
    int i = 0;
    for (auto _ : state) {
        bloc.start(QString::fromUtf8(texts[i++ % 4]));
        benchmark::DoNotOptimize(bloc.results().size());
    }
}
BENCHMARK(BM_ProductSearch)->Unit(benchmark::kMillisecond);

// What the cashier types: Thai with a number, a product code, part of a barcode, Latin with a
// number, a word in a tenth of the products, and words in no product (Latin, Thai).
const char *const kTyped[] = {"ต้มยำ 12", "IC-4711", "885000099", "noodle 9",
                              "ข้าวผัด",   "rice",    "pizza",     "พิซซ่า"};

// Building the index from the 100,000 products, as start-up does once the store opens.
void BM_SearchIndexBuild(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        if (!saleProductSearch().build(*objectBoxStore()).ok())
            state.SkipWithError("index not built");
    const SaleProductSearch::BuildFigures &figures = saleProductSearch().lastBuild();
    state.counters["products"] = double(figures.products);
    state.counters["MiB"] = double(figures.bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SearchIndexBuild)->Iterations(3)->Unit(benchmark::kMillisecond);

// The index alone: the matching products read from the store, at most 50.
void BM_SearchOnIndex(benchmark::State &state)
{
    fixture();
    const QString text = QString::fromUtf8(kTyped[state.range(0)]);
    std::size_t found = 0;
    for (auto _ : state) {
        auto products = saleProductSearch().search(text, FindItemByCodeNameBarcodeBloc::searchLimit);
        if (!products)
            state.SkipWithError("search failed");
        else
            found = products->size();
    }
    state.counters["found"] = double(found);
    state.SetLabel(kTyped[state.range(0)]);
}
BENCHMARK(BM_SearchOnIndex)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// Key to list: the debounced search fires with the typed text, the screen's search holder asks
// the index, and the search panel lays out and draws its rows.
void BM_SearchKeyToList(benchmark::State &state)
{
    fixture();
    installProductSearch();
    // The index is built at start-up, before the first key.
    if (!saleProductSearch().builtFor(objectBoxStore()) && !saleProductSearch().build(*objectBoxStore()).ok())
        state.SkipWithError("index not built");
    PosScreenState screen(PosScreenModeEnum::posSale);
    ui::SharedSearch shared;
    QObject owner;
    shared.debounce = new Debounce(&owner);
    FindItemByCodeNameBarcodeBloc search;
    ui::ProductSearchPanel panel(screen, shared, search);
    panel.resize(700, 900);
    panel.show();
    QCoreApplication::processEvents();
    const QString text = QString::fromUtf8(kTyped[state.range(0)]);
    int &drawn = panel.rowDelegate()->paintedRows;
    drawn = 0;
    for (auto _ : state) {
        shared.text = text;
        panel.search();
        QCoreApplication::processEvents();
        panel.list()->viewport()->repaint(); // what the next frame shows, drawn now
    }
    state.counters["rows"] = double(panel.rows().size());
    // The rows on screen are drawn after every key; those below only when scrolled to.
    state.counters["drawnPerKey"] = double(drawn) / double(state.iterations());
    if (!panel.rows().isEmpty() && drawn < state.iterations())
        state.SkipWithError("the rows are not drawn");
    state.SetLabel(kTyped[state.range(0)]);
    productTextSearch() = nullptr;
}
BENCHMARK(BM_SearchKeyToList)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_EmployeeSearch(benchmark::State &state)
{
    fixture();
    FindEmployeeByNameBloc bloc;
    for (auto _ : state) {
        bloc.start(QStringLiteral("พนักงาน 15"));
        benchmark::DoNotOptimize(bloc.results().size());
    }
}
BENCHMARK(BM_EmployeeSearch)->Unit(benchmark::kMillisecond);

// Re-showing a 300-line order list after one +1 on a line in the middle.
void BM_OrderListAfterOneCommand(benchmark::State &state)
{
    Fixture &f = fixture();
    PosScreenState screen(PosScreenModeEnum::posSale);
    f.order(screen, 300);
    ui::OrderListPanel list(screen);
    list.resize(700, 900);
    list.show();
    list.selectLine(150);
    PosHoldProcessModel &hold = *screen.activeHold();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hold.posProcess.details[150].qty = 2 + (i++ % 5); // as a recompute leaves it
        state.ResumeTiming();
        list.refresh();
        QCoreApplication::processEvents();
    }
    state.counters["changedRows"] = list.model()->lastChangedRows();
}
BENCHMARK(BM_OrderListAfterOneCommand)->Unit(benchmark::kMicrosecond);

// Opening a category of 2,000 products: its products read in one query and the first screen
// of cards drawn; the cards below are drawn only when they scroll into view.
void BM_OpenCategory2000(benchmark::State &state)
{
    fixture();
    static bool stored = false;
    ProductCategoryObjectBoxStruct big;
    big.guid_fixed = QStringLiteral("big");
    QStringList entries;
    for (int i = 0; i < 2000; ++i)
        entries.append(QStringLiteral(R"({"barcode":"%1"})").arg(barcodeOf(i * 13)));
    big.codelist = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
    if (!stored) {
        std::vector<ProductCategoryObjectBoxStruct> tree{big};
        stored = ProductCategoryHelper().insertMany(tree).ok();
    }
    PosScreenState screen(PosScreenModeEnum::posSale);
    ui::CataloguePanel panel(screen);
    panel.resize(800, 700);
    panel.show();
    QCoreApplication::processEvents();
    ui::ProductCardDelegate &cards = *panel.cardDelegate();
    cards.paintedCards = 0;
    for (auto _ : state) {
        catalogue().reset();
        (void)catalogue().openCategory(big, true);
        panel.model()->reload();
        panel.refresh();
        panel.grid()->viewport()->repaint();
    }
    state.counters["cards"] = double(panel.model()->rowCount());
    // Only the cards on screen are drawn on opening; those below when they scroll into view.
    state.counters["drawnPerOpen"] = double(cards.paintedCards) / double(state.iterations());
    cards.paintedCards = 0;
    panel.grid()->scrollToBottom();
    panel.grid()->viewport()->repaint();
    state.counters["drawnAtTheEnd"] = double(cards.paintedCards);
    if (cards.paintedCards == 0 || cards.paintedCards >= panel.model()->rowCount())
        state.SkipWithError("cards are not drawn as they scroll into view");
}
BENCHMARK(BM_OpenCategory2000)->Unit(benchmark::kMillisecond);

// Resident memory of the process, in MiB.
double residentMiB()
{
    return bench::statusMiB(QStringLiteral("self"), "VmRSS:");
}

// Counts the paints of one widget, so a benchmark waits for the frame that shows a change.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget *m_widget;
};

using bench::runPosted;

// Where a key goes: the focus widget, else the window.
QWidget *keyTarget(QWidget *screen)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : screen;
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5))];
}

// A scanner's Enter to the order list painted, for lines 101 to 500 (ZELU_BENCH_LINES) of an
// order: the row stored durably, the order replayed, the screen updated and drawn. The 100 lines
// before are added untimed. Counters: median and 99th percentile in ms, and the growth of the
// resident memory from the screen's opening to the last line.
void BM_ScreenScanToPainted(benchmark::State &state)
{
    fixture();
    const int lastLine = envCount("ZELU_BENCH_LINES", 500);
    const int firstTimed = std::min(100, lastLine / 5);
    auto screen = bench::openSaleScreen();
    const double openedMiB = residentMiB();
    PaintCounter painted(screen->orderList()->view()->viewport());
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        (void)posLogHelper().deleteByHoldCode(QStringLiteral("0"));
        screen->state().processEvent(QString(), QStringLiteral("0"));
        runPosted();
        for (int line = 0; line < lastLine; ++line) {
            const QString code = barcodeOf((line * 7919) % kProducts);
            for (QChar c : code) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                                QString(c));
                QApplication::sendEvent(keyTarget(screen.get()), &press);
            }
            if (line < firstTimed) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(keyTarget(screen.get()), &enter);
                runPosted();
                continue;
            }
            const int before = painted.paints;
            QElapsedTimer clock;
            clock.start();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(keyTarget(screen.get()), &enter);
            for (int turn = 0; turn < 20 && painted.paints == before; ++turn)
                runPosted();
            samples.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (painted.paints == before)
                state.SkipWithError("the order list was not painted");
        }
        state.SetIterationTime(percentile(samples, 0.5) / 1000.0);
    }
    if (screen->orderList()->model()->rowCount() != lastLine)
        state.SkipWithError("the lines are not all shown");
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["max_ms"] = percentile(samples, 1.0);
    state.counters["openedMiB"] = openedMiB;
    state.counters["rssGrowthMiB"] = residentMiB() - openedMiB;
}
BENCHMARK(BM_ScreenScanToPainted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the sale screen with the top level of the catalogue's categories in its category row,
// to the first paint of the screen.
void BM_ScreenOpen(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto screen = bench::openSaleScreen();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        screen.reset();
        runPosted();
        state.ResumeTiming();
    }
    state.counters["categories"] = double(productCategoryList().size());
}
BENCHMARK(BM_ScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// A search on the open sale screen, from the debounce firing to the list shown: the index
// answers and the screen paints what changed. The search page is the tablet's second tab.
void BM_ScreenSearchKeyToList(benchmark::State &state)
{
    fixture();
    installProductSearch();
    if (!saleProductSearch().builtFor(objectBoxStore()) && !saleProductSearch().build(*objectBoxStore()).ok())
        state.SkipWithError("index not built");
    auto screen = bench::openSaleScreen();
    if (auto *tab = screen->findChild<QWidget *>(QStringLiteral("tabSearch")))
        QMetaObject::invokeMethod(tab, "click");
    for (int i = 0; i < 3; ++i)
        runPosted();
    ui::ProductSearchPanel *panel = screen->productSearch();
    PaintCounter painted(panel->list()->viewport());
    PaintCounter whole(screen.get());
    const QString text = QString::fromUtf8(kTyped[state.range(0)]);
    // The typed text, as the field holds it once the debounce fires.
    if (auto *field = panel->findChild<QLineEdit *>(QStringLiteral("findText")))
        field->setText(text);
    for (int i = 0; i < 3; ++i)
        runPosted();
    int screenPaints = 0;
    for (auto _ : state) {
        const int before = painted.paints;
        const int wholeBefore = whole.paints;
        panel->search();
        for (int turn = 0; turn < 20 && painted.paints == before; ++turn)
            runPosted();
        screenPaints += whole.paints - wholeBefore;
    }
    state.counters["rows"] = double(panel->rows().size());
    state.counters["screenPaintsPerKey"] = double(screenPaints) / double(state.iterations());
    state.SetLabel(kTyped[state.range(0)]);
    productTextSearch() = nullptr;
}
BENCHMARK(BM_ScreenSearchKeyToList)->DenseRange(0, 7, 3)->Unit(benchmark::kMillisecond);

// Resident memory once the store holds the catalogue and the search index is built, as the
// terminal stands at its main menu.
void BM_MemoryAfterIndexBuild(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        if (!saleProductSearch().build(*objectBoxStore()).ok())
            state.SkipWithError("index not built");
    state.counters["residentMiB"] = residentMiB();
}
BENCHMARK(BM_MemoryAfterIndexBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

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
