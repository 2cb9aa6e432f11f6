// zelu-onlineorder-standin: the stand-in online-ordering service for the demo.
//   zelu-onlineorder-standin [--port N] [--approve-after SECONDS]
// Prints "listening 127.0.0.1:PORT" as its first line once it accepts requests, and a line for
// every PIN it registers and approves.

#include "onlineorderstandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelu-onlineorder-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in online-ordering service on 127.0.0.1"));
    parser.addHelpOption();
    // Port 0 lets the system choose a free port; the port actually bound is printed once listening
    // starts.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption approveOption(QStringLiteral("approve-after"),
                                           QStringLiteral("Approve a waiting PIN after this many seconds (-1: never)."),
                                           QStringLiteral("seconds"), QStringLiteral("-1"));
    parser.addOption(portOption);
    parser.addOption(approveOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false, approveOk = false;
    // toUInt fails on negative or non-numeric text, and values above 65535 are refused separately.
    // Both cases exit with 2 before anything listens.
    const uint port = parser.value(portOption).toUInt(&portOk);
    const int approveAfter = parser.value(approveOption).toInt(&approveOk);
    if (!portOk || port > 65535 || !approveOk) {
        err << "zelu-onlineorder-standin: --port wants 0 to 65535, --approve-after a whole number\n";
        return 2;
    }

    zelu::standin::OnlineOrderStandIn standIn;
    QObject::connect(&standIn, &zelu::standin::OnlineOrderStandIn::pinRegistered, &app, [&out](const QString &pin) {
        out << "pin registered " << pin << Qt::endl;
    });
    QObject::connect(&standIn, &zelu::standin::OnlineOrderStandIn::pinApproved, &app, [&out](const QString &pin) {
        out << "pin approved " << pin << Qt::endl;
    });
    // A listen failure prints its reason and exits with 1.
    if (auto listening = standIn.listen(QHostAddress::LocalHost, quint16(port)); !listening.ok()) {
        err << "zelu-onlineorder-standin: " << listening.error().toString() << '\n';
        return 1;
    }
    standIn.setApproveAfter(approveAfter < 0 ? -1 : approveAfter * 1000);
    // This line appears only after listen has succeeded, so a reader can connect as soon as it
    // sees it. port() gives the bound port, also when 0 was asked for.
    out << "listening 127.0.0.1:" << standIn.port() << Qt::endl;
    return app.exec();
}
