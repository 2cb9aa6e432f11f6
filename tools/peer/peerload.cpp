/*
 * Runs a load test. The constructor builds one PeerStandIn per device at consecutive addresses,
 * and prepare may start a listening display. go gives each device a staggered repeating timer that
 * calls sendFrom until that device has sent its rounds. Every reply adds to shared counters, and
 * allAnswered fires when the answered count reaches devices times rounds. End of standard input
 * makes readInput report the display's pushes and leave the event loop, so the calls run in this
 * order: prepare, watchInput, go, then end of input.
 */
#include "peerload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace zelu::standin
{

namespace
{

QHostAddress addressAt(const QHostAddress &first, int step)
{
    return QHostAddress(first.toIPv4Address() + quint32(step));
}

} // namespace

PeerLoad::PeerLoad(const LoadPlan &plan, QObject *parent) : QObject(parent), m_plan(plan)
{
    for (int i = 0; i < plan.devices; ++i) {
        auto device = std::make_unique<PeerStandIn>(addressAt(plan.firstAddress, i));
        device->setTerminal(plan.terminal, plan.terminalPort);
        m_devices.push_back(std::move(device));
    }
    // One send counter per device, indexed like m_devices, compared to rounds by the timers and
    // sendFrom.
    m_sent.assign(std::size_t(plan.devices), 0);
    m_latencies.reserve(std::size_t(plan.devices) * std::size_t(plan.rounds));
}

PeerLoad::~PeerLoad() = default;

bool PeerLoad::prepare()
{
    if (!m_plan.displayAddress.isNull()) {
        m_display = std::make_unique<PeerStandIn>(m_plan.displayAddress);
        if (!m_display->listenForPushes(m_plan.displayPort))
            return false;
    }
    return true;
}

void PeerLoad::go()
{
    // Later "go" lines are ignored, so each device gets only one timer.
    if (m_started)
        return;
    m_started = true;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        auto *pace = new QTimer(this);
        pace->setTimerType(Qt::PreciseTimer);
        pace->setInterval(m_plan.periodMs);
        // Each tick sends again until the device has sent its rounds, then the timer stops itself.
        connect(pace, &QTimer::timeout, this, [this, i, pace] {
            if (m_sent[i] >= m_plan.rounds) {
                pace->stop();
                return;
            }
            sendFrom(i);
        });
        // The first request goes out at the device's offset; with offset 0 and spacing 20, device
        // 3 sends at 60 ms. Only then does the periodic timer start, so later sends follow every
        // periodMs after the first. Passing pace as context ties the single shot to that timer.
        QTimer::singleShot(m_plan.firstOffsetMs + int(i) * m_plan.spacingMs, Qt::PreciseTimer, pace,
                           [this, i, pace] {
                               sendFrom(i);
                               pace->start();
                           });
    }
    // With nothing to send, no reply would ever come, so allAnswered is emitted from the event
    // loop instead.
    if (m_devices.empty() || m_plan.rounds <= 0)
        QTimer::singleShot(0, this, [this] { Q_EMIT allAnswered(); });
}

void PeerLoad::sendFrom(std::size_t device)
{
    // Also guards the first single-shot send, so a device with zero or negative rounds sends
    // nothing.
    if (m_sent[device] >= m_plan.rounds)
        return;
    ++m_sent[device];
    // Shared so the clock outlives this call until the reply callback reads it.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto done = [this, clock](PeerReply reply) {
        m_latencies.push_back(double(clock->nsecsElapsed()) / 1e6);
        // Any status but 200 counts as failed, including 0 for no answer; the latency is recorded
        // either way.
        if (reply.status != 200)
            ++m_failed;
        if (++m_answered == m_plan.devices * m_plan.rounds)
            Q_EMIT allAnswered();
    };
    QString data = m_plan.data;
    data.replace(
        QLatin1String("%SEQ%"),
        QStringLiteral("%1-%2-%3").arg(m_plan.firstAddress.toString()).arg(device).arg(m_sent[device]));
    if (m_plan.get)
        m_devices[device]->get(m_plan.command, data, std::move(done));
    else
        m_devices[device]->post(m_plan.command, data, std::move(done));
}

QList<qint64> PeerLoad::sequence() const
{
    QList<qint64> out;
    if (!m_display)
        return out;
    const std::string key = m_plan.sequenceKey.toStdString();
    for (const ReceivedPush &push : m_display->pushesOf(m_plan.sequenceCommand)) {
        // A push whose data is not a JSON object keeps -1, so the list still has one entry per
        // push.
        qint64 seq = -1;
        if (Result<Json> data = json::parse(push.data); data && data->is_object())
            seq = json::optText(*data, key.c_str()).toLongLong();
        out.append(seq);
    }
    return out;
}

void PeerLoad::say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing at once lets the controlling process read each line as soon as it is written.
    std::fflush(stdout);
}

void PeerLoad::watchInput()
{
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
}

void PeerLoad::readInput()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means end of input and a negative value a read error; both end the run and trigger the
    // push report.
    if (n <= 0) {
        // End of input: the run is over; tell what the display got.
        m_input->setEnabled(false);
        Json report = Json::object();
        const QList<qint64> seq = sequence();
        report["received"] = seq.size();
        Json list = Json::array();
        for (qint64 s : seq)
            list.push_back(s);
        report["sequence"] = list;
        say("pushes " + json::dump(report));
        QCoreApplication::exit(0);
        return;
    }
    // Input can arrive in pieces, and bytes after the last newline wait in the buffer for the next
    // read.
    m_inputBuffer.append(buffer, qsizetype(n));
    qsizetype newline;
    while ((newline = m_inputBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_inputBuffer.left(newline).trimmed();
        m_inputBuffer.remove(0, newline + 1);
        // Lines are trimmed, so a trailing CR does not hide "go"; any other line is dropped.
        if (line == "go")
            go();
    }
}

int runLoad(const LoadPlan &plan)
{
    PeerLoad load(plan);
    if (!load.prepare()) {
        std::fprintf(stderr, "cannot listen on %s:%u\n", qPrintable(plan.displayAddress.toString()),
                     unsigned(plan.displayPort));
        return 1;
    }
    // The reply report is written on allAnswered, independent of when input ends.
    QObject::connect(&load, &PeerLoad::allAnswered, &load, [&load] {
        Json report = Json::object();
        Json list = Json::array();
        for (double ms : load.latencies())
            list.push_back(ms);
        report["latencies_ms"] = list;
        report["failed"] = load.failed();
        PeerLoad::say("replies " + json::dump(report));
    });
    load.watchInput();
    // Printed only after prepare succeeded and standard input is being watched.
    PeerLoad::say("ready");
    return QCoreApplication::exec();
}

} // namespace zelu::standin
