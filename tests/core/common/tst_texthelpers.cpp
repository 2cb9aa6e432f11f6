#include "common/colorfromhex.h"
#include "common/dateformat.h"
#include "common/debounce.h"
#include "common/randomstring.h"
#include "common/wordsplit.h"

#include <QSet>
#include <QTest>

using namespace zelu;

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

    const QDateTime jan5(QDate(2024, 1, 5), QTime(9, 7, 59));
    QTest::newRow("short with time") << jan5 << true << true << "05/01/67 09:07";
    QTest::newRow("short without time") << jan5 << true << false << "05/01/67";
    QTest::newRow("full without time") << jan5 << false << false << "05/01/2567";
    QTest::newRow("full with time") << jan5 << false << true << "05/01/2567 09:07";
    QTest::newRow("last minute of a year")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59)) << false << true << "31/12/2542 23:59";
    QTest::newRow("midnight, short year of 2000")
        << QDateTime(QDate(2000, 2, 29), QTime(0, 0)) << true << true << "29/02/43 00:00";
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

    QTest::newRow("leading vowel first gives an empty word") << "เกม" << QStringList{"", "เกม"};
    QTest::newRow("two leading vowels") << "ไก่ทอด" << QStringList{"", "ไก่ทอด"};
    QTest::newRow("after sara aa") << "ข้าวผัด" << QStringList{"ข้า", "วผัด"};
    QTest::newRow("break after and before meet") << "กาแฟ" << QStringList{"กา", "", "แฟ"};
    QTest::newRow("mai yamok and paiyannoi") << "ต่างๆฯลฯ" << QStringList{"ต่า", "งๆ", "ฯ", "ลฯ", ""};
    QTest::newRow("sara a") << "กะเพรา" << QStringList{"กะ", "", "เพรา", ""};
    QTest::newRow("latin words") << "coffee milk" << QStringList{"coffee", "milk"};
    QTest::newRow("double blank") << "a  b" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{""};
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

    QTest::newRow("with hash") << "#1E88E5" << true << 0xFF1E88E5u;
    QTest::newRow("lower case without hash") << "1e88e5" << true << 0xFF1E88E5u;
    QTest::newRow("eight digits keep their alpha") << "80123456" << true << 0x80123456u;
    QTest::newRow("empty is the bare alpha") << "" << true << 0x000000FFu;
    QTest::newRow("not hexadecimal") << "#zz1122" << false << 0u;
    QTest::newRow("sign") << "-1" << false << 0u;
    QTest::newRow("prefix") << "0x12" << false << 0u;
    QTest::newRow("blank inside") << "12 34" << false << 0u;
    QTest::newRow("too long") << "112233445566778899" << false << 0u;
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
    Debounce debounce(nullptr, 20);
    QCOMPARE(Debounce::defaultDelayMs, 500);
    QList<int> ran;
    for (int i = 1; i <= 3; ++i)
        debounce.run([&ran, i] { ran.append(i); });
    QVERIFY(debounce.isPending());
    QTRY_COMPARE(ran, QList<int>{3});
    QVERIFY(!debounce.isPending());

    debounce.run([&ran] { ran.append(4); });
    QTRY_COMPARE(ran, (QList<int>{3, 4}));
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
