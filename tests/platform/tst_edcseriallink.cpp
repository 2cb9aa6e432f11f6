#include "platform/edcseriallink.h"

#include "cardterminal/cardterminalstandin.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using standin::CardTerminalStandIn;

class TestEdcSerialLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyByteValuePassesBothWays();
    void openFailsOnAMissingDevice();
    void sendNeedsAnOpenPort();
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

QTEST_GUILESS_MAIN(TestEdcSerialLink)
#include "tst_edcseriallink.moc"
