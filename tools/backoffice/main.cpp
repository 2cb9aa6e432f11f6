// zelu-backoffice-standin: the stand-in back office for the demo and for tests.
//   zelu-backoffice-standin [--port N] [--data DIR] [--products N] [--staff N]
// Prints "listening 127.0.0.1:PORT" as its first line once it accepts requests.

#include "backofficestandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// The main function makes up the whole file, so its header comment stands in for an overview.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelu-backoffice-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in back office on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the sample data."),
                                        QStringLiteral("dir"), zelu::standin::StandInData::defaultDir());
    const QCommandLineOption productsOption(QStringLiteral("products"),
                                            QStringLiteral("Serve a generated catalogue of N products."),
                                            QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption staffOption(
        QStringLiteral("staff"), QStringLiteral("Serve N employees: the sample ones, then generated ones."),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOption(staffOption);
    parser.addOption(portOption);
    parser.addOption(productsOption);
    parser.addOption(dataOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // toUInt fails on text such as "abc" or a negative number, and a value above 65535 would not
    // fit a quint16; either ends the process with status 2 before anything listens, while a failed
    // listen() below exits with 1.
    if (!portOk || port > 65535) {
        err << "zelu-backoffice-standin: --port wants a number from 0 to 65535\n";
        return 2;
    }

    zelu::standin::BackofficeStandIn standIn(parser.value(dataOption));
    if (auto listening = standIn.listen(QHostAddress::LocalHost, quint16(port)); !listening.ok()) {
        err << "zelu-backoffice-standin: " << listening.error().toString() << '\n';
        return 1;
    }
    // A missing, zero, negative or non-numeric --products keeps the sample catalogue; a positive
    // count makes generateCatalogue() replace the productbarcode and productcategory entries with
    // that many generated products.
    if (const qint64 products = parser.value(productsOption).toLongLong(); products > 0)
        standIn.master().generateCatalogue(products);
    // Numbering starts at the count of sample employees and stops below --staff capped at 10000,
    // so the list grows to exactly that size: 4 sample ones and --staff 6 add EMP-GEN-4 and
    // EMP-GEN-5, and a --staff not above the sample count adds none.
    for (qint64 i = qint64(standIn.data().employees.size()), n = parser.value(staffOption).toLongLong();
         i < std::min<qint64>(n, 10000); ++i) {
        const std::string number = QString::number(i).toStdString();
        // Since % binds tighter than +, the pincode is 100000 plus (i times 7919) mod 900000, so
        // it always has six digits: i = 4 gives 31676, hence "131676".
        standIn.data().employees.push_back(
            zelu::Json{{"guidfixed", "EMP-GEN-" + number},
                       {"code", "G" + number},
                       {"email", ""},
                       {"isenabled", true},
                       {"isusepos", true},
                       {"name", "พนักงาน " + number},
                       {"profilepicture", ""},
                       {"pincode", std::to_string(100000 + i * 7919 % 900000)}});
    }
    // Printed only after listening succeeded and the generated data is in place, and Qt::endl
    // flushes, so a process waiting for this first line can start sending requests.
    out << "listening 127.0.0.1:" << standIn.port() << Qt::endl;
    return app.exec();
}
