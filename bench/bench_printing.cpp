// Drawing a 30-line receipt at 576 dots and turning it into ESC/POS raster: the work every print
// does before it is queued. Goal: under 20 ms, and under 20 MB of memory for one print.
// A kitchen ticket's note of 5,000 to 100,000 Thai letters without a blank, as a staff device or
// an online order may send one. Wrapping it grows with its length (a note of 20,000 letters is
// cut into lines in under 100 ms); the ticket's note row, drawn from the note as a ticket holds
// it, costs the same whatever the note's length, well under 100 ms.
#include "common/kitchennote.h"
#include "printing/escpos.h"
#include "printing/rowpainter.h"
#include "printing/ticketimage.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace zelu;
using namespace zelu::printing;

namespace
{
PrintCommands receipt()
{
    PrintCommands cmds;
    cmds << textLine(QStringLiteral("ร้านข้าวมันไก่ป้าน้อย"), 32, PrintColumnAlign::Center, true)
         << textLine(QStringLiteral("สาขาสุขุมวิท 11 กรุงเทพฯ"), 18) << PosPrintBillCommandModel::rule();
    for (int i = 0; i < 30; ++i) {
        FormDesignColumnModel item, amount;
        item.text = QStringLiteral("%1 ก๋วยเตี๋ยวเรือน้ำตกหมูตุ๋น/ชาม @45").arg(i % 3 + 1);
        item.width = 5;
        amount.text = QStringLiteral("%1.00").arg((i % 3 + 1) * 45);
        amount.width = 2;
        amount.text_align = PrintColumnAlign::Right;
        cmds << PosPrintBillCommandModel::row({item, amount});
    }
    cmds << PosPrintBillCommandModel::rule() << textLine(QStringLiteral("ยอดรวมสุทธิ 2,700.00"), 32, PrintColumnAlign::Right, true);
    return cmds;
}

long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReceiptToRaster(benchmark::State &state)
{
    const PrintCommands cmds = receipt();
    PrinterLocalStrongDataModel printer; // 80 mm
    const long before = maxRssKb();
    qsizetype bytes = 0;
    int height = 0;
    for (auto _ : state) {
        const QImage picture = ticketCreateImage(cmds, printer);
        const QByteArray raster = escpos::pictureToEscPos(picture);
        bytes = raster.size();
        height = picture.height();
        benchmark::DoNotOptimize(raster.constData());
    }
    state.counters["rows"] = height;
    state.counters["raster_kB"] = double(bytes) / 1024.0;
    state.counters["rss_growth_MB"] = double(maxRssKb() - before) / 1024.0;
}
BENCHMARK(BM_ReceiptToRaster)->Unit(benchmark::kMillisecond);

QString thaiNote(qsizetype letters)
{
    const QString words = QStringLiteral("ไม่ใส่ผักชีเผ็ดน้อยหวานน้อยแยกน้ำซุปใส่ถุงกลับบ้านด้วย");
    QString note;
    note.reserve(letters + words.size());
    while (note.size() < letters)
        note += words;
    note.truncate(letters);
    return note;
}

// The note's row as the kitchen ticket prints it (40 dots, bold, the paper's width): the note as a
// ticket holds it, wrapped into lines and drawn.
void BM_KitchenNoteLayout(benchmark::State &state)
{
    const QString note =
        QStringLiteral("x หมายเหตุ x : ") + boundedNote(thaiNote(state.range(0)), QStringLiteral("the bench"));
    PrinterLocalStrongDataModel printer; // 80 mm
    const auto noteRow = [&] {
        PrintProcess row(printer);
        row.widths = {1};
        row.columns = {PrintColumn{note, PrintColumnAlign::Left, 40, true}};
        return row;
    };
    const qsizetype lines = noteRow().wrapLines().size();
    for (auto _ : state) {
        PrintProcess row = noteRow();
        const QImage picture = row.lineFeedImage();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["lines"] = double(lines);
    state.SetComplexityN(state.range(0));
}
// Wrapping a note of any length into the row's lines.
void BM_KitchenNoteWrap(benchmark::State &state)
{
    const QString note = QStringLiteral("x หมายเหตุ x : ") + thaiNote(state.range(0));
    PrinterLocalStrongDataModel printer; // 80 mm
    for (auto _ : state) {
        PrintProcess row(printer);
        row.widths = {1};
        row.columns = {PrintColumn{note, PrintColumnAlign::Left, 40, true}};
        benchmark::DoNotOptimize(row.wrapLines().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KitchenNoteWrap)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KitchenNoteLayout)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A note cut for a ticket is written to the log whole; not thousands of times here.
    QLoggingCategory::setFilterRules(QStringLiteral("zelu.order.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
