#include "platform/builtinprinter.h"
#include "platform/spooler.h"

#include "printer/printerstandin.h"
#include "support/privatecupsd.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::platform;

class TestSpooler : public QObject
{
    Q_OBJECT

    testsupport::PrivateCupsd m_cupsd;
    tools::PrinterStandin m_printer;

private Q_SLOTS:
    void initTestCase()
    {
        if (!testsupport::PrivateCupsd::available())
            QSKIP("cupsd is not installed (scripts/setup installs it)");
        QVERIFY(m_printer.start());
        QVERIFY2(m_cupsd.start(), "the private cupsd did not start");
        QVERIFY(m_cupsd.addRawQueue(QStringLiteral("receipt"), QStringLiteral("socket://127.0.0.1:%1").arg(m_printer.port())));
        QVERIFY(m_cupsd.addRawQueue(QStringLiteral("kitchen"), QStringLiteral("socket://127.0.0.1:1")));
    }

    void listsTheQueues()
    {
        const auto names = Spooler(m_cupsd.server()).printers();
        QVERIFY2(names, qPrintable(names ? QString() : names.error().message));
        QVERIFY(names->contains(QStringLiteral("receipt")));
        QVERIFY(names->contains(QStringLiteral("kitchen")));
    }

    // A raw job reaches the printer byte for byte, and the spooler tells when it is done.
    void rawJobArrivesWhole()
    {
        // Starts and ends with ESC/POS initialise and cut commands; between them the bytes 0 to
        // 250 repeat, NUL and control bytes included, so any change the spooler made would show.
        QByteArray data("\x1b\x40", 2);
        for (int i = 0; i < 20000; ++i)
            data.append(char(i % 251));
        data.append("\x1d\x56\x30", 3);
        const Spooler spooler(m_cupsd.server());
        const auto job = spooler.printRaw(QStringLiteral("receipt"), data);
        QVERIFY2(job, qPrintable(job ? QString() : job.error().message));
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs().size(), 1, 60000);
        QCOMPARE(m_printer.jobs().at(0), data);
        // A failed state query counts as unknown and polling goes on, so only not reaching
        // completed within 30 s fails.
        QTRY_COMPARE_WITH_TIMEOUT(spooler.jobState(QStringLiteral("receipt"), *job).valueOr(SpoolJobState::unknown),
                                  SpoolJobState::completed, 30000);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("printer");
        QTest::newRow("unknown printer") << QString() << QStringLiteral("nosuchprinter");
        QTest::newRow("no spooler there") << QStringLiteral("127.0.0.1:1") << QStringLiteral("receipt");
    }
    void failuresAreReported()
    {
        QFETCH(QString, server);
        QFETCH(QString, printer);
        // An empty server column stands for the private cupsd.
        const Spooler spooler(server.isEmpty() ? m_cupsd.server() : server);
        const auto job = spooler.printRaw(printer, QByteArray("x"));
        QVERIFY(!job);
        QVERIFY(!job.error().message.isEmpty());
    }

    void builtinPrinterTakesTheBytes()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("lp0"));
        // The first write creates the file in the temporary folder and the second adds to it, as
        // the read-back below shows.
        QVERIFY(writeToBuiltinPrinter(device, QByteArray("\x1b\x40one", 5)));
        QVERIFY(writeToBuiltinPrinter(device, QByteArray("two")));
        QFile f(device);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\x1b\x40onetwo", 8));
        // A path whose folder does not exist must fail.
        QVERIFY(!writeToBuiltinPrinter(dir.filePath(QStringLiteral("missing/lp0")), QByteArray("x")));
    }
};

QTEST_GUILESS_MAIN(TestSpooler)
#include "tst_spooler.moc"
