// The local server under the load of a busy restaurant: 50 staff devices on loopback, each from
// its own address, each sending a command every second (ZELU_BENCH_SECONDS rounds, 60 by
// default), while every served command is followed by an order push to 5 customer displays.
// The devices and displays are stand-in peers in 5 processes of their own (10 devices and one
// display each), so the terminal's event loop carries only the terminal's work. Reports the
// reply times the devices saw (p50, p99, max) and checks that every display got every push, in
// order.
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"
#include "lan/pushes.h"

#include "common/appstate.h"
#include "common/json.h"
#include "order/holdresults.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace zelu;

namespace
{

constexpr int kProcesses = 5;
constexpr int kDevicesPerProcess = 10;
constexpr int kDevices = kProcesses * kDevicesPerProcess;
constexpr int kPeriodMs = 1000;

int benchSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("ZELU_BENCH_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

QString displayAddress(int process)
{
    return QStringLiteral("127.0.1.%1").arg(process + 1);
}

QString deviceAddress(int device)
{
    return QStringLiteral("127.0.2.%1").arg(device + 1);
}

// A port free on the displays' addresses (each display listens on its own address).
quint16 freeDisplayPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(displayAddress(0)), 0))
        return 0;
    return probe.serverPort();
}

// One child process of stand-in peers and what it said.
struct PeerProcess {
    QProcess process;
    QByteArray pending;
    bool ready = false;
    std::optional<Json> replies;
    std::optional<Json> pushes;

    void readLines()
    {
        pending += process.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline).trimmed();
            pending.remove(0, newline + 1);
            const auto payload = [&](const QByteArray &word) -> std::optional<Json> {
                if (!line.startsWith(QByteArray(word + ' ')))
                    return std::nullopt;
                Result<Json> j = json::parse(line.mid(word.size() + 1));
                return j ? std::optional<Json>(*j) : std::optional<Json>(Json::object());
            };
            if (line == "ready")
                ready = true;
            else if (auto r = payload("replies"))
                replies = r;
            else if (auto p = payload("pushes"))
                pushes = p;
        }
    }
};

