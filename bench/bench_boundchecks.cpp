// What the bounds of an order cost a cashier's +1 on the sale screen, on held bills of 50 and 500
// lines, and what a tablet's commands on its table cost, on tables of 20, 200 and 500 lines. For
// the +1 and the insert: the check by itself, the check as the last round made it (a replay of the
// whole order with the change) for reference, the whole command, and for the +1 the whole command
// without any check as the terminal gave it before the checks were added. A tablet's insert,
// cancel and split stay flat in the table's length: each is judged on the rows of its own line.
// The +1 goes through the sale screen's state; the tablet's commands through the local server's
// command handlers, as a paired device's request reaches them. The store lies in a folder of the
// build tree, on the disk: every commit is synced.
#include "lan/localnetwork.h"
#include "lan/postcommands.h"
#include "lan/tableorders.h"

#include "common/appstate.h"
#include "common/entrybounds.h"
#include "common/json.h"
#include "lan/lanstore.h"
#include "order/billbounds.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "order/posprocess.h"
#include "sale/posscreenstate.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/posloghelper.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <map>

using namespace zelu;

namespace
{

constexpr int kProducts = 2000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread: a command's own work, without the waits for the disk.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The held bill of each order size on the sale screen, and the table of each size.
QString holdOf(int lines)
{
    return lines == 50 ? QStringLiteral("7") : QStringLiteral("8");
}
QString tableOf(int lines)
{
    return QString::number(lines);
}
// The table a split unit goes to, of a few lines of its own.
const QString kSplitTarget = QStringLiteral("S");
constexpr int kTableSizes[] = {20, 200, 500};

ProductBarcodeObjectBoxStruct productOf(int i)
{
    ProductBarcodeObjectBoxStruct p;
    p.barcode = QStringLiteral("P%1").arg(i);
    p.guid_fixed = QStringLiteral("g-") + p.barcode;
    p.names =
        QStringLiteral(R"([{"code":"th","name":"ข้าวผัด %1"},{"code":"en","name":"Fried rice %1"}])").arg(i);
    p.unit_code = QStringLiteral("EA");
    p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(40 + i % 60);
    p.options_json = QStringLiteral("null");
    return p;
}

OrderTempObjectBoxStruct deviceLine(const QString &table, const QString &guid, int product)
{
    OrderTempObjectBoxStruct line;
    line.orderId = table;
    line.orderIdMain = table;
    line.orderGuid = guid;
    line.machineId = QStringLiteral("tablet");
    line.orderDateTime = Timestamp::now();
    line.barcode = productOf(product).barcode;
    line.orderQty = 1;
    line.qty = 1;
    line.price = 40 + product % 60;
    line.isOrder = true;
    return line;
}

struct Fixture {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-boundchecks-XXXXXX")};
    std::map<int, QString> lineGuid;   // a line of each held bill, by size
    std::map<int, QString> tabletLine; // a line of 2 in the middle of each table, by size
    int sent = 0;

    Fixture()
    {
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(dir.filePath(QStringLiteral("docs"))));
        appState().shopId = QStringLiteral("bench");
        appState().deviceId = QStringLiteral("terminal-1");
        appState().loginSuccess = true;
        installOrderEngine();
        if (!objectBoxInit(terminalModel()).ok())
            qFatal("store did not open");
        lan::installLocalNetwork();
        std::vector<ProductBarcodeObjectBoxStruct> products;
        for (int i = 0; i < kProducts; ++i)
            products.push_back(productOf(i));
        if (!objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok())
            qFatal("catalogue not stored");
        for (const int lines : {50, 500})
            fillHold(holdOf(lines), lines);
        for (const int lines : kTableSizes)
            fillTable(tableOf(lines), lines);
        fillTable(kSplitTarget, 3);
    }

