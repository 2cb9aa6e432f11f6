// The local server while four (ZELU_BENCH_STRANGERS) never-paired addresses post 7.5 MB bodies over and over for
// ZELU_BENCH_SECONDS (20 by default): a 10 ms timer runs on the terminal's event loop and the
// paired tablet asks the terminal something every 100 ms. The strangers are processes of their
// own (this program started again with --flood), so the event loop carries only the terminal's
// work. Reports the longest pause of the timer and the tablet's slowest answer; the goals are
// 50 ms and 100 ms ("stall_goal_met" and "tablet_goal_met" are 1 when they hold), and the share
// of the strangers' requests that were refused unread.
#include "lan/devicemodels.h"
#include "lan/lanpolicy.h"
#include "lan/localnetwork.h"
#include "lan/localserver.h"

#include "common/appstate.h"
#include "common/json.h"
#include "lan/lanstore.h"
#include "order/holdresults.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "benchenv.h"
#include "benchloop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace zelu;

namespace
{

// The total length of each stranger's JSON body: `bigPost` pads its filler so that the body comes
// to exactly this many bytes.
constexpr qint64 kBodyBytes = 7'500'000;
const QString kTablet = QStringLiteral("127.0.0.6");

// Builds one complete HTTP request whose body names a command and carries filler. Its
// Content-Length is the body's real size, so the server knows the whole size from the headers.
QByteArray bigPost()
{
    const QByteArray head = R"({"command":"no_such_command","data":")";
    // The head, the filler of kBodyBytes - head.size() - 2 bytes, and the two closing characters
    // add up to exactly 7,500,000 bytes.
    const QByteArray body = head + QByteArray(kBodyBytes - head.size() - 2, 'x') + "\"}";
    return "POST / HTTP/1.1\r\nHost: terminal\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One request on a connection of its own from `from`; `done` gets the status (0: none).
void ask(const QHostAddress &from, quint16 port, const QByteArray &request, QObject *context,
         std::function<void(int)> done)
{
    // The socket is a child of `context`, so it is destroyed with `context` even if `finish` never
    // runs.
    auto *socket = new QTcpSocket(context);
    auto reply = std::make_shared<QByteArray>();
    // `finish` can be reached from readyRead, disconnected and errorOccurred, and an error is
    // often followed by a disconnect. The shared flag makes `done` run only once.
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, reply, finished, done] {
        if (*finished)
            return;
        *finished = true;
        reply->append(socket->readAll());
        socket->deleteLater();
        // A reply starting "HTTP/1.1 413 Payload..." gives mid(9, 3) = "413", so 413. A refused or
        // dropped connection with no status line gives 0.
        done(reply->startsWith("HTTP/1.1 ") ? reply->mid(9, 3).toInt() : 0);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, context, [socket, reply, finish] {
        reply->append(socket->readAll());
        // Only the status line is needed, so the reply counts as finished once the headers end,
        // without waiting for any body.
        if (reply->contains("\r\n\r\n"))
            finish();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, context, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, context, finish);
    QObject::connect(socket, &QTcpSocket::connected, context, [socket, request] { socket->write(request); });
    // Binding before connecting makes the server see `from` as the peer address, which is how one
    // machine plays several strangers and the tablet.
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
}

// A stranger: posts the big body from `from` again as soon as the last one is answered, for
// `seconds`; prints "answers <refused> <other>" at the end.
int flood(const QHostAddress &from, quint16 port, int seconds)
{
    // The 7.5 MB request is built once and reused for every post.
    const QByteArray request = bigPost();
    int refused = 0;
    int other = 0;
    bool running = true;
    QObject context;
    // `again` re-posts through a zero-delay timer instead of calling itself inside `done`. The
    // socket's signal handler therefore returns first, and the stack does not grow with each post.
    std::function<void()> again = [&] {
        if (!running)
            return;
        ask(from, port, request, &context, [&](int status) {
            (status == 413 || status == 0 ? refused : other)++;
            QTimer::singleShot(0, &context, again);
        });
    };
    again();
    // After `seconds`, no new post starts. An answer still in flight is counted if it arrives
    // within the extra 5 s.
    QTimer::singleShot(seconds * 1000, &context, [&] { running = false; });
    bench::waitUntil([&] { return !running; }, seconds * 1000 + 5000);
    // The parent parses this exact line, three words, when the child exits.
    std::printf("answers %d %d\n", refused, other);
    std::fflush(stdout);
    return 0;
}

// The data directory must be set before the store opens. A server port of 0 lets the system choose
// a free port, which the benchmark reads back after starting.
bool setUpTerminal(QTemporaryDir &docs)
{
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(docs.path()));
    appState().shopId = QStringLiteral("benchstrangers");
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        return false;
    lan::installLocalNetwork();
    lan::lanSettings().serverPort = 0;
    appState().loginSuccess = true;
    return true;
}

