/*
 * Tests the queue that keeps pictures as PNG files in one folder per device and drains them to
 * network printers. Covered are folder names built from device names, whole-file saving, in-order
 * delivery to a PrinterStandin, retry after a refused connection, files kept when a printer stalls
 * or drops, unreadable files set aside in a failed folder, which records get drained, and the wait
 * after a picture. Each test function gets its own data directory, and setUpQueue installs short
 * timings and collects report messages. A drain starts with tick on a list of printer records and
 * shows its progress through drainFinished, sendFailed, pictureSent and pictureRejected.
 */
#include "printing/escpos.h"
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "printing/ticketimage.h"

#include "printer/printerstandin.h"

#include "common/paths.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;
using zelu::tools::PrinterStandin;

namespace
{
SenderTiming fastTiming()
{
    SenderTiming t;
    t.connectTimeoutMs = 2000;
    t.afterConnectMs = 1;
    t.betweenBandsMs = 1;
    t.afterLastBandMs = 1;
    t.afterCutMs = 1;
    t.afterPictureMinMs = 5;
    t.afterPicturePerThousandRowsMs = 1;
    t.stallTimeoutMs = 500;
    return t;
}

// A picture whose top rows carry its number in binary, so the order of arrival shows.
QImage numbered(int n, int rows = 40)
{
    // Bit b of n becomes an 8x8 black square at x = 16b to 16b+7 in the top eight rows. For
    // example, n = 5 (binary 101) blackens x 0–7 and x 32–39. Only the low eight bits are drawn.
    QImage img(576, rows, QImage::Format_Grayscale8);
    img.fill(255);
    for (int bit = 0; bit < 8; ++bit)
        if (n & (1 << bit))
            for (int y = 0; y < 8; ++y)
                for (int x = bit * 16; x < bit * 16 + 8; ++x)
                    img.scanLine(y)[x] = 0;
    return img;
}

int numberOf(const QImage &img)
{
    int n = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (qGray(img.pixel(bit * 16 + 2, 2)) < 128)
            n |= 1 << bit;
    return n;
}

PrinterLocalStrongDataModel networkPrinter(const QString &code, quint16 port, const QString &device = {})
{
    PrinterLocalStrongDataModel p;
    p.code = code;
    p.ipAddress = QStringLiteral("127.0.0.1");
    p.ipPort = port;
    p.deviceName = device.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(port) : device;
    p.isConfigConnectSuccess = true;
    return p;
}

// The QVERIFY only returns from this helper on failure, so the calling test still runs on.
void queue(const PrinterLocalStrongDataModel &printer, const QImage &img)
{
    auto saved = savePrintQueueToFile(printer.deviceName, *encodePng(img));
    QVERIFY(saved);
}

// Counts the files waiting in the folder of the record's device name.
int queued(const PrinterLocalStrongDataModel &printer) { return int(queuedFiles(queueFolderName(printer.deviceName)).size()); }
} // namespace

class TestPrintQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Messages passed to the queue's report callback, checked by tests that expect silence or
    // exactly one report.
    QStringList m_reports;

    void setUpQueue(PrintQueue &q)
    {
        q.setTiming(fastTiming());
        q.report = [this](const QString &, const QString &message) { m_reports.append(message); };
    }

