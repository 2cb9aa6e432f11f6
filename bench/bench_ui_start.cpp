// The start of the real program at a big shop's scale: the terminal program itself, offscreen,
// against the stand-in back office serving ZELU_BENCH_PRODUCTS generated products (100,000 by
// default, a category per hundred). The clock runs from the program's launch to the main menu's
// first paint, which the program logs. The sign-in is typed by the program's own demo mode, as a
// cashier would; the program is stopped as soon as the menu shows.
//
// - BM_FirstStartToMenu: a new terminal: enrolment, sign-in and the first pull of the whole
//   catalogue.
// - BM_NextStartToMenu: the same terminal started again (ZELU_BENCH_STARTS times, 5 by default)
//   with its catalogue stored: the start a shop sees every morning.
//
// The back office serves ZELU_BENCH_STAFF employees (50 by default), each with a PIN the start
// hashes or checks. The program watches its own event loop (ZELUPOS_LOOP_WATCH) and logs the
// longest turn until the menu showed: the longest the screen was held on the way.
//
// Counters: the time to the menu, the part of it beyond the waits the sign-in road is built
// with (the splash, the network-address scan and the loading screen's check, and on a new
// terminal the enrolment's countdown: each a timer of the screens), the processor time the
// program used on its way (the rest it waited, on its timers and on the back office), and its
// resident and peak memory when the menu shows.
#include "ui/signin/loadingscreen.h"
#include "ui/signin/registerposterminalpage.h"
#include "ui/signin/selectipserverpage.h"
#include "ui/signin/splashscreen.h"

#include "common/keyvaluestore.h"
#include "session/enrolment.h"

#include "benchenv.h"
#include "benchloop.h"
#include "procfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace zelu;

namespace
{

using bench::envCount;
using bench::processorSeconds;
using bench::statusMiB;
using bench::waitUntil;

const int kProducts = envCount("ZELU_BENCH_PRODUCTS", 100'000);
const int kStarts = envCount("ZELU_BENCH_STARTS", 5);
const int kStaff = envCount("ZELU_BENCH_STAFF", 50);
// A first pull of a big catalogue included.
constexpr int kStartLimitMs = 300'000;

// A stand-in started as a child; its address is the first line it writes ("listening ADDR").
struct StandIn {
    QProcess process;
    QString address;

    bool start(const QString &program, const QStringList &arguments)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QByteArray out;
        const bool listening = waitUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains('\n') || process.state() == QProcess::NotRunning;
            },
            kStartLimitMs);
        const QByteArray line = out.left(out.indexOf('\n')).trimmed();
        if (!listening || !line.startsWith("listening "))
            return false;
        address = QString::fromLatin1(line.mid(int(qstrlen("listening "))));
        return true;
    }

    ~StandIn()
    {
        process.kill();
        process.waitForFinished();
    }
};

struct StartFigures {
    double toMenuMs = 0;
    double processorS = 0;
    double residentMiB = 0;
    double peakMiB = 0;
    double longestTurnMs = 0;
    double longestTurnCpuMs = 0;
};

// The figures of the program's line "longest turn of the event loop until ... N ms, M ms of
// processor time"; false until the line is whole.
bool readLongestTurn(const QByteArray &log, StartFigures &figures)
{
    const qsizetype at = log.indexOf("longest turn of the event loop until");
    const qsizetype end = at < 0 ? -1 : log.indexOf('\n', at);
    if (end < 0)
        return false;
    const QList<QByteArray> words = log.mid(at, end - at).split(' ');
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == "ms,")
            figures.longestTurnMs = words[i - 1].toDouble();
        else if (words[i] == "ms" && i + 1 < words.size() && words[i + 1] == "of")
            figures.longestTurnCpuMs = words[i - 1].toDouble();
    }
    return true;
}

class Shop
{
public:
    bool ready() const { return m_ready; }
    bool started() const { return m_started; }
    QString error() const { return m_error; }

