/*
 * Tests small text helpers through Qt's data-driven slots: Buddhist-era dates, word splitting of
 * Thai and Latin text, hex colour parsing into a Result, five-character random strings and a
 * debounce that keeps only its last queued call. Each _data slot declares columns and rows, and
 * the matching slot reads them with QFETCH, running once per row.
 */
#include "common/colorfromhex.h"
#include "common/dateformat.h"
#include "common/debounce.h"
#include "common/randomstring.h"
#include "common/wordsplit.h"

#include <QSet>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestTextHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buddhistDates_data();
    void buddhistDates();
    void wordSplit_data();
    void wordSplit();
    void colorFromHex_data();
    void colorFromHex();
    void randomStringDrawsFromTheAlphabet();
    void debounceRunsOnlyTheLastCall();
};

void TestTextHelpers::buddhistDates_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<bool>("showTime");
    QTest::addColumn<QString>("expected");

    // The Buddhist year is the Gregorian year plus 543. So 2024 gives 2567, written 67 in the
    // short form, 1999 gives 2542, and 2000 gives 2543, short 43.
    const QDateTime jan5(QDate(2024, 1, 5), QTime(9, 7, 59));
    QTest::newRow("short with time") << jan5 << true << true << u"05/01/67 09:07"_s;
    QTest::newRow("short without time") << jan5 << true << false << u"05/01/67"_s;
    QTest::newRow("full without time") << jan5 << false << false << u"05/01/2567"_s;
    QTest::newRow("full with time") << jan5 << false << true << u"05/01/2567 09:07"_s;
    QTest::newRow("last minute of a year")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59)) << false << true << u"31/12/2542 23:59"_s;
    QTest::newRow("midnight, short year of 2000")
        << QDateTime(QDate(2000, 2, 29), QTime(0, 0)) << true << true << u"29/02/43 00:00"_s;
}

void TestTextHelpers::buddhistDates()
{
    QFETCH(QDateTime, date);
    QFETCH(bool, shortForm);
    QFETCH(bool, showTime);
    QFETCH(QString, expected);

    QCOMPARE(shortForm ? dateTimeFormatShort(date, showTime) : dateTimeFormatFull(date, showTime), expected);
}

void TestTextHelpers::wordSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    // These rows pin down where splits fall, including the empty words that appear when a break
    // comes at the very start or two breaks meet. An empty text still yields one empty word.
    QTest::newRow("leading vowel first gives an empty word") << u"เกม"_s << QStringList{u""_s, u"เกม"_s};
    QTest::newRow("two leading vowels") << u"ไก่ทอด"_s << QStringList{u""_s, u"ไก่ทอด"_s};
    QTest::newRow("after sara aa") << u"ข้าวผัด"_s << QStringList{u"ข้า"_s, u"วผัด"_s};
    QTest::newRow("break after and before meet") << u"กาแฟ"_s << QStringList{u"กา"_s, u""_s, u"แฟ"_s};
    QTest::newRow("mai yamok and paiyannoi")
        << u"ต่างๆฯลฯ"_s << QStringList{u"ต่า"_s, u"งๆ"_s, u"ฯ"_s, u"ลฯ"_s, u""_s};
    QTest::newRow("sara a") << u"กะเพรา"_s << QStringList{u"กะ"_s, u""_s, u"เพรา"_s, u""_s};
    QTest::newRow("latin words") << u"coffee milk"_s << QStringList{u"coffee"_s, u"milk"_s};
    // Two blanks in a row leave an empty word between "a" and "b", so each blank separates on its
    // own rather than as a run.
    QTest::newRow("double blank") << u"a  b"_s << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("empty") << u""_s << QStringList{u""_s};
}

void TestTextHelpers::wordSplit()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(zelu::wordSplit(text), words);
}

void TestTextHelpers::colorFromHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("argb");

    // Six digits get an opaque alpha of 0xFF in front. Eight digits are read with the alpha first,
    // so "80123456" keeps alpha 0x80.
    QTest::newRow("with hash") << u"#1E88E5"_s << true << 0xFF1E88E5u;
    QTest::newRow("lower case without hash") << u"1e88e5"_s << true << 0xFF1E88E5u;
    QTest::newRow("eight digits keep their alpha") << u"80123456"_s << true << 0x80123456u;
    QTest::newRow("empty is the bare alpha") << u""_s << true << 0x000000FFu;
    // Anything but bare hex digits is refused: letters past f, a sign, a 0x prefix, an inner
    // blank, or more digits than eight.
    QTest::newRow("not hexadecimal") << u"#zz1122"_s << false << 0u;
    QTest::newRow("sign") << u"-1"_s << false << 0u;
    QTest::newRow("prefix") << u"0x12"_s << false << 0u;
    QTest::newRow("blank inside") << u"12 34"_s << false << 0u;
    QTest::newRow("too long") << u"112233445566778899"_s << false << 0u;
}

void TestTextHelpers::colorFromHex()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint, argb);

    const Result<QColor> c = zelu::colorFromHex(text);
    QCOMPARE(c.ok(), ok);
    if (ok)
        QCOMPARE(uint(c->rgba()), argb);
}

void TestTextHelpers::randomStringDrawsFromTheAlphabet()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QSet<QString> seen;
    // Each of 200 draws must be five characters from the alphabet; uniqueness is checked only
    // loosely below.
    for (int i = 0; i < 200; ++i) {
        const QString s = generateRandomString();
        QCOMPARE(s.size(), 5);
        for (const QChar c : s)
            QVERIFY2(alphabet.contains(c), qPrintable(s));
        seen.insert(s);
    }
    QVERIFY(seen.size() > 190); // 62^5 texts: repeats in 200 draws are next to impossible
}

void TestTextHelpers::debounceRunsOnlyTheLastCall()
{
    // A 20 ms delay keeps the test short; the 500 ms default is only compared, never waited for.
    Debounce debounce(nullptr, 20);
    QCOMPARE(Debounce::defaultDelayMs, 500);
    QList<int> ran;
    // Three runs queued back to back, each replacing the one before, so only the closure holding 3
    // may run.
    for (int i = 1; i <= 3; ++i)
        debounce.run([&ran, i] { ran.append(i); });
    QVERIFY(debounce.isPending());
    // QTRY_COMPARE keeps the event loop turning until the timer fires or its timeout passes.
    QTRY_COMPARE(ran, QList<int>{3});
    QVERIFY(!debounce.isPending());

    // A run after the first one has fired starts a fresh wait and does run, so one Debounce serves
    // repeatedly.
    debounce.run([&ran] { ran.append(4); });
    QTRY_COMPARE(ran, (QList<int>{3, 4}));
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
