// zelu-peer-standin: a device of the shop's network for trying the terminal by hand.
//   zelu-peer-standin --terminal 127.0.0.1:2020 [--address 127.0.0.2] [--listen PORT]
//                     [--post COMMAND DATA | --get CODE JSON | --scan]
// With --listen it stays up and prints every push it receives; otherwise it sends one request,
// prints the answer and ends.
//   zelu-peer-standin --terminal HOST:PORT --load N --address FIRST [--rounds R] [--period-ms P]
//                     [--first-offset-ms O] [--spacing-ms S] [--display IP --listen PORT]
//                     (--post COMMAND DATA | --get CODE JSON)
// Load mode: N staff devices at consecutive addresses from FIRST send the command every P ms,
// R times each, and one customer display may listen; see peerload.h for its dialogue on
// standard input and output.

#include "peerload.h"
#include "peerstandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelu-peer-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in staff device, customer display or remote terminal"));
    parser.addHelpOption();
    const QCommandLineOption terminal(QStringLiteral("terminal"), QStringLiteral("Terminal host:port."),
                                      QStringLiteral("host:port"), QStringLiteral("127.0.0.1:2020"));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Own loopback address."),
                                     QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    // No default. Gives the port for pushes and, in load mode, the customer display's port.
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("Listen for pushes on this port."), QStringLiteral("port"));
    const QCommandLineOption post(QStringLiteral("post"),
                                  QStringLiteral("Send a POST command (data is the next argument)."),
                                  QStringLiteral("command"));
    const QCommandLineOption get(QStringLiteral("get"),
                                 QStringLiteral("Send a GET command (argument is the next argument)."),
                                 QStringLiteral("code"));
    // A flag; a scan is also what happens when neither --post nor --get is given.
    const QCommandLineOption scan(QStringLiteral("scan"),
                                  QStringLiteral("Ask the terminal for its device record."));
    const QCommandLineOption load(QStringLiteral("load"), QStringLiteral("Play this many staff devices."),
                                  QStringLiteral("count"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Commands per device."),
                                    QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption period(QStringLiteral("period-ms"), QStringLiteral("Time between two commands of a device."),
                                    QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption firstOffset(QStringLiteral("first-offset-ms"),
                                         QStringLiteral("When the first device starts after the go."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption spacing(QStringLiteral("spacing-ms"), QStringLiteral("Start of each next device."),
                                     QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption display(QStringLiteral("display"),
                                     QStringLiteral("In load mode, a customer display at this address."),
                                     QStringLiteral("ip"));
    parser.addOptions({terminal, address, listen, post, get, scan, load, rounds, period, firstOffset, spacing, display});
    // One positional argument: the POST data, or the JSON for a GET.
    parser.addPositionalArgument(QStringLiteral("data"), QStringLiteral("The command's data."));
    parser.process(app);

    QTextStream out(stdout);
    const QStringList hostPort = parser.value(terminal).split(QLatin1Char(':'));
    zelu::standin::PeerStandIn peer(QHostAddress(parser.value(address)));
    peer.setTerminal(QHostAddress(hostPort.value(0)), quint16(hostPort.value(1).toUInt()));
    const QString data = parser.positionalArguments().value(0);

    // Load mode comes first and ignores the single-request and listen paths.
    if (parser.isSet(load)) {
        zelu::standin::LoadPlan plan;
        plan.terminal = QHostAddress(hostPort.value(0));
        plan.terminalPort = quint16(hostPort.value(1).toUInt());
        plan.firstAddress = QHostAddress(parser.value(address));
        // toInt gives 0 for text that is not a number.
        plan.devices = parser.value(load).toInt();
        plan.rounds = parser.value(rounds).toInt();
        plan.periodMs = parser.value(period).toInt();
        plan.firstOffsetMs = parser.value(firstOffset).toInt();
        plan.spacingMs = parser.value(spacing).toInt();
        plan.get = parser.isSet(get);
        // When both are set, --get wins over --post.
        plan.command = plan.get ? parser.value(get) : parser.value(post);
        plan.data = data;
        if (parser.isSet(display)) {
            plan.displayAddress = QHostAddress(parser.value(display));
            // Without --listen the display port is 0.
            plan.displayPort = quint16(parser.value(listen).toUInt());
        }
        // The exit code is whatever runLoad returns.
        return zelu::standin::runLoad(plan);
    }
    if (parser.isSet(listen)) {
        // Returns the bound port, or an error that is printed before exiting with 1.
        auto bound = peer.listenForPushes(quint16(parser.value(listen).toUInt()));
        if (!bound) {
            out << bound.error().toString() << '\n';
            return 1;
        }
        // The bound port is printed so that a caller can find it.
        out << "listening " << peer.ownAddress().toString() << ':' << *bound << Qt::endl;
        QObject::connect(&peer, &zelu::standin::PeerStandIn::pushReceived, &peer,
                         [&](const QString &command) {
                             // Prints the command and the first 200 characters of the newest entry
                             // in pushes().
                             out << command << ' ' << peer.pushes().constLast().data.left(200) << Qt::endl;
                         });
        // Runs until the process is stopped.
        return app.exec();
    }
    zelu::standin::PeerReply reply;
    // --post, then --get, then the scan path.
    if (parser.isSet(post))
        reply = peer.postAndWait(parser.value(post), data);
    else if (parser.isSet(get))
        reply = peer.getAndWait(parser.value(get), data);
    else
        reply = peer.getPathAndWait("/scan");
    out << reply.status << ' ' << reply.text() << '\n';
    // Exit status 0 only for an HTTP 200 answer.
    return reply.status == 200 ? 0 : 1;
}
