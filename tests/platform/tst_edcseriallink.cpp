#include "platform/edcseriallink.h"

#include "common/translation.h"
#include "payment/edcsale.h"

#include "cardterminal/cardterminalstandin.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using standin::CardTerminalStandIn;

namespace
{

// A sale's steps made short, and a port lost opened again every 50 ms.
edc::Sale::Timing reopeningFast()
{
    edc::Sale::Timing timing;
    timing.sendDelayMs = 1;
    timing.successHoldMs = 5;
    timing.closeDelayMs = 5;
    timing.reopenMs = 50;
    return timing;
}

} // namespace

class TestEdcSerialLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyByteValuePassesBothWays();
    void openFailsOnAMissingDevice();
    void sendNeedsAnOpenPort();
    void saleReadsDamagedApprovals_data();
    void saleReadsDamagedApprovals();
    void noiseWhileTheCustomerEntersThePin_data();
    void noiseWhileTheCustomerEntersThePin();
    void brokenLinkWhileTheTerminalHoldsTheSale_data();
    void brokenLinkWhileTheTerminalHoldsTheSale();
    void anEarlierSalesApprovalOnTheNextSalesPort_data();
    void anEarlierSalesApprovalOnTheNextSalesPort();
};

// Frames are binary: a check byte may be 0x11 (XON), 0x0D (CR) or 0x03 (ETX, also ^C). The port
// must pass every value untouched, without flow control, newline or signal handling.
void TestEdcSerialLink::everyByteValuePassesBothWays()
{
    CardTerminalStandIn terminal;
    terminal.setScript(CardTerminalStandIn::Script::silent);
    QVERIFY(terminal.open());
    platform::EdcSerialLink link;
    QVERIFY(link.listDrivers().ok());
    const auto opened = link.open(terminal.slavePath());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().message));

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QVERIFY(link.send(all).ok());
    QTRY_COMPARE(terminal.rawReceived(), all);

    QByteArray received;
    connect(&link, &edc::Link::received, this, [&received](const QByteArray &bytes) { received += bytes; });
    terminal.sendRaw(all);
    QTRY_COMPARE(received, all);

    link.close();
    QVERIFY(!link.isOpen());
}

void TestEdcSerialLink::openFailsOnAMissingDevice()
{
    platform::EdcSerialLink link;
    const auto opened = link.open(QStringLiteral("/dev/zelu-no-such-terminal"));
    QVERIFY(!opened.ok());
    QVERIFY(!opened.error().message.isEmpty());
    QVERIFY(!link.isOpen());
}

void TestEdcSerialLink::sendNeedsAnOpenPort()
{
    platform::EdcSerialLink link;
    QVERIFY(!link.send("x").ok());
}

// Through the serial port, an approval for a 15-digit card whose STX is lost, or that pauses
// past the quiet time right before its card number's length byte (0x15, a NAK), pays and is
// never taken for a refusal; a lone NAK still refuses.
void TestEdcSerialLink::saleReadsDamagedApprovals_data()
{
    using S = CardTerminalStandIn::Script;
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("status");
    QTest::newRow("STX lost, then the approval again") << int(S::stxLost) << int(edc::SaleStatus::Success);
    QTest::newRow("paused before the NAK-like length") << int(S::paused) << int(edc::SaleStatus::Success);
    QTest::newRow("a lone NAK") << int(S::nak) << int(edc::SaleStatus::DuplicateSend);
}

