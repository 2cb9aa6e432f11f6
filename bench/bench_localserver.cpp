// The local server under the load of a busy restaurant: 50 paired staff devices on loopback,
// each from its own address, together sending 10 or 50 orders a second ("staff.order_temp_insert"
// of a line to a table) for ZELU_BENCH_SECONDS (30 by default), while every served command is
// followed by an order push to 5 customer displays and one more device reads a table's order
// lines 5 times a second. The devices and displays are stand-in peers in processes of their own
// (10 devices and one display each, and the reader), so the terminal's event loop carries only
// the terminal's work. Reports the reply times the devices saw (p50, p99, max), those of the
// reads, and checks that every display got every push, in order. The second argument turns the
// one-commit-per-request mode of the server off (0) or on (1), to show what it saves.
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"
#include "lan/pushes.h"

#include "common/appstate.h"
#include "common/json.h"
#include "lan/lanstore.h"
#include "order/holdresults.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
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

#include "benchenv.h"
#include "benchloop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace zelu;

namespace
{

using bench::waitUntil;

constexpr int kProcesses = 5;
constexpr int kDevicesPerProcess = 10;
constexpr int kDevices = kProcesses * kDevicesPerProcess;

int benchSeconds()
{
    return bench::envCount("ZELU_BENCH_SECONDS", 30);
}

constexpr int kReadPeriodMs = 200;

QString readerAddress()
{
    return QStringLiteral("127.0.3.1");
}

// One order line for table 5, a number of its own per request.
QString orderLine()
{
    OrderTempObjectBoxStruct line;
    line.orderId = QStringLiteral("5");
    line.orderIdMain = QStringLiteral("5");
    line.orderGuid = QStringLiteral("%SEQ%");
    line.barcode = QStringLiteral("1001");
    line.orderQty = 1;
    line.qty = 1;
    line.price = 50;
    line.isOrder = true;
    return json::dumpText(line.toJson());
}

// The store, the server and the devices' entries, once for every run.
bool setUpTerminal(QTemporaryDir &docs)
{
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(docs.path()));
    appState().shopId = QStringLiteral("benchlan");
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        return false;
    ProductBarcodeObjectBoxStruct product;
    product.barcode = QStringLiteral("1001");
    product.names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
    product.guid_fixed = QStringLiteral("g-1001");
    product.unit_code = QStringLiteral("EA");
    product.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    product.prices = QStringLiteral(R"([{"keynumber":1,"price":50}])");
    product.options_json = QStringLiteral("null");
    TableProcessObjectBoxStruct table;
    table.guidfixed = QStringLiteral("tb-5");
    table.number = QStringLiteral("5");
    table.table_status = 1;
    if (!lan::putOne(product).ok() || !lan::putOne(table).ok())
        return false;
    lan::installLocalNetwork();
    lan::lanSettings().serverPort = 0;
    appState().loginSuccess = true;
    return true;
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

void BM_StaffDevicesOnLoopback(benchmark::State &state)
{
    static QTemporaryDir docs;
    static const bool ready = setUpTerminal(docs);
    if (!ready) {
        state.SkipWithError("store");
        return;
    }
    const int ordersPerSecond = int(state.range(0));
    const int periodMs = kDevices * 1000 / ordersPerSecond; // of one device
    lan::lanSettings().commitPerRequest = state.range(1) != 0;
    lan::customerDisplayDeviceList().clear();
    staffClientList().clear();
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
    staffClientList().emplace_back(QStringLiteral("reader"), QStringLiteral("Checker"), readerAddress());

    // Every served command is followed by a push carrying its sequence number.
    int pushed = 0;
    QObject::connect(lan::localServer(), &lan::LocalServer::commandReplied, lan::localServer(),
                     [&pushed](const QString &, int) {
                         posHoldProcessResult()[0].customerPhone = QString::number(++pushed);
                         lan::sendProcessToCustomerDisplay();
                     });

    for (auto _ : state) {
        const int rounds = benchSeconds() * 1000 / periodMs;
        pushed = 0;
        std::vector<std::unique_ptr<PeerProcess>> peers;
        const auto startPeer = [](PeerProcess &peer, const QStringList &arguments) {
            QObject::connect(&peer.process, &QProcess::readyReadStandardOutput, &peer.process,
                             [raw = &peer] { raw->readLines(); });
            peer.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            peer.process.start(QStringLiteral(ZELU_PEER_PROGRAM), arguments);
        };
        const QString terminal = QStringLiteral("127.0.0.1:%1").arg(lan::localServer()->port());
        for (int p = 0; p < kProcesses; ++p) {
            auto peer = std::make_unique<PeerProcess>();
            // Device g of all 50 starts g * period / 50 after the go: evenly spread orders.
            startPeer(*peer, {QStringLiteral("--terminal"),
                              terminal,
                              QStringLiteral("--load"),
                              QString::number(kDevicesPerProcess),
                              QStringLiteral("--address"),
                              deviceAddress(p * kDevicesPerProcess),
                              QStringLiteral("--rounds"),
                              QString::number(rounds),
                              QStringLiteral("--period-ms"),
                              QString::number(periodMs),
                              QStringLiteral("--first-offset-ms"),
                              QString::number(p * kDevicesPerProcess * periodMs / kDevices),
                              QStringLiteral("--spacing-ms"),
                              QString::number(periodMs / kDevices),
                              QStringLiteral("--display"),
                              displayAddress(p),
                              QStringLiteral("--listen"),
                              QString::number(displayPort),
                              QStringLiteral("--post"),
                              QStringLiteral("staff.order_temp_insert"),
                              orderLine()});
            peers.push_back(std::move(peer));
        }
        // The reader: a device that lists the table's lines while the orders come in.
        auto reader = std::make_unique<PeerProcess>();
        startPeer(*reader,
                  {QStringLiteral("--terminal"), terminal, QStringLiteral("--load"), QStringLiteral("1"),
                   QStringLiteral("--address"), readerAddress(), QStringLiteral("--rounds"),
                   QString::number(benchSeconds() * 1000 / kReadPeriodMs), QStringLiteral("--period-ms"),
                   QString::number(kReadPeriodMs), QStringLiteral("--get"),
                   QStringLiteral("staff.order_temp_get_data_from_orderid"),
                   QStringLiteral(R"({"orderId":"5","isOrder":true})")});
        PeerProcess *readerRaw = reader.get();
        peers.push_back(std::move(reader));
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
                  benchSeconds() * 1000 + 30000);
        // Let the last pushes arrive, then end the peers and collect what their displays got.
        waitUntil([] { return lan::pushClient().waiting() == 0; }, 10000);
        for (auto &p : peers)
            p->process.closeWriteChannel();
        waitUntil([&] { return all([](PeerProcess &p) { return p.pushes.has_value(); }); }, 10000);
        for (auto &p : peers)
            if (!p->process.waitForFinished(5000))
                p->process.kill();

        std::vector<double> latencies;
        std::vector<double> reads;
        int failed = 0;
        int unanswered = 0;
        if (readerRaw->replies)
            for (const Json &ms : (*readerRaw->replies)["latencies_ms"])
                reads.push_back(ms.get<double>());
        for (const auto &p : peers) {
            if (p.get() == readerRaw)
                continue;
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
        std::sort(reads.begin(), reads.end());
        if (!reads.empty()) {
            state.counters["read_p99_ms"] =
                reads[std::min(reads.size() - 1, std::size_t(0.99 * double(reads.size())))];
            state.counters["read_max_ms"] = reads.back();
        }

        int lost = 0;
        int reordered = 0;
        for (const auto &p : peers) {
            if (p.get() == readerRaw)
                continue;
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

// {orders a second, one commit per request}
BENCHMARK(BM_StaffDevicesOnLoopback)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
