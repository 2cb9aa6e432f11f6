// The local server under the load of a busy restaurant: 50 staff devices on loopback, each from
// its own address, each sending a command every second (ZELU_BENCH_SECONDS, 60 by default),
// while every served command is followed by an order push to 5 customer displays. Reports the
// reply times (p50, p99, max) and checks that every display got every push, in order.
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"
#include "lan/pushes.h"
#include "peer/peerstandin.h"

#include "common/appstate.h"
#include "order/holdresults.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace zelu;

namespace
{

constexpr int kDevices = 50;
constexpr int kDisplays = 5;

int benchSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("ZELU_BENCH_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

void BM_StaffDevicesOnLoopback(benchmark::State &state)
{
    QTemporaryDir docs;
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(docs.path()));
    appState().shopId = QStringLiteral("benchlan");
    installOrderEngine();
    if (!objectBoxInit().ok()) {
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

    std::vector<std::unique_ptr<standin::PeerStandIn>> displays;
    quint16 displayPort = 0;
    for (int i = 0; i < kDisplays; ++i) {
        auto d =
            std::make_unique<standin::PeerStandIn>(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1)));
        auto bound = d->listenForPushes(displayPort);
        if (!bound) {
            state.SkipWithError("display listen");
            return;
        }
        displayPort = *bound;
        lan::SyncDeviceModel model;
        model.deviceId = QStringLiteral("display-%1").arg(i);
        model.ip = d->ownAddress().toString();
        model.connected = true;
        lan::customerDisplayDeviceList().push_back(model);
        displays.push_back(std::move(d));
    }
    lan::lanSettings().displayPort = displayPort;

    std::vector<std::unique_ptr<standin::PeerStandIn>> devices;
    for (int i = 0; i < kDevices; ++i) {
        auto d =
            std::make_unique<standin::PeerStandIn>(QHostAddress(QStringLiteral("127.0.2.%1").arg(i + 1)));
        d->setTerminal(QHostAddress::LocalHost, lan::localServer()->port());
        staffClientList().emplace_back(QStringLiteral("staff-%1").arg(i), QStringLiteral("Tablet"),
                                       d->ownAddress().toString());
        devices.push_back(std::move(d));
    }

    // Every served command is followed by a push carrying its sequence number.
    int pushed = 0;
    QObject::connect(lan::localServer(), &lan::LocalServer::commandReplied, lan::localServer(),
                     [&pushed](const QString &, int) {
                         posHoldProcessResult()[0].customerPhone = QString::number(++pushed);
                         lan::sendProcessToCustomerDisplay();
                     });

    for (auto _ : state) {
        std::vector<double> latencies;
        const int rounds = benchSeconds();
        int sent = 0;
        int answered = 0;
        int failed = 0;
        QEventLoop loop;
        QTimer pace;
        // One device sends every 1000/50 ms, so each device sends once a second.
        pace.setInterval(1000 / kDevices);
        QObject::connect(&pace, &QTimer::timeout, &loop, [&] {
            if (sent >= rounds * kDevices) {
                pace.stop();
                return;
            }
            auto &device = devices[std::size_t(sent % kDevices)];
            ++sent;
            auto timer = std::make_shared<QElapsedTimer>();
            timer->start();
            device->post(QStringLiteral("staff.order_temp_served_status_by_guid"),
                         QStringLiteral(R"({"guid":"none","status":true})"),
                         [&, timer](standin::PeerReply reply) {
                             latencies.push_back(double(timer->nsecsElapsed()) / 1e6);
                             if (reply.status != 200)
                                 ++failed;
                             if (++answered == rounds * kDevices)
                                 loop.quit();
                         });
        });
        pace.start();
        loop.exec();
        // Let the last pushes arrive.
        QElapsedTimer settle;
        settle.start();
        while (lan::pushClient().waiting() > 0 && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
        };
        state.counters["replies"] = double(latencies.size());
        state.counters["failed"] = failed;
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = latencies.back();

        int lost = 0;
        int reordered = 0;
        for (const auto &display : displays) {
            const auto got = display->pushesOf(QStringLiteral("process"));
            lost += pushed - int(got.size());
            int last = 0;
            for (const auto &push : got) {
                auto hold = json::parse(push.data);
                const int seq = hold ? json::qstr((*hold)["customerPhone"].get<std::string>()).toInt() : -1;
                if (seq <= last)
                    ++reordered;
                last = seq;
            }
            display->clearPushes();
        }
        state.counters["pushes_lost"] = lost;
        state.counters["pushes_reordered"] = reordered;
        pushed = 0;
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