void TestEdcSerialLink::saleReadsDamagedApprovals()
{
    QFETCH(int, script);
    QFETCH(int, status);
    CardTerminalStandIn terminal;
    terminal.setScript(CardTerminalStandIn::Script(script));
    terminal.cardNumber = QStringLiteral("411111111111111");
    terminal.holderName = QStringLiteral("SOMCHAI JAIDEE "); // 15 characters
    terminal.strayDelayMs = 400;
    terminal.pauseMs = 400;
    QVERIFY(terminal.open());
    platform::installEdcSerialLink();
    edc::edcDeviceName() = terminal.slavePath();
    edc::Sale::Timing timing;
    timing.sendDelayMs = 1;
    timing.quietMs = 150;
    timing.successHoldMs = 5;
    timing.closeDelayMs = 5;
    edc::Sale sale(edc::SaleKind::card, 15000, timing);
    QList<edc::SaleStatus> seen;
    connect(&sale, &edc::Sale::statusChanged, this, [&seen](edc::SaleStatus s) { seen << s; });
    QSignalSpy approved(&sale, &edc::Sale::approved);
    sale.start();
    QTRY_COMPARE_WITH_TIMEOUT(int(sale.status()), status, 10000);
    QCOMPARE(terminal.requests().size(), 1);
    if (status == int(edc::SaleStatus::Success)) {
        QCOMPARE(approved.size(), 1);
        QCOMPARE(approved.first().first().value<edc::Reply>().cardLastFour, QStringLiteral("1111"));
        QVERIFY(!seen.contains(edc::SaleStatus::DuplicateSend));
    }
    edc::linkFactory() = nullptr;
    edc::edcDeviceName().clear();
}

// With the terminal's own timing: it has taken the request (ACK) and the customer is at the PIN
// pad when one byte of the NAK value comes down the line and the line goes quiet. A terminal
// refuses a request instead of taking it, never after, so that byte is noise: the approval that
// follows 3 s later pays, once. A lone NAK in place of the ACK still refuses.
void TestEdcSerialLink::noiseWhileTheCustomerEntersThePin_data()
{
    using S = CardTerminalStandIn::Script;
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("noiseDelayMs"); // from the ACK to the noise
    QTest::addColumn<int>("status");
    QTest::newRow("NAK 1 s after the ACK, approval 3 s later")
        << int(S::strayNak) << 1000 << int(edc::SaleStatus::Success);
    QTest::newRow("NAK just past the quiet time, approval 3 s later")
        << int(S::strayNak) << 600 << int(edc::SaleStatus::Success);
    QTest::newRow("a lone NAK instead of the ACK") << int(S::nak) << 0 << int(edc::SaleStatus::DuplicateSend);
}

void TestEdcSerialLink::noiseWhileTheCustomerEntersThePin()
{
    QFETCH(int, script);
    QFETCH(int, noiseDelayMs);
    QFETCH(int, status);
    CardTerminalStandIn terminal;
    terminal.setScript(CardTerminalStandIn::Script(script));
    terminal.noiseDelayMs = noiseDelayMs;
    terminal.strayDelayMs = 3000;
    QVERIFY(terminal.open());
    platform::installEdcSerialLink();
    edc::edcDeviceName() = terminal.slavePath();
    edc::Sale sale(edc::SaleKind::card, 15000, edc::Sale::Timing{});
    QList<edc::SaleStatus> seen;
    connect(&sale, &edc::Sale::statusChanged, this, [&seen](edc::SaleStatus s) { seen << s; });
    QSignalSpy approved(&sale, &edc::Sale::approved);
    sale.start();
    QTRY_COMPARE_WITH_TIMEOUT(int(sale.status()), status, 15000);
    QCOMPARE(terminal.requests().size(), 1);
    if (status == int(edc::SaleStatus::Success)) {
        QCOMPARE(seen, (QList<edc::SaleStatus>{edc::SaleStatus::Waiting, edc::SaleStatus::Success}));
        QCOMPARE(approved.size(), 1);
        QCOMPARE(approved.first().first().value<edc::Reply>().approvalCode, QStringLiteral("A1B2C3"));
    } else {
        QCOMPARE(approved.size(), 0);
    }
    edc::linkFactory() = nullptr;
    edc::edcDeviceName().clear();
}

