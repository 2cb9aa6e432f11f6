// Drawing a 30-line receipt at 576 dots and turning it into ESC/POS raster: the work every print
// does before it is queued. Goal: under 20 ms, and under 20 MB of memory for one print.
#include "printing/escpos.h"
#include "printing/ticketimage.h"

#include <QGuiApplication>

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
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