    // A held bill of `lines` items, each with an option, as the sale screen logs them.
    void fillHold(const QString &hold, int lines)
    {
        std::vector<PosLogObjectBoxStruct> rows;
        qint64 clock = Timestamp::now().millis() - 1'000'000;
        for (int i = 0; i < lines; ++i) {
            const ProductBarcodeObjectBoxStruct p = productOf(i);
            PosLogObjectBoxStruct add(1, 1, hold, Timestamp::fromMillis(clock += 3),
                                      {.code = p.barcode,
                                       .price = double(40 + i % 60),
                                       .name = p.names,
                                       .qty = 1,
                                       .unit_code = p.unit_code,
                                       .unit_name = p.unit_names,
                                       .barcode = p.barcode});
            rows.push_back(add);
            rows.emplace_back(101, 1, hold, Timestamp::fromMillis(clock += 3),
                              PosLogOptions{.guid_ref = add.guid_auto_fixed,
                                            .guid_code_ref = QStringLiteral("egg"),
                                            .price = 10,
                                            .name = QStringLiteral(R"([{"code":"th","name":"ไข่ดาว"}])"),
                                            .qty = 1,
                                            .qty_fixed = 1});
            if (i == lines / 2)
                lineGuid[lines] = add.guid_auto_fixed;
        }
        if (!objectBoxStore()->box<PosLogObjectBoxStruct>().putMany(rows).ok())
            qFatal("log not stored");
    }

    // A table of `lines` device lines the order pipeline took into its open order, and its row.
    void fillTable(const QString &table, int lines)
    {
        TableProcessObjectBoxStruct row;
        row.guidfixed = QStringLiteral("t-") + table;
        row.number = table;
        row.table_status = 1;
        if (!lan::putOne(row).ok())
            qFatal("table not stored");
        std::vector<OrderTempObjectBoxStruct> taken;
        for (int i = 0; i < lines; ++i) {
            OrderTempObjectBoxStruct line = deviceLine(table, QStringLiteral("%1-%2").arg(table).arg(i), i);
            line.isOrder = false;
            line.isOrderSuccess = true;
            if (i == lines / 2) {
                line.qty = line.orderQty = 2;
                tabletLine[lines] = line.orderGuid;
            }
            taken.push_back(line);
        }
        if (!lan::putAll(taken).ok() || !lan::saveOrderToHoldBill(taken).ok() ||
            !lan::orderSumAndUpdateTable(table).ok())
            qFatal("table order not stored");
    }