// The cable is pulled while the terminal holds the request. The sale ends in an error that tells
// the cashier the terminal may have approved, and keeps trying the port; once the cable is back
// (the terminal under the same name, as a udev link gives it) the terminal's answer is read: an
// approval pays once, whether or not the cashier has left the page meanwhile (a page left is told
// as any page left early), and a decline pays nothing. An answer the terminal sends the moment
// the cable is back, before the port is opened again, waits on the port and is read too. The
// request is never sent twice.
void TestEdcSerialLink::brokenLinkWhileTheTerminalHoldsTheSale_data()
{
    QTest::addColumn<bool>("leave");      // the cashier leaves before the cable is back
    QTest::addColumn<QByteArray>("code"); // the terminal's answer once the cable is back
    QTest::addColumn<bool>("atOnce");     // sent before the sale opens the port again
    QTest::addColumn<int>("pulls");       // the cable is pulled this often before the answer
    QTest::addColumn<int>("status");
    QTest::newRow("approved once the cable is back")
        << false << QByteArray("00") << false << 1 << int(edc::SaleStatus::Success);
    QTest::newRow("declined once the cable is back")
        << false << QByteArray("ND") << false << 1 << int(edc::SaleStatus::Cancel);
    QTest::newRow("left, then approved once the cable is back")
        << true << QByteArray("00") << false << 1 << int(edc::SaleStatus::Success);
    QTest::newRow("approved the moment the cable is back")
        << false << QByteArray("00") << true << 1 << int(edc::SaleStatus::Success);
    QTest::newRow("left, then approved the moment the cable is back")
        << true << QByteArray("00") << true << 1 << int(edc::SaleStatus::Success);
    QTest::newRow("declined the moment the cable is back")
        << false << QByteArray("ND") << true << 1 << int(edc::SaleStatus::Cancel);
    QTest::newRow("pulled three times, then approved")
        << false << QByteArray("00") << false << 3 << int(edc::SaleStatus::Success);
    QTest::newRow("left, pulled twice, then approved the moment the cable is back")
        << true << QByteArray("00") << true << 2 << int(edc::SaleStatus::Success);
}

void TestEdcSerialLink::brokenLinkWhileTheTerminalHoldsTheSale()
{
    QFETCH(bool, leave);
    QFETCH(QByteArray, code);
    QFETCH(bool, atOnce);
    QFETCH(int, pulls);
    QFETCH(int, status);
    CardTerminalStandIn terminal;
    terminal.setScript(CardTerminalStandIn::Script::ackOnly);
    QVERIFY(terminal.open());
    const QString path = terminal.stablePath();
    QVERIFY(!path.isEmpty());
    platform::installEdcSerialLink();
    edc::edcDeviceName() = path;
    const edc::Sale::Timing timing = reopeningFast();
    edc::Sale sale(edc::SaleKind::card, 15000, timing);
    QSignalSpy approved(&sale, &edc::Sale::approved);
    QSignalSpy finished(&sale, &edc::Sale::finished);
    sale.start();
    QTRY_COMPARE_WITH_TIMEOUT(int(sale.status()), int(edc::SaleStatus::Waiting), 10000);

    terminal.unplug();
    QTRY_COMPARE(int(sale.status()), int(edc::SaleStatus::Error));
    QCOMPARE(sale.message(), language(QStringLiteral("edc_link_lost")));
    QVERIFY(sale.linkBroken());
    QVERIFY(!sale.linkOpen());
    QVERIFY(sale.terminalHoldsRequest());
    if (leave) {
        sale.abandon();
        QCOMPARE(finished.size(), 1);
        QVERIFY(sale.terminalHoldsRequest()); // listening on
    }

    for (int pull = 1; pull < pulls; ++pull) {
        QVERIFY(terminal.plugIn());
        QTRY_VERIFY(sale.linkOpen());
        terminal.unplug();
        QTRY_VERIFY(!sale.linkOpen());
        QVERIFY(sale.terminalHoldsRequest());
        QCOMPARE(int(sale.status()), int(edc::SaleStatus::Error));
    }
    QVERIFY(terminal.plugIn());
    if (atOnce) { // no turn of the event loop in between: the port is not open yet
        QVERIFY(!sale.linkOpen());
        terminal.sendRaw(terminal.replyFrame(terminal.requests().first(), code));
    } else {
        QTRY_VERIFY(sale.linkOpen());
        terminal.sendRaw(terminal.replyFrame(terminal.requests().first(), code));
    }
    QTRY_COMPARE(int(sale.status()), status);
    QCOMPARE(approved.size(), code == "00" ? 1 : 0);
    QCOMPARE(sale.left(), leave);
    QTRY_VERIFY(!sale.linkOpen()); // the answer frees the port
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(terminal.requests().size(), 1);
    edc::linkFactory() = nullptr;
    edc::edcDeviceName().clear();
}

