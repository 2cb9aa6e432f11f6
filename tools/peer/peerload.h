#pragma once

#include "peerstandin.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTextStream;

namespace zelu::standin
{

// What one load run does: `devices` staff devices at consecutive loopback addresses from
// `firstAddress`, each sending the same command once every `periodMs` for `rounds` rounds;
// device j starts `firstOffsetMs + j * spacingMs` after the go. With a display address and port,
// one customer display listens there too and keeps the pushes it gets.
struct LoadPlan {
    QHostAddress terminal = QHostAddress::LocalHost;
    quint16 terminalPort = 0;
    QHostAddress firstAddress{QStringLiteral("127.0.2.1")};
    int devices = 1;
    int rounds = 60;
    int periodMs = 1000;
    int firstOffsetMs = 0;
    int spacingMs = 20;
    QString command;
    QString data;     // "%SEQ%" in it becomes a number of its own for every request of the run
    bool get = false; // the command is a GET code, not a POST
    QHostAddress displayAddress;
    quint16 displayPort = 0;
    // The push whose "data" carries the sequence number, and the JSON key that holds it.
    QString sequenceCommand = QStringLiteral("process");
    QString sequenceKey = QStringLiteral("customerPhone");
};

// Plays many devices at once in a process of its own, so that a benchmark measures the
// terminal's reply times without the peers' work on the terminal's event loop. It talks on
// standard input and output, one line each:
//   out "ready"                       the display listens (or there is none); waiting for go
//   in  "go"                          the devices start sending
//   out "replies {latencies_ms, failed}"  every request was answered (or failed)
//   in  end of input                  the run is over
//   out "pushes {received, sequence}" the sequence numbers of the pushes, in arrival order
class PeerLoad : public QObject
{
    Q_OBJECT
public:
    explicit PeerLoad(const LoadPlan &plan, QObject *parent = nullptr);
    ~PeerLoad() override;

    // Listens when there is a display; false when it cannot.
    bool prepare();
    void go();
    // Follows standard input: "go" starts the devices, its end reports the pushes and quits.
    void watchInput();
    // Writes one line to standard output at once.
    static void say(const QByteArray &line);

    // The numbers the run reports, for callers in the same process.
    const std::vector<double> &latencies() const { return m_latencies; }
    int failed() const { return m_failed; }
    QList<qint64> sequence() const;

Q_SIGNALS:
    void allAnswered();

private:
    void sendFrom(std::size_t device);
    void readInput();

    LoadPlan m_plan;
    std::vector<std::unique_ptr<PeerStandIn>> m_devices;
    std::unique_ptr<PeerStandIn> m_display;
    std::vector<int> m_sent;
    std::vector<double> m_latencies;
    int m_failed = 0;
    int m_answered = 0;
    QSocketNotifier *m_input = nullptr;
    QByteArray m_inputBuffer;
    bool m_started = false;
};

// Runs a load plan as the whole program: returns the exit code.
int runLoad(const LoadPlan &plan);

} // namespace zelu::standin
