/*
 * Tests the Timestamp type, which holds microseconds since the epoch, against fixed texts and
 * against Qt's own date conversion. Its local text follows the TZ environment variable.
 * initTestCase therefore pins TZ to Bangkok, and the zone test restores that value after changing
 * it. Every row that reads or writes local text assumes UTC+7.
 */
#include "common/timestamp.h"

#include <algorithm>

#include <QTest>
#include <QTimeZone>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestTimestamp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set before any slot runs, so local texts do not depend on the machine's zone.
    void initTestCase() { qputenv("TZ", "Asia/Bangkok"); }
    void isoText_data();
    void isoText();
    void parse_data();
    void parse();
    void millisTruncateTowardZero();
    void localTextFollowsTheZone_data();
    void localTextFollowsTheZone();
};

void TestTimestamp::isoText_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("local");

    // Bangkok is UTC+7 all year.
    QTest::newRow("epoch") << qint64(0) << u"1970-01-01T07:00:00.000"_s;
    // 1,700,000,000.123 seconds is 2023-11-14 22:13:20.123 UTC, shown seven hours later in
    // Bangkok. Whole milliseconds give three fraction digits; leftover microseconds give six.
    QTest::newRow("millis only") << qint64(1'700'000'000'123'000) << u"2023-11-15T05:13:20.123"_s;
    QTest::newRow("micros kept") << qint64(1'700'000'000'123'456) << u"2023-11-15T05:13:20.123456"_s;
    // -1500 µs is 1.5 ms before the epoch, so the text counts back from 07:00:00 to
    // 06:59:59.998500.
    QTest::newRow("before epoch") << qint64(-1'500) << u"1970-01-01T06:59:59.998500"_s;
}

void TestTimestamp::isoText()
{
    QFETCH(qint64, micros);
    QFETCH(QString, local);
    const Timestamp t = Timestamp::fromMicros(micros);
    QCOMPARE(t.toIsoLocal(), local);
    // Reading the local text back must give the very same microsecond count, so the text drops
    // nothing.
    const auto back = Timestamp::parseIso(local);
    QVERIFY(back.has_value());
    QCOMPARE(back->micros(), micros);
}

void TestTimestamp::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("micros"); // -1: refused

    QTest::newRow("utc Z") << u"2024-01-02T03:04:05Z"_s << qint64(1704164645'000000);
    QTest::newRow("offset") << u"2024-01-02T10:04:05+07:00"_s << qint64(1704164645'000000);
    QTest::newRow("local, space") << u"2024-01-02 10:04:05"_s << qint64(1704164645'000000);
    // A date alone means local midnight: 2024-01-02 00:00 at UTC+7 is 17:00 UTC the day before,
    // 36245 seconds earlier than the 10:04:05 rows.
    QTest::newRow("date only") << u"2024-01-02"_s << qint64(1704128400'000000);
    // Digits past the sixth are cut, not rounded: .1234567 keeps 123456 microseconds rather than
    // 123457.
    QTest::newRow("nanoseconds cut") << u"2024-01-02T03:04:05.1234567Z"_s << qint64(1704164645'123456);
    QTest::newRow("not a date") << u"yesterday"_s << qint64(-1);
    QTest::newRow("bad month") << u"2024-13-02T00:00:00"_s << qint64(-1);
}

void TestTimestamp::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, micros);
    const auto t = Timestamp::parseIso(text);
    if (micros == -1) {
        QVERIFY(!t.has_value());
        return;
    }
    QVERIFY(t.has_value());
    QCOMPARE(t->micros(), micros);
}

void TestTimestamp::millisTruncateTowardZero()
{
    // Truncation toward zero gives -1 ms for -1500 µs, where rounding down would give -2.
    QCOMPARE(Timestamp::fromMicros(-1500).millis(), qint64(-1));
    QCOMPARE(Timestamp::fromMicros(1500).millis(), qint64(1));
    QCOMPARE(Timestamp::fromMillis(42).micros(), qint64(42000));
}

void TestTimestamp::localTextFollowsTheZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Bangkok, no transitions") << QByteArray("Asia/Bangkok");
    QTest::newRow("Berlin, summer time") << QByteArray("Europe/Berlin");
    QTest::newRow("New York, summer time") << QByteArray("America/New_York");
    QTest::newRow("UTC") << QByteArray("UTC");
}

// The local text agrees with the C library's own conversion at every time, the milliseconds
// either side of a change to or from summer time included, walked forwards and back so that a
// remembered offset is tried on the other side of a change; a changed zone shows at once.
void TestTimestamp::localTextFollowsTheZone()
{
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    // Around the 2025 changes of Europe (01:00 UTC) and the United States (06:00 and 07:00 UTC).
    QList<qint64> times;
    // Each change is probed a day, an hour and a millisecond either side, and at the change
    // itself.
    for (qint64 change : {1'743'296'400'000LL, 1'761'440'400'000LL, 1'741'503'600'000LL, 1'762'063'200'000LL})
        for (qint64 delta : {-86'400'000LL, -3'600'000LL, -1LL, 0LL, 1LL, 3'600'000LL, 86'400'000LL})
            times.append(change + delta);
    QList<qint64> walk = times;
    // Reversed after the copy was taken, so walk goes through the times forwards and then
    // backwards.
    std::reverse(times.begin(), times.end());
    walk.append(times);
    for (qint64 ms : walk) {
        const QString library = QDateTime::fromMSecsSinceEpoch(ms).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
        QCOMPARE(Timestamp::fromMillis(ms).toIsoLocal(), library);
        // The UTC text is the digits of Qt's UTC conversion with a trailing Z, whatever TZ holds.
        QCOMPARE(Timestamp::fromMillis(ms).toIsoUtc(),
                 QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z');
    }
    qputenv("TZ", "Asia/Bangkok");
    QCOMPARE(Timestamp::fromMillis(0).toIsoLocal(), u"1970-01-01T07:00:00.000"_s);
}

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