// A sale of 350.00 is left after the cable was pulled while the terminal held it; once the cable
// is back the next sale, of 120.00, takes the port and sends its request; the terminal then sends
// its approval of the first request and, in the same burst, its approval of the second. The first
// pays nothing on the second sale and is told as the 350.00 one; the second pays the second sale
// with its own approval code, whether the approvals echo their requests or are plain.
void TestEdcSerialLink::anEarlierSalesApprovalOnTheNextSalesPort_data()
{
    QTest::addColumn<bool>("echoes");
    QTest::newRow("plain approvals") << false;
    QTest::newRow("echoing approvals") << true;
}

void TestEdcSerialLink::anEarlierSalesApprovalOnTheNextSalesPort()
{
    QFETCH(bool, echoes);
    CardTerminalStandIn terminal;
    terminal.setScript(CardTerminalStandIn::Script::ackOnly);
    QVERIFY(terminal.open());
    const QString path = terminal.stablePath();
    QVERIFY(!path.isEmpty());
    platform::installEdcSerialLink();
    edc::edcDeviceName() = path;
    const edc::Sale::Timing timing = reopeningFast();

    auto first = std::make_unique<edc::Sale>(edc::SaleKind::card, 35000, timing);
    first->start();
    QTRY_COMPARE_WITH_TIMEOUT(int(first->status()), int(edc::SaleStatus::Waiting), 10000);
    terminal.unplug();
    QTRY_COMPARE(int(first->status()), int(edc::SaleStatus::Error));
    first->abandon();
    QVERIFY(terminal.plugIn());
    first.reset(); // the next sale wants the port

    edc::Sale second(edc::SaleKind::card, 12000, timing);
    QSignalSpy approved(&second, &edc::Sale::approved);
    QSignalSpy told(&second, &edc::Sale::earlierApproved);
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(terminal.requests().size(), 2, 10000);
    QTRY_COMPARE(int(second.status()), int(edc::SaleStatus::Waiting));
    QCOMPARE(second.earlierRequests().size(), 1);

    terminal.approvalCode = QStringLiteral("AAA350");
    const QByteArray approvalA =
        echoes ? terminal.replyFrame(terminal.requests().at(0), "00") : terminal.plainApproval("20");
    terminal.approvalCode = QStringLiteral("BBB120");
    const QByteArray approvalB =
        echoes ? terminal.replyFrame(terminal.requests().at(1), "00") : terminal.plainApproval("20");
    terminal.sendRaw(approvalA + approvalB);
    QTRY_COMPARE(int(second.status()), int(edc::SaleStatus::Success));
    QCOMPARE(approved.size(), 1);
    QCOMPARE(approved.first().first().value<edc::Reply>().approvalCode, QStringLiteral("BBB120"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).value<edc::LeftRequest>().satang, qint64(35000));
    QCOMPARE(told.first().at(1).value<edc::Reply>().approvalCode, QStringLiteral("AAA350"));
    QVERIFY(second.earlierRequests().isEmpty());
    QCOMPARE(terminal.requests().size(), 2);
    edc::linkFactory() = nullptr;
    edc::edcDeviceName().clear();
}

QTEST_GUILESS_MAIN(TestEdcSerialLink)
#include "tst_edcseriallink.moc"
