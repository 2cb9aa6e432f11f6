#include "printing/printersetup.h"

#include "printer/printerstandin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zelu;
using namespace zelu::printing;

class TestPrinterSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scan never leaves the shop's own network.
    void scanTouchesOnlyLocalAddresses_data()
    {
        // Only 10/8, 172.16/12, 192.168/16 and loopback are allowed; 172.32 and 192.169 sit just
        // past those ranges. IPv6 and host names are refused.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("192.168") << QStringLiteral("192.168.1.25") << true;
        QTest::newRow("10/8") << QStringLiteral("10.20.30.40") << true;
        QTest::newRow("172.16/12 low") << QStringLiteral("172.16.0.1") << true;
        QTest::newRow("172.16/12 high") << QStringLiteral("172.31.255.254") << true;
        QTest::newRow("172.32 is public") << QStringLiteral("172.32.0.1") << false;
        QTest::newRow("loopback") << QStringLiteral("127.0.0.2") << true;
        QTest::newRow("public") << QStringLiteral("8.8.8.8") << false;
        QTest::newRow("192.169 is public") << QStringLiteral("192.169.0.1") << false;
        QTest::newRow("ipv6") << QStringLiteral("fe80::1") << false;
        // A host name does not parse into a `QHostAddress`, so the address under test holds
        // nothing and must be refused.
        QTest::newRow("not an address") << QStringLiteral("printer.local") << false;
    }
    void scanTouchesOnlyLocalAddresses()
    {
        QFETCH(QString, address);
        QTEST(isScanAllowed(QHostAddress(address)), "allowed");
    }

    void hostsOfAPrefix()
    {
        // A prefix yields hosts .1 through .254, leaving out .0 and .255; an empty prefix yields
        // no hosts.
        const QStringList hosts = NetworkPrinterScan::hostsOf(QStringLiteral("192.168.1"));
        QCOMPARE(hosts.size(), 254);
        QCOMPARE(hosts.first(), QStringLiteral("192.168.1.1"));
        QCOMPARE(hosts.last(), QStringLiteral("192.168.1.254"));
        QVERIFY(NetworkPrinterScan::hostsOf(QString()).isEmpty());
    }

    void scanFindsTheListeningPrinter()
    {
        tools::PrinterStandin printer;
        QVERIFY(printer.start(QHostAddress::LocalHost));
        NetworkPrinterScan scan;
        scan.setPort(printer.port());
        QSignalSpy found(&scan, &NetworkPrinterScan::found);
        QSignalSpy progress(&scan, &NetworkPrinterScan::progress);
        QSignalSpy finished(&scan, &NetworkPrinterScan::finished);
        scan.start({QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), QStringLiteral("8.8.8.8"), QStringLiteral("127.0.0.3")});
        // Every allowed host is probed at once, none waits for another.
        QCOMPARE(scan.probesInFlight(), 3);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
        // Progress counts all four hosts, the refused one included.
        QCOMPARE(progress.last().at(0).toInt(), 4);
        QCOMPARE(progress.last().at(1).toInt(), 4);
        // The printer found was sent nothing.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.jobs().at(0), QByteArray());
    }

    // A printer that answers a connection only after a few seconds (its queue of connections is
    // full, so the first try goes unanswered and the system tries again after 1 and 3 seconds) is
    // still found: each probe is given 4 seconds.
    void scanWaitsForASlowPrinter()
    {
        // Binding to a zeroed port lets the system choose one, and getsockname reads it back; a
        // backlog of 0 leaves room for only the filler connection.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 0), 0);
        socklen_t length = sizeof address;
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const quint16 port = ntohs(address.sin_port);
        // A connection that nobody accepts fills the queue.
        QTcpSocket filler;
        filler.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(filler.waitForConnected(2000));

        NetworkPrinterScan scan;
        scan.setPort(port);
        // The timing below relies on a probe timeout of 4000 ms.
        QCOMPARE(NetworkPrinterScan::defaultTimeoutMs, 4000);
        QSignalSpy found(&scan, &NetworkPrinterScan::found);
        QSignalSpy finished(&scan, &NetworkPrinterScan::finished);
        QElapsedTimer clock;
        clock.start();
        scan.start({QStringLiteral("127.0.0.1")});
        // After two seconds the printer takes the waiting connection; the probe's next try gets in.
        int accepted = -1;
        qsizetype foundBefore = -1;
        // At two seconds nothing may have been found yet; accepting the filler then frees the
        // queue so the probe's retry gets in.
        QTimer::singleShot(2000, this, [&] {
            foundBefore = found.size();
            accepted = ::accept(listener, nullptr, nullptr);
        });
        // Six seconds leaves room past the 4-second probe timeout.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 6000);
        QCOMPARE(foundBefore, qsizetype(0));
        QVERIFY(accepted >= 0);
        QCOMPARE(found.size(), 1);
        QVERIFY2(clock.elapsed() > 1500, "the printer answered sooner than this test means it to");
        ::close(accepted);
        ::close(listener);
    }

    void savedRecordIsWhole()
    {
        // A spooler device's display name is the printer name after the prefix `Windows Printer :
        // `.
        const PrinterDeviceModel spooler = spoolerDevice(QStringLiteral("EPSON TM-T82"));
        QCOMPARE(spooler.name, QStringLiteral("Windows Printer : EPSON TM-T82"));
        // Fields left from an earlier network choice stay with the record, as the screen shows them.
        PrinterLocalStrongDataModel r = selectedPrinterRecord(cashierPrinterKey, QStringLiteral("Cashier"), spooler,
                                                              QStringLiteral("192.168.1.9"), QStringLiteral("x"), 1, false);
        QCOMPARE(r.deviceName, QStringLiteral("EPSON TM-T82"));
        QCOMPARE(r.printerConnectType, PrinterConnectEnum::windows);
        QCOMPARE(r.ipPort, qint64(0));
        QCOMPARE(r.paperType, qint64(1));
        QVERIFY(r.isConfigConnectSuccess);
        QVERIFY(r.formTaxCode.isEmpty());
    }

    void testPageNeedsANumericPort()
    {
        // The port has a letter O in it, so it is not a number and no page is sent.
        QVERIFY(!printTestPage(networkDevice(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"), QStringLiteral("91O0"), 2));
        PrinterDeviceModel usb;
        usb.printerConnectType = PrinterConnectEnum::usb;
        QVERIFY(printTestPage(usb, {}, {}, 2)); // nothing to do, and no failure
    }

    // What a printer makes of each test page: the picture as wide as the paper, the feed, the
    // cut and the cash-drawer pulse; the spooler's page in column images.
    void testPagesAsPrinted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("columnImages");
        QTest::addColumn<int>("linesFed");
        // Test pages feed three lines, spooler pages one line and are drawn in column images; the
        // width follows the paper type: 1 gives 384 pixels, 2 gives 576.
        QTest::newRow("ticket, 58 mm") << testPageBytes(1) << 384 << false << 3;
        QTest::newRow("ticket, 80 mm") << testPageBytes(2) << 576 << false << 3;
        QTest::newRow("spooler, 80 mm") << spoolerTestPageBytes(2) << 576 << true << 1;
        QTest::newRow("spooler, 58 mm") << spoolerTestPageBytes(1) << 384 << true << 1;
    }
    void testPagesAsPrinted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        const auto page = tools::decodeEscPosRaster(bytes);
        QVERIFY2(page, page ? "" : qPrintable(page.error().message));
        QCOMPARE(page->picture.width(), width);
        QVERIFY(page->picture.height() > 9 * 14);
        QTEST(page->columnImages, "columnImages");
        QTEST(page->linesFed, "linesFed");
        QCOMPARE(page->lineFeeds, 5);
        QVERIFY(page->cut);
        QCOMPARE(page->drawerPulses, 1);
        QVERIFY(page->centred);
        // What the printer makes of the page, to be looked at: every script in real letters.
        QString name = QString::fromLatin1(QTest::currentDataTag());
        name.replace(QStringLiteral(", "), QStringLiteral("-")).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(QStringLiteral(ZELU_BINARY_DIR "/screenshots"));
        QVERIFY(page->picture.save(QStringLiteral(ZELU_BINARY_DIR "/screenshots/test-page-") + name + QStringLiteral(".png")));
    }

    void networkTestPageFeedsCutsAndOpensTheDrawer()
    {
        tools::PrinterStandin printer;
        QVERIFY(printer.start(QHostAddress::LocalHost));
        std::optional<VoidResult> outcome;
        // The call returns once the job is under way; the result arrives later through the
        // callback, which is given up to 15 seconds.
        QVERIFY(printTestPage(networkDevice(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"),
                              QString::number(printer.port()), 1, [&](const VoidResult &r) { outcome = r; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        QVERIFY(*outcome);
        QTRY_COMPARE(printer.jobs().size(), 1);
        const auto page = tools::decodeEscPosRaster(printer.jobs().at(0));
        QVERIFY(page);
        QVERIFY(page->initialized);
        // Paper type 1 was passed, so the picture is 384 pixels wide.
        QCOMPARE(page->picture.width(), 384);
        QCOMPARE(page->linesFed, 3);
        QVERIFY(page->cut);
        QCOMPARE(page->drawerPulses, 1);
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "tst_printersetup.moc"
