#include "printing/printersetup.h"

#include "printer/printerstandin.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;

class TestPrinterSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scan never leaves the shop's own network.
    void scanTouchesOnlyLocalAddresses_data()
    {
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
        QTest::newRow("not an address") << QStringLiteral("printer.local") << false;
    }
    void scanTouchesOnlyLocalAddresses()
    {
        QFETCH(QString, address);
        QTEST(isScanAllowed(QHostAddress(address)), "allowed");
    }

    void hostsOfAPrefix()
    {
        const QStringList hosts = NetworkPrinterScan::hostsOf(QStringLiteral("192.168.1"));
        QCOMPARE(hosts.size(), 254);
        QCOMPARE(hosts.first(), QStringLiteral("192.168.1.1"));
        QCOMPARE(hosts.last(), QStringLiteral("192.168.1.254"));
        QVERIFY(NetworkPrinterScan::hostsOf(QString()).isEmpty());
    }

    void scanFindsTheListeningPrinterWithFewConnectionsAtOnce()
    {
        tools::PrinterStandin printer;
        QVERIFY(printer.start(QHostAddress::LocalHost));
        NetworkPrinterScan scan;
        scan.setPort(printer.port());
        scan.setParallel(2);
        scan.setTimeoutMs(500);
        QSignalSpy found(&scan, &NetworkPrinterScan::found);
        QSignalSpy progress(&scan, &NetworkPrinterScan::progress);
        QSignalSpy finished(&scan, &NetworkPrinterScan::finished);
        scan.start({QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), QStringLiteral("8.8.8.8"), QStringLiteral("127.0.0.3")});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(progress.last().at(0).toInt(), 4);
        QCOMPARE(progress.last().at(1).toInt(), 4);
        // The printer found was sent nothing.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.jobs().at(0), QByteArray());
    }

    void savedRecordIsWhole()
    {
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
        QVERIFY(!printTestPage(networkDevice(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"), QStringLiteral("91O0"), 2));
        PrinterDeviceModel usb;
        usb.printerConnectType = PrinterConnectEnum::usb;
        QVERIFY(printTestPage(usb, {}, {}, 2)); // nothing to do, and no failure
        const QImage page = testPagePicture(1);
        QCOMPARE(page.width(), 384);
        QVERIFY(page.height() > 9 * 14);
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "tst_printersetup.moc"