void BM_StrangersPostBigBodies(benchmark::State &state)
{
    // Static, so the store is set up once per process even if the benchmark function runs again.
    static QTemporaryDir docs;
    static const bool ready = setUpTerminal(docs);
    if (!ready) {
        state.SkipWithError("store");
        return;
    }
    if (!lan::startServer(QStringLiteral("127.0.0.1")).ok()) {
        state.SkipWithError("server");
        return;
    }
    const quint16 port = lan::localServer()->port();
    staffClientList().clear();
    // Only the tablet is paired; no stranger address is in the list.
    staffClientList().emplace_back(QStringLiteral("tablet"), QStringLiteral("Tablet"), kTablet);
    const int seconds = bench::envCount("ZELU_BENCH_SECONDS", 20);
    const QByteArray question = "GET /?json=" + json::dump(Json{{"code", "get_connect"}, {"json", ""}}).toBase64() +
                                " HTTP/1.1\r\nHost: terminal\r\nConnection: close\r\n\r\n";

    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> strangers;
        // ZELU_BENCH_STRANGERS=0 gives the figures of the machine alone, for comparison.
        const int strangerCount = qEnvironmentVariableIsSet("ZELU_BENCH_STRANGERS")
                                      ? qEnvironmentVariableIntValue("ZELU_BENCH_STRANGERS")
                                      : 4;
        for (int n = 0; n < strangerCount; ++n) {
            auto p = std::make_unique<QProcess>();
            // Starts this same program with the four arguments `main` checks for flood mode.
            // Stranger n posts from 127.0.0.(101 + n).
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--flood"), QStringLiteral("127.0.0.%1").arg(101 + n), QString::number(port),
                      QString::number(seconds)});
            strangers.push_back(std::move(p));
        }
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        qint64 longestStallAt = 0;
        QTimer ticker;
        // Ticks are due every 10 ms, so any longer gap means the event loop was blocked. For
        // example, ticks at 1000 and 1063 ms record a 63 ms stall at 1063 ms, which misses the 50
        // ms goal.
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            const qint64 now = clock.elapsed();
            if (now - lastTick > longestStall) {
                longestStall = now - lastTick;
                longestStallAt = now;
            }
            lastTick = now;
        });
        ticker.start(10);
        QList<qint64> replyMs;
        int asked = 0;
        int unanswered = 0;
        QTimer asker;
        QObject::connect(&asker, &QTimer::timeout, &asker, [&] {
            ++asked;
            const qint64 sent = clock.elapsed();
            // The callback captures locals by reference. The wait for every reply further down
            // keeps them alive until each callback has run.
            ask(QHostAddress(kTablet), port, question, lan::localServer(), [&, sent](int status) {
                if (status != 200)
                    ++unanswered;
                // Every question records a time, answered or not, so `replyMs` reaches `asked`. A
                // non-200 status is also counted as unanswered.
                replyMs << clock.elapsed() - sent;
            });
        });
        asker.start(100);
        bench::waitUntil([&] { return clock.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
        asker.stop();
        bench::waitUntil([&] { return replyMs.size() == asked; }, 30000);
        ticker.stop();
        int refused = 0;
        int other = 0;
        for (auto &p : strangers) {
            // Each child prints its counts only on exit, so the parent waits for the process
            // before reading its output.
            bench::waitUntil([&] { return p->state() == QProcess::NotRunning; }, 30000);
            const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
            if (words.size() == 3 && words[0] == "answers") {
                refused += words[1].toInt();
                other += words[2].toInt();
            }
        }
        // -1 when no reply came, which sets tablet_goal_met to 0.
        const qint64 slowest = replyMs.isEmpty() ? -1 : *std::max_element(replyMs.cbegin(), replyMs.cend());
        state.counters["longest_stall_ms"] = double(longestStall);
        state.counters["longest_stall_at_ms"] = double(longestStallAt);
        state.counters["tablet_slowest_ms"] = double(slowest);
        state.counters["tablet_unanswered"] = unanswered;
        state.counters["stall_goal_met"] = longestStall < 50 ? 1 : 0;
        state.counters["tablet_goal_met"] = slowest >= 0 && slowest < 100 ? 1 : 0;
        state.counters["stranger_posts"] = refused + other;
        // stranger_posts minus this figure gives the posts that were refused unread.
        state.counters["stranger_posts_read"] = other;
    }
    lan::stopServer();
}

} // namespace

// A single iteration timed on the wall clock, since the load runs in other processes and on the
// event loop.
BENCHMARK(BM_StrangersPostBigBodies)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Flood mode returns before the benchmark library starts, so a stranger process never runs the
    // benchmark.
    if (argc == 5 && QByteArray(argv[1]) == "--flood")
        return flood(QHostAddress(QString::fromLatin1(argv[2])), quint16(QByteArray(argv[3]).toUInt()),
                     QByteArray(argv[4]).toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