    // One line a tablet sends, of a guid of its own.
    QString nextLine(const QString &table)
    {
        return json::dumpText(deviceLine(table, QStringLiteral("sent-%1").arg(++sent), 7).toJson());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The sale screen on a held bill, its active line the one a +1 adds to.
struct SaleScreen {
    PosScreenState state{PosScreenModeEnum::posSale};
    QString hold;
    QString line;

    explicit SaleScreen(int lines) : hold(holdOf(lines)), line(fixture().lineGuid.at(lines))
    {
        state.selectHold(hold);
        state.activeHold()->activeLineGuid = line;
    }

    PosLogObjectBoxStruct plusOne() const
    {
        return PosLogObjectBoxStruct(2, 1, hold, Timestamp::now(), {.guid_ref = line});
    }

    // Takes the last +1 away again and computes the order, so every round meets the same order.
    void undo(std::int64_t id)
    {
        (void)objectBoxStore()->box<PosLogObjectBoxStruct>().remove(id);
        (void)posCompileProcess(state.processArgs(hold));
    }
};

// The last row of a hold, the one a command just stored.
std::int64_t lastRowOf(const QString &hold)
{
    auto rows = selectOpenRows(hold, 1);
    return rows && !rows->empty() ? rows->back().id : 0;
}

// The check of a +1 by itself, on the order the screen holds.
void BM_PlusOneCheck(benchmark::State &state)
{
    fixture();
    SaleScreen screen(int(state.range(0)));
    const ProcessArgs args = screen.state.processArgs(screen.hold);
    for (auto _ : state) {
        const PosLogObjectBoxStruct row = screen.plusOne();
        const VoidResult kept = checkRowKeepsBounds(args, row);
        if (!kept) {
            state.SkipWithError("refused");
            break;
        }
    }
}
BENCHMARK(BM_PlusOneCheck)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The check as the last round made it: the order replayed with the +1 and its bounds checked.
void BM_PlusOneReplayCheck(benchmark::State &state)
{
    fixture();
    SaleScreen screen(int(state.range(0)));
    const ProcessArgs args = screen.state.processArgs(screen.hold);
    for (auto _ : state) {
        Result<PosProcessModel> order = orderWithRow(args, screen.plusOne());
        if (!order || !checkOrderBounds(*order, cashRoundingAhead(args.holdCode))) {
            state.SkipWithError("refused");
            break;
        }
    }
}
BENCHMARK(BM_PlusOneReplayCheck)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The cashier's +1 as the sale screen gives it: the check, the row, the recompute.
void BM_PlusOne(benchmark::State &state)
{
    fixture();
    SaleScreen screen(int(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        const VoidResult done = screen.state.logInsert(salecommand::qtyPlusOne, screen.line);
        state.SetIterationTime(secondsSince(start));
        if (!done) {
            state.SkipWithError("+1 refused");
            break;
        }
        screen.undo(lastRowOf(screen.hold));
    }
}
BENCHMARK(BM_PlusOne)->Arg(50)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same +1 without the check, as the sale screen gave it before: the line looked up, the row
// stored, the rows counted and the order recomputed.
void BM_PlusOneUnchecked(benchmark::State &state)
{
    fixture();
    SaleScreen screen(int(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        PosLogObjectBoxStruct row = screen.plusOne();
        const bool done = posLogHelper().selectByGuidFixed(screen.line).ok() &&
                          posLogHelper().insert(row).ok() && posLogHelper().holdCount(screen.hold).ok() &&
                          posCompileProcess(screen.state.processArgs(screen.hold)).ok();
        state.SetIterationTime(secondsSince(start));
        if (!done) {
            state.SkipWithError("+1 failed");
            break;
        }
        screen.undo(row.id);
    }
}
BENCHMARK(BM_PlusOneUnchecked)->Arg(50)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The check of a tablet's new line by itself, on the table's order as it stands.
void BM_InsertCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString table = tableOf(int(state.range(0)));
    for (auto _ : state) {
        const OrderTempObjectBoxStruct line = deviceLine(table, QStringLiteral("sent-%1").arg(++f.sent), 7);
        if (!lan::checkTableTotal(line)) {
            state.SkipWithError("refused");
            break;
        }
    }
}
BENCHMARK(BM_InsertCheck)->Arg(20)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// The check of a new line as the terminal made it before the bounds of the whole bill (16d927c):
// the table's unpaid lines read and summed on their own prices, for reference.
void BM_InsertSumOfLines(benchmark::State &state)
{
    fixture();
    const QString table = tableOf(int(state.range(0)));
    for (auto _ : state) {
        auto lines = lan::unpaidLines(table);
        if (!lines) {
            state.SkipWithError("lines not read");
            break;
        }
        std::optional<qint64> total = 0;
        for (const OrderTempObjectBoxStruct &l : *lines) {
            Result<qint64> a = lan::orderLineSatang(l);
            total = addSatang(total, a ? std::optional<qint64>(*a) : std::nullopt);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_InsertSumOfLines)->Arg(20)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// A tablet's command as the local server's handler serves it: its answer, timed.
struct Served {
    int status = 0;
    QByteArray body;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
};

Served serve(const QString &command, const QString &data)
{
    const lan::PostCommand &handler = lan::postCommands().value(command);
    lan::PostRequest request{.post = {command, data},
                             .peer = QStringLiteral("127.0.0.9"),
                             .peerAddress = QHostAddress(QStringLiteral("127.0.0.9")),
                             .context = qApp};
    Served served;
    const double cpu = threadSeconds();
    const auto start = Clock::now();
    handler.run(request, [&](lan::Reply reply) {
        served.status = reply.status;
        served.body = reply.body;
    });
    served.seconds = secondsSince(start);
    served.cpuSeconds = threadSeconds() - cpu;
    return served;
}

// The command's wall time is the benchmark's; its processor time, in microseconds, a counter of
// its own (the CPU column counts the rounds' untimed parts too).
void timed(benchmark::State &state, const Served &served, double &cpu)
{
    state.SetIterationTime(served.seconds);
    cpu += served.cpuSeconds;
    state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6, benchmark::Counter::kAvgIterations);
}

// A tablet's insert of a line as the local server's handler serves it; the line is taken out again
// outside the timed part.
void BM_Insert(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString table = tableOf(int(state.range(0)));
    double cpu = 0.0;
    for (auto _ : state) {
        const Served served = serve(QStringLiteral("staff.order_temp_insert"), f.nextLine(table));
        timed(state, served, cpu);
        if (served.status != 200 || served.body != "0") {
            state.SkipWithError(QByteArray("insert refused: " + served.body).constData());
            break;
        }
        auto cart = lan::findAll<OrderTempObjectBoxStruct>(lan::OT::orderId.equals(table) &&
                                                           lan::OT::isOrder.equals(true));
        if (cart)
            for (const OrderTempObjectBoxStruct &l : *cart)
                (void)objectBoxStore()->box<OrderTempObjectBoxStruct>().remove(l.id);
    }
}
BENCHMARK(BM_Insert)->Arg(20)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The tables a command changed, as they were before it: their lines and the ids of their rows. Put
// back outside the timed part, so that every round meets the same orders, computed as the till
// keeps them.
struct TablesBefore {
    QStringList tables;
    std::vector<OrderTempObjectBoxStruct> lines;
    QSet<std::int64_t> rows;

    explicit TablesBefore(const QStringList &numbers) : tables(numbers)
    {
        for (const QString &table : tables) {
            auto held = lan::findAll<OrderTempObjectBoxStruct>(lan::OT::orderId.equals(table));
            auto logged = selectOpenRows(QStringLiteral("T-") + table, 1);
            if (!held || !logged)
                qFatal("tables not read");
            lines.insert(lines.end(), held->begin(), held->end());
            for (const PosLogObjectBoxStruct &r : *logged)
                rows.insert(r.id);
        }
    }

    void putBack() const
    {
        store::Store &db = *objectBoxStore();
        std::vector<std::int64_t> ids;
        for (const QString &table : tables) {
            for (const PosLogObjectBoxStruct &r : selectOpenRows(QStringLiteral("T-") + table, 1).value())
                if (!rows.contains(r.id))
                    ids.push_back(r.id);
            for (const OrderTempObjectBoxStruct &l :
                 lan::findAll<OrderTempObjectBoxStruct>(lan::OT::orderId.equals(table)).value())
                if (std::none_of(lines.cbegin(), lines.cend(),
                                 [&](const OrderTempObjectBoxStruct &was) { return was.id == l.id; }))
                    (void)db.box<OrderTempObjectBoxStruct>().remove(l.id);
        }
        // Only the lines the command changed are written back.
        std::vector<OrderTempObjectBoxStruct> was;
        for (const OrderTempObjectBoxStruct &l : lines) {
            auto now = db.box<OrderTempObjectBoxStruct>().get(l.id);
            if (!now || !*now || !(**now == l))
                was.push_back(l);
        }
        if (!db.box<PosLogObjectBoxStruct>().removeMany(ids).ok() || !lan::putAll(was).ok())
            qFatal("tables not put back");
        for (const QString &table : tables)
            if (!posCompileProcess(ProcessArgs{.holdCode = QStringLiteral("T-") + table}).ok() ||
                !lan::orderSumAndUpdateTable(table).ok())
                qFatal("tables not computed again");
    }
};

// A tablet's cancel of one unit of its line of 2 in the middle of the table.
void BM_Cancel(benchmark::State &state)
{
    Fixture &f = fixture();
    const int lines = int(state.range(0));
    const TablesBefore before({tableOf(lines)});
    before.putBack();
    const QString data = QStringLiteral(R"({"guid":"%1","qty":1})").arg(f.tabletLine.at(lines));
    double cpu = 0.0;
    for (auto _ : state) {
        const Served served = serve(QStringLiteral("staff.order_temp_cancel_by_guid"), data);
        timed(state, served, cpu);
        if (served.status != 200) {
            state.SkipWithError(QByteArray("cancel refused: " + served.body).constData());
            break;
        }
        before.putBack();
    }
}
BENCHMARK(BM_Cancel)->Arg(20)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A tablet's split of one unit of its line of 2 in the middle of the table onto a table of 3 lines.
void BM_Split(benchmark::State &state)
{
    Fixture &f = fixture();
    const int lines = int(state.range(0));
    const TablesBefore before({tableOf(lines), kSplitTarget});
    before.putBack();
    const QString data = json::dumpText(Json::object({{"sourceTable", json::str(tableOf(lines))},
                                                      {"targetTable", json::str(kSplitTarget)},
                                                      {"sourceGuid", json::str(f.tabletLine.at(lines))}}));
    double cpu = 0.0;
    for (auto _ : state) {
        const Served served = serve(QStringLiteral("staff.order_temp_update_for_split"), data);
        timed(state, served, cpu);
        if (served.status != 200) {
            state.SkipWithError(QByteArray("split refused: " + served.body).constData());
            break;
        }
        before.putBack();
    }
}
BENCHMARK(BM_Split)->Arg(20)->Arg(200)->Arg(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
