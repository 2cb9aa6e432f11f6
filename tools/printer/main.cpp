// A stand-in network receipt printer for manual runs and end-to-end tests: listens on the given
// port of 127.0.0.1 and writes each received print as a picture into the output folder. Prints
// "listening 127.0.0.1:PORT" on standard output once it accepts connections, then one line
// "print N FILE WIDTHxHEIGHT" for every print it saved as "print-N.png". N numbers on from the
// highest print already in the folder (0 in a folder without any), so a stand-in started again
// on the same folder keeps what the earlier runs printed.
#include "printerstandin.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace
{
// One more than the highest N of the "print-N.png" files in the folder; 0 when there is none.
qint64 nextPrintNumber(const QDir &dir)
{
    static const QRegularExpression printName(QStringLiteral("^print-(\\d{1,18})\\.png$"));
    qint64 next = 0;
    for (const QString &name : dir.entryList({QStringLiteral("print-*.png")}, QDir::Files)) {
        const auto match = printName.match(name);
        if (match.hasMatch())
            next = std::max(next, match.captured(1).toLongLong() + 1);
    }
    return next;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 picks one)."), QStringLiteral("port"), QStringLiteral("9100")});
    parser.addOption({QStringLiteral("mode"), QStringLiteral("accept, refuse, stall or drop."), QStringLiteral("mode"), QStringLiteral("accept")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the received prints."), QStringLiteral("dir"), QStringLiteral(".")});
    parser.process(app);

    zelu::tools::PrinterStandin printer;
    const QString mode = parser.value(QStringLiteral("mode"));
    if (mode == QLatin1String("stall"))
        printer.setMode(zelu::tools::PrinterStandin::Mode::stall);
    else if (mode == QLatin1String("drop"))
        printer.setMode(zelu::tools::PrinterStandin::Mode::drop);
    if (!printer.start(QHostAddress::LocalHost, quint16(parser.value(QStringLiteral("port")).toUInt())))
        return 1;
    if (mode == QLatin1String("refuse"))
        printer.setMode(zelu::tools::PrinterStandin::Mode::refuse);
    const QString out = parser.value(QStringLiteral("out"));
    QDir().mkpath(out);
    qint64 number = nextPrintNumber(QDir(out));
    QObject::connect(&printer, &zelu::tools::PrinterStandin::jobReceived, &app, [&](int index) {
        const auto decoded = zelu::tools::decodeEscPosRaster(printer.jobs().at(index));
        if (decoded) {
            const qint64 n = number++;
            const QString file = QDir(out).absoluteFilePath(QStringLiteral("print-%1.png").arg(n));
            decoded->picture.save(file);
            QTextStream(stdout) << "print " << n << ' ' << file << ' ' << decoded->picture.width() << 'x'
                                << decoded->picture.height() << Qt::endl;
        } else
            qWarning("print %d: %s", index, qPrintable(decoded.error().message));
    });
    qInfo("printer stand-in on 127.0.0.1:%u", printer.port());
    QTextStream(stdout) << "listening 127.0.0.1:" << printer.port() << Qt::endl;
    return app.exec();
}
