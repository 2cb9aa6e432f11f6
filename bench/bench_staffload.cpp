// The staff list a start loads from the back office (the stand-in, in this process, on loopback)
// into the terminal's store, with ZELU_BENCH_STAFF employees (50 when unset), each with a PIN:
// the first load of a new terminal, and the load of the next start, a new process finding the
// list of its last run in the store. A timer of 0 ms beats on the event loop throughout; the
// longest gap between two beats is the longest the screen was held.
#include "backoffice/backofficestandin.h"
#include "cloud/backofficeaddress.h"
#include "cloud/employeepins.h"
#include "cloud/shopconfig.h"
#include "common/appstate.h"
#include "common/environment.h"
#include "common/keyvaluestore.h"
#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/storeopen.h"

#include "benchenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <optional>

#include <time.h>

using namespace zelu;

namespace
{

using bench::envCount;

const int kStaff = envCount("ZELU_BENCH_STAFF", 50);

struct Shop {
    QTemporaryDir dir{QStringLiteral(ZELU_BENCH_DIR "/bench-staff-XXXXXX")};
    standin::BackofficeStandIn standIn;
    bool ready = false;

    Shop()
    {
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(dir.path()));
        AppState &s = appState();
        s.appStorage = std::make_shared<KeyValueStore>(dir.filePath(QStringLiteral("settings.json")));
        (void)s.appStorage->load();
        s.shopId = QStringLiteral("benchstaff");
        Environment::instance().initConfig(QStringLiteral("PROD"));
        if (!standIn.listen().ok() || !objectBoxInit(terminalModel()).ok())
            return;
        (void)s.appStorage->setText(QString::fromLatin1(cloud::kProductionUrlKey), standIn.baseUrl());
        (void)s.appStorage->setText(QStringLiteral("token"), QStringLiteral("standin-access-token"));
        Json staff = Json::array();
        for (int i = 0; i < kStaff; ++i) {
            Json e = Json::object();
            e["guidfixed"] = QStringLiteral("EMP-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
            e["code"] = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
            e["email"] = "";
            e["isenabled"] = true;
            e["isusepos"] = true;
            e["name"] = QStringLiteral("พนักงาน %1").arg(i).toStdString();
            e["profilepicture"] = "";
            e["pincode"] = QStringLiteral("%1").arg(100000 + i * 7919 % 900000).toStdString();
            staff.push_back(std::move(e));
        }
        standIn.data().employees = staff;
        ready = true;
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

// Processor time of this thread, in ms: a step's own work, whatever else the machine runs.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One load of the staff list to its end; the longest gap between two beats of the loop, in
// time and in the processor time of the loop's thread.
void loadOnce(benchmark::State &state, qint64 &longestMs, double &longestCpuMs)
{
    QObject context;
    std::optional<VoidResult> outcome;
    QElapsedTimer sinceBeat;
    QTimer beat;
    beat.setInterval(0);
    double cpuAtBeat = threadCpuMs();
    QObject::connect(&beat, &QTimer::timeout, &context, [&] {
        longestMs = std::max(longestMs, sinceBeat.restart());
        const double now = threadCpuMs();
        longestCpuMs = std::max(longestCpuMs, now - cpuAtBeat);
        cpuAtBeat = now;
    });
    sinceBeat.start();
    beat.start();
    QElapsedTimer clock;
    clock.start();
    cloud::loadEmployee(&context, [&outcome](VoidResult r) { outcome.emplace(std::move(r)); });
    while (!outcome)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    longestMs = std::max(longestMs, sinceBeat.elapsed());
    longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuAtBeat);
    if (!outcome->ok())
        state.SkipWithError(qPrintable(outcome->error().toString()));
}

// Loads the staff list once an iteration, each time as a new process would (its own hashes of
// this run gone); `fresh` also empties the store's list, as on a new terminal.
void staffLoads(benchmark::State &state, bool fresh)
{
    if (!shop().ready) {
        state.SkipWithError("the stand-in or the store did not start");
        return;
    }
    qint64 longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        cloud::employeePinHashes() = cloud::EmployeePinHashes();
        if (fresh)
            (void)employeeHelper().deleteAll();
        loadOnce(state, longest, longestCpu);
    }
    state.counters["staff"] = kStaff;
    state.counters["longest_step_ms"] = double(longest);
    state.counters["longest_step_cpu_ms"] = longestCpu;
}

// A new terminal: every PIN is hashed.
void BM_FirstStaffLoad(benchmark::State &state)
{
    staffLoads(state, true);
}
BENCHMARK(BM_FirstStaffLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The next start: the last run's list in the store, no PIN changed.
void BM_NextStartStaffLoad(benchmark::State &state)
{
    staffLoads(state, false);
}
BENCHMARK(BM_NextStartStaffLoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