    Shop()
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no folder for the terminal's data");
            return;
        }
        if (!m_backOffice.start(QStringLiteral(ZELU_BACKOFFICE_PROGRAM),
                                {QStringLiteral("--data"),
                                 QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data"),
                                 QStringLiteral("--products"), QString::number(kProducts),
                                 QStringLiteral("--staff"), QString::number(kStaff)})) {
            m_error = QStringLiteral("the stand-in back office did not start");
            return;
        }
        // The enrolment PIN is approved at once.
        if (!m_onlineOrder.start(QStringLiteral(ZELU_ONLINEORDER_PROGRAM),
                                 {QStringLiteral("--approve-after"), QStringLiteral("0")})) {
            m_error = QStringLiteral("the stand-in online ordering did not start");
            return;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
        // The network check asks the loopback, as on a shop's machine with the back office near.
        KeyValueStore settings(m_dir.filePath(QStringLiteral("settings.json")));
        if (!settings.setText(QStringLiteral("network_check_host"), QStringLiteral("localhost")).ok()) {
            m_error = QStringLiteral("the settings were not written");
            return;
        }
        m_ready = true;
    }

    // One start of the terminal, to the first paint of its main menu.
    std::optional<StartFigures> start()
    {
        QProcess terminal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELUPOS_DATA_DIR"), m_dir.path());
        env.insert(QStringLiteral("ZELUPOS_ASSETS_DIR"), QStringLiteral(ZELU_SOURCE_DIR "/assets"));
        env.insert(QStringLiteral("ZELUPOS_BACKOFFICE_URL"),
                   QStringLiteral("http://") + m_backOffice.address);
        env.insert(QStringLiteral("ZELUPOS_ONLINEORDER_URL"),
                   QStringLiteral("http://") + m_onlineOrder.address);
        env.insert(QStringLiteral("ZELUPOS_DEMO_SALE"), QStringLiteral("1"));
        env.insert(QStringLiteral("ZELUPOS_LOOP_WATCH"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.setProgram(QStringLiteral(ZELU_ZELUPOS_PROGRAM));
        QByteArray log;
        StartFigures figures;
        QElapsedTimer clock;
        clock.start();
        terminal.start();
        m_started = true;
        const bool shown = waitUntil(
            [&] {
                log += terminal.readAll();
                if (!log.contains("main menu shown"))
                    return terminal.state() == QProcess::NotRunning;
                if (figures.toMenuMs == 0) {
                    figures.toMenuMs = double(clock.nsecsElapsed()) / 1e6;
                    const QString pid = QString::number(terminal.processId());
                    figures.residentMiB = statusMiB(pid, "VmRSS:");
                    figures.peakMiB = statusMiB(pid, "VmHWM:");
                    figures.processorS = processorSeconds(pid);
                }
                // The watch's line follows once the menu's painting turn has ended.
                return readLongestTurn(log, figures) || terminal.state() == QProcess::NotRunning;
            },
            kStartLimitMs);
        terminal.kill();
        terminal.waitForFinished();
        // Each turn that held the loop long, after the last line the program wrote before it, to
        // tell its work.
        QByteArray before;
        for (const QByteArray &line : log.split('\n')) {
            if (!line.startsWith("event loop held")) {
                before = line;
                continue;
            }
            fprintf(stderr, "  %s (after: %s)\n", line.constData(), before.constData());
        }
        if (!shown || figures.toMenuMs == 0) {
            m_error = QStringLiteral("the main menu did not show; the terminal wrote:\n") +
                      QString::fromUtf8(log.right(2000));
            return std::nullopt;
        }
        return figures;
    }

private:
    QTemporaryDir m_dir{QStringLiteral(ZELU_BENCH_DIR "/bench-start-XXXXXX")};
    StandIn m_backOffice;
    StandIn m_onlineOrder;
    bool m_ready = false;
    bool m_started = false;
    QString m_error;
};

// The one shop of the run: its second starts go on from its first.
Shop &shop()
{
    static Shop instance;
    return instance;
}

// The waits every start has: the splash, the network-address scan and the loading screen's check.
double designedWaitsMs()
{
    return double(ui::SplashScreen::delayMs() + ui::SelectIpServerPage::scanDelayMs() +
                  ui::LoadingScreen::checkMs());
}

// A new terminal also counts down before it first asks whether its PIN was approved.
double enrolmentWaitMs()
{
    const session::Enrolment::Timing timing;
    return double(timing.countdownStart) * double(ui::RegisterPosTerminalPage::tickMs());
}

void report(benchmark::State &state, std::vector<StartFigures> starts, double waitsMs)
{
    std::sort(starts.begin(), starts.end(),
              [](const StartFigures &a, const StartFigures &b) { return a.toMenuMs < b.toMenuMs; });
    const StartFigures &median = starts[starts.size() / 2];
    double resident = 0;
    double peak = 0;
    double longestTurn = 0;
    double longestTurnCpu = 0;
    for (const StartFigures &s : starts) {
        resident = std::max(resident, s.residentMiB);
        peak = std::max(peak, s.peakMiB);
        longestTurn = std::max(longestTurn, s.longestTurnMs);
        longestTurnCpu = std::max(longestTurnCpu, s.longestTurnCpuMs);
    }
    state.counters["to_menu_median_ms"] = median.toMenuMs;
    state.counters["to_menu_max_ms"] = starts.back().toMenuMs;
    // What the terminal itself worked of the median start; the rest it waited.
    state.counters["terminal_cpu_median_s"] = median.processorS;
    state.counters["beyond_waits_median_ms"] = median.toMenuMs - waitsMs;
    state.counters["resident_at_menu_MiB"] = resident;
    state.counters["peak_MiB"] = peak;
    state.counters["products"] = kProducts;
    state.counters["staff"] = kStaff;
    // The longest the event loop was held on the way to the menu, of every start of the round.
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpu;
}

// Each round is one start; the first round of a run on a new shop is its first start.
void startsToMenu(benchmark::State &state, double waitsMs)
{
    if (!shop().ready()) {
        state.SkipWithError(qPrintable(shop().error()));
        return;
    }
    std::vector<StartFigures> starts;
    for (auto _ : state) {
        const std::optional<StartFigures> figures = shop().start();
        if (!figures) {
            state.SkipWithError(qPrintable(shop().error()));
            return;
        }
        state.SetIterationTime(figures->toMenuMs / 1000.0);
        starts.push_back(*figures);
    }
    report(state, std::move(starts), waitsMs);
}

void BM_FirstStartToMenu(benchmark::State &state)
{
    startsToMenu(state, designedWaitsMs() + enrolmentWaitMs());
}
BENCHMARK(BM_FirstStartToMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NextStartToMenu(benchmark::State &state)
{
    // Run alone, it makes the shop's first start before its clock.
    if (shop().ready() && !shop().started())
        (void)shop().start();
    startsToMenu(state, designedWaitsMs());
}
BENCHMARK(BM_NextStartToMenu)->Iterations(kStarts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