private Q_SLOTS:
    void init()
    {
        // One data directory per test function, so files queued by one test never show up in
        // another.
        qputenv("ZELUPOS_DATA_DIR", QDir(m_dir.path()).filePath(QString::fromLatin1(QTest::currentTestFunction())).toUtf8());
        m_reports.clear();
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("folder");
        // The rows show that blanks are trimmed, dots removed, letters lowered, separators and
        // ".." turned into underscores, Thai letters kept, and an all-blank name gives an empty
        // string.
        QTest::newRow("address") << QStringLiteral("192.168.1.50") << QStringLiteral("192168150");
        QTest::newRow("blanks around") << QStringLiteral("  192.168.1.50 ") << QStringLiteral("192168150");
        QTest::newRow("dots and capitals") << QStringLiteral("Kitchen.Printer") << QStringLiteral("kitchenprinter");
        QTest::newRow("path climbing") << QStringLiteral("../../etc/x") << QStringLiteral("__etc_x");
        QTest::newRow("separators") << QStringLiteral("a/b\\c:d") << QStringLiteral("a_b_c_d");
        QTest::newRow("thai name") << QStringLiteral("ครัว 1") << QStringLiteral("ครัว_1");
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
    }
    void folderNames()
    {
        QFETCH(QString, device);
        QTEST(queueFolderName(device), "folder");
        const QString name = queueFolderName(device);
        // Every non-empty name resolves to a folder directly inside the temp directory, so
        // "../../etc/x" cannot climb out of it.
        if (!name.isEmpty())
            QCOMPARE(QFileInfo(queueFolderPath(name)).dir().absolutePath(), QDir(paths::tempDir()).absolutePath());
    }

    void savedFilesAreWholeAndNamedByTime()
    {
        // A blank device name has no folder, so the save fails.
        QVERIFY(!savePrintQueueToFile(QStringLiteral(" "), QByteArray("x")));
        auto path = savePrintQueueToFile(QStringLiteral("10.0.0.7"), *encodePng(numbered(1)));
        QVERIFY(path);
        const QFileInfo info(*path);
        // The name is 13 decimal digits, then 32 lowercase hex digits, then ".png".
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{13}[0-9a-f]{32}\\.png$")).match(info.fileName()).hasMatch());
        QCOMPARE(QDir(info.path()).entryList(QDir::Files).size(), 1); // no temporary left beside it
    }

    // A print file the disk cuts short (a process file-size limit) is not queued: the save
    // fails, and neither a cut picture nor a temporary file is left for the queue.
    void printFileCutShortIsNotQueued()
    {
        const QString device = QStringLiteral("10.0.0.8");
        QImage small(8, 8, QImage::Format_Grayscale8);
        small.fill(255);
        QByteArray png = *encodePng(small);
        QVERIFY(png.size() < 14000);
        png += QByteArray(14000 - png.size(), 'x'); // past the limit, within one write buffer
        {
            // The limit lasts only for this block, so the folder check below runs without it.
            testsupport::FileSizeLimit limit(12288);
            QVERIFY(limit.ok());
            QVERIFY(!savePrintQueueToFile(device, png));
        }
        // Hidden files are counted too, so a leftover temporary file would fail the check.
        QCOMPARE(QDir(queueFolderPath(queueFolderName(device))).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void picturesArriveInOrderAndLeaveTheQueue()
    {
        PrinterStandin standin;
        QVERIFY(standin.start());
        const auto printer = networkPrinter(QStringLiteral("printer_config_cashier"), standin.port());
        for (int n = 1; n <= 3; ++n)
            queue(printer, numbered(n, n == 2 ? 1200 : 40)); // the second one goes as three bands
        PrintQueue q;
        setUpQueue(q);
        QSignalSpy finished(&q, &PrintQueue::drainFinished);
        // The second tick comes while the first drain still runs. One drainFinished and three
        // jobs, not six, show that it started nothing.
        q.tick({printer});
        q.tick({printer}); // a drain in progress is not started twice
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QTRY_COMPARE(standin.jobs().size(), 3);
        // One connection per picture: three pictures, three connections.
        QCOMPARE(standin.connectionsSeen(), 3);
        for (int n = 1; n <= 3; ++n) {
            const auto decoded = tools::decodeEscPosRaster(standin.jobs().at(n - 1));
            QVERIFY(decoded);
            QCOMPARE(numberOf(decoded->picture), n);
            QVERIFY(decoded->cut);
        }
        // The 1200-row picture is sent in bands of 500 rows, the last one holding the remaining
        // 200.
        QCOMPARE(tools::decodeEscPosRaster(standin.jobs().at(1))->bandRows, (QList<int>{500, 500, 200}));
        QCOMPARE(queued(printer), 0);
        QVERIFY(m_reports.isEmpty());
    }

    void refusedConnectionIsRetriedOnALaterTick()
    {
        PrinterStandin standin;
        standin.setMode(PrinterStandin::Mode::refuse);
        QVERIFY(standin.start());
        const auto printer = networkPrinter(QStringLiteral("printer_config_cashier"), standin.port());
        queue(printer, numbered(1));
        queue(printer, numbered(2));
        PrintQueue q;
        setUpQueue(q);
        QSignalSpy failed(&q, &PrintQueue::sendFailed);
        QSignalSpy finished(&q, &PrintQueue::drainFinished);
        q.tick({printer});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(failed.size(), 1); // the drain stops at the first refusal: order is kept
        // Both files stay queued for a later tick.
        QCOMPARE(queued(printer), 2);
        QVERIFY(m_reports.isEmpty()); // a printer that is off is not reported every second

        standin.setMode(PrinterStandin::Mode::accept);
        // The next tick after the printer accepts again sends both files in the order they were
        // queued.
        q.tick({printer});
        QTRY_COMPARE(finished.size(), 2);
        QTRY_COMPARE(standin.jobs().size(), 2);
        QCOMPARE(numberOf(tools::decodeEscPosRaster(standin.jobs().at(0))->picture), 1);
        QCOMPARE(numberOf(tools::decodeEscPosRaster(standin.jobs().at(1))->picture), 2);
        QCOMPARE(queued(printer), 0);
    }

    void stalledOrDroppingPrinterKeepsTheFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("stall") << int(PrinterStandin::Mode::stall);
        QTest::newRow("drop") << int(PrinterStandin::Mode::drop);
    }
    void stalledOrDroppingPrinterKeepsTheFile()
    {
        QFETCH(int, mode);
        PrinterStandin standin;
        standin.setMode(PrinterStandin::Mode(mode));
        standin.setDropAfterBytes(100);
        QVERIFY(standin.start());
        const auto printer = networkPrinter(QStringLiteral("K1"), standin.port());
        QImage big = numbered(5, 1400);
        for (int y = 100; y < 1400; y += 2) // dense, so the data outgrows every buffer on the way
            for (int x = y % 7; x < 576; x += 3)
                big.scanLine(y)[x] = 0;
        queue(printer, big);
        PrintQueue q;
        setUpQueue(q);
        QSignalSpy failed(&q, &PrintQueue::sendFailed);
        QSignalSpy sent(&q, &PrintQueue::pictureSent);
        q.tick({printer});
        // Ten seconds leaves room for the 500 ms stall timeout plus the pauses between bands.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(sent.size(), 0);
        // The file stays queued for a retry instead of being lost with the failed send.
        QCOMPARE(queued(printer), 1);
        QCOMPARE(m_reports.size(), 1); // a failure during a send is news
        // The report begins with the device name, so the message says which printer failed.
        QVERIFY(m_reports.at(0).startsWith(printer.deviceName));
    }

    // One printer that does not answer holds up nobody else; a file that is no picture is set
    // aside once instead of failing every second.
    void deadPrinterAndBadFileHoldUpNoOne()
    {
        PrinterStandin good, dead;
        QVERIFY(good.start());
        dead.setMode(PrinterStandin::Mode::stall);
        QVERIFY(dead.start());
        const auto kitchen = networkPrinter(QStringLiteral("K1"), dead.port());
        const auto cashier = networkPrinter(QStringLiteral("printer_config_cashier"), good.port());
        QImage big = numbered(9, 1400);
        for (int y = 100; y < 1400; ++y)
            for (int x = y % 5; x < 576; x += 2)
                big.scanLine(y)[x] = 0;
        queue(kitchen, big);
        // Not a picture, queued before the good one.
        auto bad = savePrintQueueToFile(cashier.deviceName, QByteArray("\x89PNG\r\n truncated"));
        QVERIFY(bad);
        queue(cashier, numbered(3));

        PrintQueue q;
        setUpQueue(q);
        QSignalSpy rejected(&q, &PrintQueue::pictureRejected);
        QSignalSpy sent(&q, &PrintQueue::pictureSent);
        q.tick({kitchen, cashier});
        // The cashier's picture arrives while the kitchen drain is still stalled, and the bad file
        // queued before it does not block it.
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(good.jobs().size(), 1);
        QCOMPARE(rejected.size(), 1);
        // Depending on timing, the kitchen drain is either still running or has given up with its
        // file kept; either way the file is not lost.
        QVERIFY(q.foldersInProgress().contains(queueFolderName(kitchen.deviceName)) || queued(kitchen) == 1);
        const QString failedDir = QDir(queueFolderPath(queueFolderName(cashier.deviceName))).filePath(QStringLiteral("failed"));
        // The bad file is moved, under its own name, into a "failed" folder beside the queue.
        QCOMPARE(QDir(failedDir).entryList(QDir::Files), QStringList{QFileInfo(*bad).fileName()});
        QTRY_VERIFY(!q.foldersInProgress().contains(queueFolderName(cashier.deviceName)));
        // A second tick does not reject the bad file again, since it is out of the queue. The
        // kitchen file is still waiting once its drain ends.
        q.tick({kitchen, cashier});
        QTRY_VERIFY(q.foldersInProgress().isEmpty());
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(queued(kitchen), 1);
    }

    void onlyConfiguredNetworkPrintersAndEachDeviceOnce()
    {
        PrinterStandin standin;
        QVERIFY(standin.start());
        // first and second share the device "shared", but second points at port 1, where nothing
        // listens.
        auto first = networkPrinter(QStringLiteral("printer_config_cashier"), standin.port(), QStringLiteral("shared"));
        auto second = first;
        second.code = QStringLiteral("printer_config_ticket");
        second.ipPort = 1; // would fail: the shared folder is drained with the first record
        auto notConfigured = networkPrinter(QStringLiteral("K1"), standin.port(), QStringLiteral("k1"));
        notConfigured.isConfigConnectSuccess = false;
        auto spooler = networkPrinter(QStringLiteral("K2"), standin.port(), QStringLiteral("k2"));
        spooler.printerConnectType = PrinterConnectEnum::windows;
        queue(first, numbered(1));
        queue(notConfigured, numbered(2));
        queue(spooler, numbered(3));
        PrintQueue q;
        setUpQueue(q);
        QSignalSpy finished(&q, &PrintQueue::drainFinished);
        // Only "shared" drains: the records of notConfigured and spooler are skipped, and second
        // adds nothing because its folder is drained through first. The device name comes as the
        // first argument of drainFinished.
        q.tick({first, second, notConfigured, spooler});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("shared"));
        QTRY_COMPARE(standin.jobs().size(), 1);
        QCOMPARE(queued(notConfigured), 1);
        QCOMPARE(queued(spooler), 1);
    }

    // Two roles on one printer: the first role's record was disconnected but still names the
    // device. The second role's jobs go out by its own record, once per tick.
    void disconnectedRoleHoldsBackNoOther()
    {
        PrinterStandin standin;
        QVERIFY(standin.start());
        // cashier names the same device but is not configured, and its port 1 would fail if it
        // were used.
        auto cashier = networkPrinter(QStringLiteral("printer_config_cashier"), 1, QStringLiteral("counter"));
        cashier.isConfigConnectSuccess = false;
        auto ticket = networkPrinter(QStringLiteral("printer_config_ticket"), standin.port(),
                                     QStringLiteral("counter"));
        auto again = ticket; // a third role on the same device is not drained a second time
        again.code = QStringLiteral("K1");
        // " Counter " trims and lowers to the same folder name as "counter", so this record must
        // not start a second drain.
        again.deviceName = QStringLiteral(" Counter ");
        queue(ticket, numbered(1));
        queue(ticket, numbered(2));
        PrintQueue q;
        setUpQueue(q);
        QSignalSpy finished(&q, &PrintQueue::drainFinished);
        // The unconfigured cashier record comes first, yet the folder is still drained through the
        // ticket record.
        q.tick({cashier, ticket, again});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("counter"));
        QTRY_COMPARE(standin.jobs().size(), 2);
        QCOMPARE(queued(ticket), 0);
    }

    void timerTickMarksBusyOnlyWhileScheduling()
    {
        PrintQueueTimerState state;
        PrintQueue q;
        setUpQueue(q);
        // With no printers and a fresh state, busy is cleared again by the time timerTick returns.
        q.timerTick(state);
        QVERIFY(!state.busy);
        QVERIFY(state.printerNames.isEmpty());
    }

    void waitAfterPictureGrowsWithHeight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("ms");
        // With default timing, 300 and 2600 rows both wait 3000 ms and 4200 rows wait 5000 ms, so
        // a floor holds up to some height and the wait grows with rows above it.
        QTest::newRow("short") << 300 << 3000;
        QTest::newRow("2600 rows") << 2600 << 3000;
        QTest::newRow("4200 rows") << 4200 << 5000;
    }
    void waitAfterPictureGrowsWithHeight()
    {
        QFETCH(int, rows);
        QTEST(afterPictureWaitMs(rows, SenderTiming{}), "ms");
    }
};

QTEST_MAIN(TestPrintQueue)
#include "tst_printqueue.moc"