// Runs the event loop until `done` holds or the time is up; false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so that the wait below comes back to look at the clock
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_StaffDevicesOnLoopback(benchmark::State &state)
{
    QTemporaryDir docs;
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(docs.path()));
    appState().shopId = QStringLiteral("benchlan");
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok()) {
        state.SkipWithError("store");
        return;
    }
    lan::installLocalNetwork();
    lan::lanSettings().serverPort = 0;
    appState().loginSuccess = true;
    if (!lan::startServer(QStringLiteral("127.0.0.1")).ok()) {
        state.SkipWithError("server");
        return;
    }
    const quint16 displayPort = freeDisplayPort();
    if (displayPort == 0) {
        state.SkipWithError("no free port for the displays");
        return;
    }
    lan::lanSettings().displayPort = displayPort;
    for (int p = 0; p < kProcesses; ++p) {
        lan::SyncDeviceModel model;
        model.deviceId = QStringLiteral("display-%1").arg(p);
        model.ip = displayAddress(p);
        model.connected = true;
        lan::customerDisplayDeviceList().push_back(model);
    }
    for (int d = 0; d < kDevices; ++d)
        staffClientList().emplace_back(QStringLiteral("staff-%1").arg(d), QStringLiteral("Tablet"),
                                       deviceAddress(d));

    // Every served command is followed by a push carrying its sequence number.
    int pushed = 0;
    QObject::connect(lan::localServer(), &lan::LocalServer::commandReplied, lan::localServer(),
                     [&pushed](const QString &, int) {
                         posHoldProcessResult()[0].customerPhone = QString::number(++pushed);
                         lan::sendProcessToCustomerDisplay();
                     });

    for (auto _ : state) {
        const int rounds = benchSeconds();
        pushed = 0;
        std::vector<std::unique_ptr<PeerProcess>> peers;
        for (int p = 0; p < kProcesses; ++p) {
            auto peer = std::make_unique<PeerProcess>();
            PeerProcess *raw = peer.get();
            QObject::connect(&raw->process, &QProcess::readyReadStandardOutput, &raw->process,
                             [raw] { raw->readLines(); });
            raw->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Device g of all 50 starts g * 20 ms after the go: one command every 20 ms overall.
            raw->process.start(QStringLiteral(ZELU_PEER_PROGRAM),
                               {QStringLiteral("--terminal"),
                                QStringLiteral("127.0.0.1:%1").arg(lan::localServer()->port()),
                                QStringLiteral("--load"), QString::number(kDevicesPerProcess),
                                QStringLiteral("--address"), deviceAddress(p * kDevicesPerProcess),
                                QStringLiteral("--rounds"), QString::number(rounds),
                                QStringLiteral("--period-ms"), QString::number(kPeriodMs),
                                QStringLiteral("--first-offset-ms"),
                                QString::number(p * kDevicesPerProcess * kPeriodMs / kDevices),
                                QStringLiteral("--spacing-ms"), QString::number(kPeriodMs / kDevices),
                                QStringLiteral("--display"), displayAddress(p),
                                QStringLiteral("--listen"), QString::number(displayPort),
                                QStringLiteral("--post"), QStringLiteral("staff.order_temp_served_status_by_guid"),
                                QStringLiteral(R"({"guid":"none","status":true})")});
            peers.push_back(std::move(peer));
        }
        const auto all = [&](auto pred) {
            return std::all_of(peers.begin(), peers.end(), [&](const auto &p) { return pred(*p); });
        };
        if (!waitUntil([&] { return all([](PeerProcess &p) { return p.ready; }); }, 30000)) {
            state.SkipWithError("the peer processes did not start");
            break;
        }
        for (auto &p : peers)
            p->process.write("go\n");
        waitUntil([&] { return all([](PeerProcess &p) { return p.replies.has_value(); }); },
                  rounds * kPeriodMs + 30000);
        // Let the last pushes arrive, then end the peers and collect what their displays got.
        waitUntil([] { return lan::pushClient().waiting() == 0; }, 10000);
        for (auto &p : peers)
            p->process.closeWriteChannel();
        waitUntil([&] { return all([](PeerProcess &p) { return p.pushes.has_value(); }); }, 10000);
        for (auto &p : peers)
            if (!p->process.waitForFinished(5000))
                p->process.kill();

        std::vector<double> latencies;
        int failed = 0;
        int unanswered = 0;
        for (const auto &p : peers) {
            if (!p->replies) {
                unanswered += kDevicesPerProcess * rounds;
                continue;
            }
            for (const Json &ms : (*p->replies)["latencies_ms"])
                latencies.push_back(ms.get<double>());
            failed += (*p->replies)["failed"].get<int>();
        }
        if (latencies.empty()) {
            state.SkipWithError("no replies");
            break;
        }
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1, std::size_t(q * double(latencies.size())))];
        };
        state.counters["replies"] = double(latencies.size());
        state.counters["failed"] = failed + unanswered;
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = latencies.back();

        int lost = 0;
        int reordered = 0;
        for (const auto &p : peers) {
            if (!p->pushes) {
                lost += pushed;
                continue;
            }
            const Json &sequence = (*p->pushes)["sequence"];
            lost += pushed - int(sequence.size());
            qint64 last = 0;
            for (const Json &seq : sequence) {
                if (seq.get<qint64>() <= last)
                    ++reordered;
                last = seq.get<qint64>();
            }
        }
        state.counters["pushes"] = pushed;
        state.counters["pushes_lost"] = lost;
        state.counters["pushes_reordered"] = reordered;
    }
    lan::stopServer();
}

} // namespace

BENCHMARK(BM_StaffDevicesOnLoopback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
