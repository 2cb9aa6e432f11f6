/*
 * Tests that a job built with PrinterClass goes out by the connection type of the printer record
 * it names. A configured network printer gets a file in its queue folder. A spooler printer has
 * raster data handed to a replaced spooler function. Bluetooth, USB and built-in printers report
 * noTransport. initTestCase points the data directory at a temporary folder and installs a spooler
 * function that records each call or fails on request, and init clears those records and the
 * kitchen queue folder so each test starts empty.
 */
#include "printing/printjob.h"
#include "printing/queuefiles.h"

#include "printer/printerstandin.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;

// Needed so the data table can carry PrinterConnectEnum through addColumn and QFETCH.
Q_DECLARE_METATYPE(zelu::printing::PrinterConnectEnum)

class TestPrintJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each call to the replaced spooler, as (printer name, bytes sent).
    QList<QPair<QString, QByteArray>> m_spooled;
    // When true, the replaced spooler returns an error instead of recording the call.
    bool m_spoolerFails = false;

    // The device name is fixed so the queue folder and the spooler name can be checked by the
    // tests.
    static PrinterLocalStrongDataModel printer(PrinterConnectEnum connect, bool configured)
    {
        PrinterLocalStrongDataModel p = defaultPrinterRecord(ticketPrinterKey, QStringLiteral("Ticket"));
        p.printerConnectType = connect;
        p.isConfigConnectSuccess = configured;
        p.deviceName = QStringLiteral("TM-T82 Kitchen");
        p.paperType = 1;
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any job runs, so queue files land in the temporary directory and not in a
        // real data folder.
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        printTransports().spooler = [this](const QString &name, const QByteArray &data) -> VoidResult {
            if (m_spoolerFails)
                return makeError(QStringLiteral("spooler"), QStringLiteral("The printer or class does not exist."));
            m_spooled.append({name, data});
            return {};
        };
    }

    void init()
    {
        m_spooled.clear();
        m_spoolerFails = false;
        // Removes earlier files so the queued count below sees only this test's job.
        QDir(queueFolderPath(queueFolderName(QStringLiteral("TM-T82 Kitchen")))).removeRecursively();
    }

    void dispatchByConnection_data()
    {
        QTest::addColumn<PrinterConnectEnum>("connect");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("spooled");
        // Columns after the flag: the expected outcome, the files left in the queue and the
        // spooler calls. A network record that is not set up neither queues nor prints.
        QTest::newRow("network") << PrinterConnectEnum::ip << true << int(PrintOutcome::queued) << 1 << 0;
        QTest::newRow("network, not set up") << PrinterConnectEnum::ip << false << int(PrintOutcome::notConfigured) << 0 << 0;
        QTest::newRow("spooler") << PrinterConnectEnum::windows << true << int(PrintOutcome::printed) << 0 << 1;
        QTest::newRow("bluetooth") << PrinterConnectEnum::bluetooth << true << int(PrintOutcome::noTransport) << 0 << 0;
        QTest::newRow("usb") << PrinterConnectEnum::usb << true << int(PrintOutcome::noTransport) << 0 << 0;
        QTest::newRow("built-in") << PrinterConnectEnum::sunmi1 << true << int(PrintOutcome::noTransport) << 0 << 0;
    }
    void dispatchByConnection()
    {
        QFETCH(PrinterConnectEnum, connect);
        QFETCH(bool, configured);
        // A default cashier record comes before the record under test, which the job reaches
        // through ticketPrinterIndex.
        setPrinterList({defaultPrinterRecord(cashierPrinterKey, QStringLiteral("Cashier")), printer(connect, configured)});
        PrinterClass job(ticketPrinterIndex, QStringLiteral("https://order.example/t/5"));
        job.addCommand(textLine(QStringLiteral("เปิดโต๊ะ : 5"), 40));
        auto sent = job.sendToPrinter();
        // Every row succeeds at this level, even notConfigured and noTransport: those come back as
        // outcomes, not errors.
        QVERIFY(sent);
        QTEST(int(*sent), "outcome");
        QTEST(int(queuedFiles(queueFolderName(QStringLiteral("TM-T82 Kitchen"))).size()), "queued");
        QTEST(int(m_spooled.size()), "spooled");
        if (!m_spooled.isEmpty()) {
            // The spooler gets the picture as raster commands: 384 dots wide, ending in a cut.
            QCOMPARE(m_spooled.at(0).first, QStringLiteral("TM-T82 Kitchen"));
            const auto decoded = tools::decodeEscPosRaster(m_spooled.at(0).second);
            QVERIFY(decoded);
            QCOMPARE(decoded->picture.width(), 384);
            QVERIFY(decoded->cut);
            QVERIFY(decoded->picture.height() > 189 + 100); // the bottom QR code is there
        }
    }

    void failuresReachTheCaller()
    {
        setPrinterList({printer(PrinterConnectEnum::windows, true)});
        // The only record is a spooler printer and the spooler is made to fail, so the send must
        // fail and carry the spooler's message.
        m_spoolerFails = true;
        PrinterClass job(cashierPrinterIndex);
        job.addCommand(textLine(QStringLiteral("x"), 24));
        auto sent = job.sendToPrinter();
        QVERIFY(!sent);
        QVERIFY(sent.error().message.contains(QStringLiteral("does not exist")));

        // An index past the end of a one-record list also fails instead of printing somewhere.
        PrinterClass outside(7);
        QVERIFY(!outside.sendToPrinter());
    }

    // The record used is the one in the list when the job is sent, not when it was made.
    void printerChosenWhenSent()
    {
        // At construction the list holds an unconfigured network printer; it is swapped for a
        // working spooler printer before the send.
        setPrinterList({printer(PrinterConnectEnum::ip, false)});
        PrinterClass job(cashierPrinterIndex);
        job.addCommand(textLine(QStringLiteral("x"), 24));
        setPrinterList({printer(PrinterConnectEnum::windows, true)});
        QCOMPARE(*job.sendToPrinter(), PrintOutcome::printed);
        QCOMPARE(m_spooled.size(), 1);
    }
};

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
