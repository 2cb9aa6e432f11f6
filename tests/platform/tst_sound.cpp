/*
 * Checks the tone patterns that playSound asks for and that beep hands its tone over later, both
 * through the Beeper singleton. The device stays off for the whole run, so only the recorded
 * requests are looked at. Each test starts with an empty request list.
 */
#include "platform/beeper.h"
#include "platform/sound.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using platform::Beeper;

class TestSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Beeper::instance().setDeviceEnabled(false); }
    // Runs before each test function and each data row, so requests never carry over from one to
    // the next.
    void init() { Beeper::instance().clearRequests(); }
    void patterns_data();
    void patterns();
    void defaultIsBeep();
    void beepIsDeferred();
};

void TestSound::patterns_data()
{
    QTest::addColumn<int>("sound");
    QTest::addColumn<QList<int>>("frequencies");
    QTest::newRow("beep") << int(SoundEnum::beep) << QList<int>{250};
    QTest::newRow("buttonTing") << int(SoundEnum::buttonTing) << QList<int>{750, 850};
    QTest::newRow("fail") << int(SoundEnum::fail) << QList<int>{1500};
}

void TestSound::patterns()
{
    QFETCH(int, sound);
    QFETCH(QList<int>, frequencies);
    playSound(SoundEnum(sound), QStringLiteral("ข้าวผัด 50.00"));
    QList<int> played;
    for (const auto &t : Beeper::instance().requests()) {
        played.append(t.frequency);
        // Every tone of every pattern lasts 100 ms.
        QCOMPARE(t.durationMs, 100);
    }
    QCOMPARE(played, frequencies);
}

void TestSound::defaultIsBeep()
{
    playSound();
    QCOMPARE(Beeper::instance().requests().size(), 1);
    QCOMPARE(Beeper::instance().requests().first().frequency, 250);
}

void TestSound::beepIsDeferred()
{
    beep(440);
    // The request is recorded only once the event loop turns, which the QTRY below waits for.
    QVERIFY(Beeper::instance().requests().isEmpty()); // returns at once
    QTRY_COMPARE(Beeper::instance().requests().size(), 1);
    QCOMPARE(Beeper::instance().requests().first().frequency, 440);
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
