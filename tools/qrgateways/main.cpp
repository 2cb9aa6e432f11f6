// The two QR payment gateways as a program for the demo: listens on 127.0.0.1 and prints the
// base address to put in the gateway address settings.
//   zelu-qrgateways-standin [port] [paidAfterChecks]

#include "qrgatewaysstandin.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    zelu::standin::QrGatewaysStandIn gateways;
    const quint16 port = argc > 1 ? quint16(QByteArray(argv[1]).toUShort()) : 0;
    if (argc > 2)
        gateways.paidAfterChecks = QByteArray(argv[2]).toInt();
    if (!gateways.listen(QHostAddress::LocalHost, port)) {
        QTextStream(stderr) << "cannot listen" << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << gateways.baseUrl() << Qt::endl;
    return app.exec();
}
