#include "printing/rowpainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

#include <cmath>

using namespace zelu;
using namespace zelu::printing;

namespace
{
PrinterLocalStrongDataModel paper(qint64 type)
{
    PrinterLocalStrongDataModel p;
    p.paperType = type;
    return p;
}

double textWidth(const QString &s, double size)
{
    QFont f(printFontFamily());
    f.setPixelSize(int(size));
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(f).horizontalAdvance(s);
}
} // namespace

class TestRowPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnWidths_data()
    {
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<QList<double>>("pixels");
        QTest::newRow("halves of whole shares") << QList<double>{1, 1} << QList<double>{288, 288};
        QTest::newRow("shares summing to one") << QList<double>{0.5, 0.5} << QList<double>{288, 288};
        QTest::newRow("item and amount") << QList<double>{5, 2} << QList<double>{576.0 * 5 / 7, 576.0 * 2 / 7};
        QTest::newRow("sum below one") << QList<double>{0.25, 0.25} << QList<double>{288, 288};
        QTest::newRow("no width at all") << QList<double>{0, 0} << QList<double>{288, 288};
    }
    void columnWidths()
    {
        QFETCH(QList<double>, widths);
        QFETCH(QList<double>, pixels);
        PrintProcess painter(paper(2));
        painter.widths = widths;
        for (qsizetype i = 0; i < widths.size(); ++i)
            painter.columns.append(PrintColumn{QStringLiteral("x")});
        const QList<double> px = painter.columnPixelWidths();
        QCOMPARE(px.size(), pixels.size());
        for (qsizetype i = 0; i < px.size(); ++i)
            QVERIFY2(qAbs(px.at(i) - pixels.at(i)) < 1e-9, qPrintable(QString::number(px.at(i))));
    }

    // Wrapping keeps every letter, in order, and never splits a vowel or tone mark from its
    // consonant; each line fits its column.
    void wrapKeepsTextWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("share"); // of a two-column row 1 : share
        QTest::newRow("thai words") << QStringLiteral("ข้าวผัดกุ้งใส่ไข่ดาวพิเศษ น้ำพริกกะปิ ผักบุ้งไฟแดง ต้มยำน้ำข้น") << 24.0 << 1.0;
        QTest::newRow("one long thai word, narrow") << QStringLiteral("ก๋วยเตี๋ยวเรือน้ำตกหมูตุ๋นเครื่องในพิเศษสุดๆ") << 24.0 << 9.0;
        QTest::newRow("tone marks stacked") << QStringLiteral("กิ่งก้านใบไม้ที่ร่วงหล่นลงมาบนพื้นหญ้าสีเขียวขจี") << 32.0 << 5.0;
        QTest::newRow("english, very narrow") << QStringLiteral("Americano with extra shot and oat milk, no sugar") << 24.0 << 40.0;
        QTest::newRow("column narrower than a letter") << QStringLiteral("ญญญญญญ") << 40.0 << 500.0;
    }
    void wrapKeepsTextWhole()
    {
        QFETCH(QString, text);
        QFETCH(double, fontSize);
        QFETCH(double, share);
        PrintProcess painter(paper(1));
        painter.widths = {1, share};
        painter.columns = {PrintColumn{text, PrintColumnAlign::Left, fontSize}, PrintColumn{QStringLiteral("99.00"), PrintColumnAlign::Right, fontSize}};
        const double column = painter.columnPixelWidths().at(0);
        const QList<QStringList> lines = painter.wrapLines();
        QVERIFY(lines.size() >= 2);
        QString joined;
        for (const QStringList &line : lines) {
            const QString part = line.at(0);
            QVERIFY2(!part.isEmpty() && !part.at(0).isMark(), qPrintable(QStringLiteral("line starts with a mark: ") + part));
            // A single letter wider than the column is still printed rather than lost.
            QVERIFY2(textWidth(part, fontSize) <= column + 0.01 || part.size() <= 3, qPrintable(part));
            joined += part;
        }
        QString expected = text;
        expected.remove(QLatin1Char(' '));
        joined.remove(QLatin1Char(' '));
        QCOMPARE(joined, expected);
        QCOMPARE(lines.at(0).at(1), QStringLiteral("99.00"));
    }

    // A line ends between words, Thai words included (no blanks between them); a word is cut
    // only when it alone is wider than the line. `room` is the start that just fits the line.
    void wordsStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("insideWord"); // the painter then cuts by its width estimate
        QTest::newRow("thai word after a thai word")
            << QStringLiteral("ข้าวผัดเชียงใหม่") << QStringLiteral("ข้าวผัดเชียงให") << QStringLiteral("ข้าวผัด") << false;
        QTest::newRow("place name in a dish")
            << QStringLiteral("ข้าวซอยไก่เชียงใหม่พิเศษ") << QStringLiteral("ข้าวซอยไก่เชียงให")
            << QStringLiteral("ข้าวซอยไก่") << false;
        QTest::newRow("thai with blanks and digits")
            << QStringLiteral("ก๋วยเตี๋ยวเรือ 2 ชาม") << QStringLiteral("ก๋วยเตี๋ยวเรือ 2 ช")
            << QStringLiteral("ก๋วยเตี๋ยวเรือ 2 ") << false;
        QTest::newRow("latin words") << QStringLiteral("Chiang Mai noodles")
                                     << QStringLiteral("Chiang Mai noo") << QStringLiteral("Chiang Mai ") << false;
        QTest::newRow("one word wider than the line")
            << QStringLiteral("เชียงใหม่") << QStringLiteral("เชียงให") << QStringLiteral("เชียงให") << true;
        QTest::newRow("long word first, cut between letters, mark kept")
            << QStringLiteral("กิ่งก้านใบไม้") << QStringLiteral("กิ") << QStringLiteral("กิ่") << true;
    }
    void wordsStayWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(QString, firstLine);
        QFETCH(bool, insideWord);
        const double width = textWidth(room, 24);
        const auto fits = [&](const QString &part) { return textWidth(part, 24) <= width; };
        QCOMPARE(text.left(wordCut(text, room.size(), fits)), firstLine);

        // The same through the row painter: every line of the row ends where the test says, and
        // the text comes out whole.
        PrintProcess painter(paper(2));
        const double column = std::ceil(width); // whole shares of 576, so the column is this wide
        painter.widths = {column, 576 - column};
        painter.columns = {PrintColumn{text, PrintColumnAlign::Left, 24}, PrintColumn{}};
        const QList<QStringList> lines = painter.wrapLines();
        QVERIFY(lines.size() >= 2);
        if (insideWord)
            QVERIFY(!lines.at(0).at(0).isEmpty() && firstLine.startsWith(lines.at(0).at(0)));
        else
            QCOMPARE(lines.at(0).at(0), firstLine);
        QString joined;
        for (const QStringList &line : lines)
            joined += line.at(0);
        QCOMPARE(joined, text);
    }

    void textThatFitsIsKeptAsGiven()
    {
        PrintProcess painter(paper(2));
        painter.widths = {1};
        painter.columns = {PrintColumn{QStringLiteral("  ชา  ")}};
        const QList<QStringList> lines = painter.wrapLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(0), QStringLiteral("  ชา  "));
    }

    void rowPictureIsAsHighAsItsLines()
    {
        PrintProcess painter(paper(2));
        painter.widths = {1, 1};
        painter.columns = {PrintColumn{QString(), PrintColumnAlign::Left, 24}, PrintColumn{QStringLiteral("x"), PrintColumnAlign::Left, 32, true}};
        QFont f(printFontFamily());
        f.setPixelSize(32);
        f.setWeight(QFont::Bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        const QImage row = painter.lineFeedImage();
        QCOMPARE(row.width(), 576);
        QCOMPARE(row.height(), int(QFontMetricsF(f).height()) + 1);
        QVERIFY(painter.columns.isEmpty());
        QCOMPARE(painter.widths.size(), 2);

        // Three lines of wrapped text make the picture three lines high, no more.
        PrintProcess narrow(paper(1));
        narrow.widths = {1};
        narrow.columns = {PrintColumn{QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"), PrintColumnAlign::Left, 24}};
        const int lines = int(narrow.wrapLines().size());
        narrow.columns = {PrintColumn{QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"), PrintColumnAlign::Left, 24}};
        f.setPixelSize(24);
        f.setWeight(QFont::Normal);
        QCOMPARE(narrow.lineFeedImage().height(), lines * int(QFontMetricsF(f).height()) + 1);
    }

    // Every script a shop may print, product names included, is drawn in real letters: a letter
    // no installed font holds comes out as the empty box of a missing letter, blanks or dots on
    // paper.
    void everyScriptHasLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai") << QStringLiteral("ข้าวมันไก่ต้ม");
        QTest::newRow("Latin") << QStringLiteral("Hello, 1,234.50 @45");
        QTest::newRow("Lao") << QStringLiteral("ສະບາຍດີ");
        QTest::newRow("Chinese") << QStringLiteral("你好 宫保鸡丁");
        QTest::newRow("Japanese") << QStringLiteral("こんにちは ラーメン 味噌");
        QTest::newRow("Korean") << QStringLiteral("안녕하세요 김치찌개");
        QTest::newRow("test page line") << QStringLiteral("สวัสดี,Hello,ສະ\u200Bບາຍດີ,你好,こんにちは,안녕하세요 30");
    }
    void everyScriptHasLetters()
    {
        QFETCH(QString, text);
        for (const bool bold : {false, true}) {
            QTextLayout layout(text, printFont(24, bold));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun &run : layout.glyphRuns())
                for (const quint32 glyph : run.glyphIndexes())
                    QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName() + QStringLiteral(" misses a letter")));
        }
    }

    // A kitchen note of thousands of letters, Thai without a blank among them: every line fits
    // its column and ends between two words (or inside a word only when that word alone is wider
    // than the line), no line could have taken its next word, and the text comes out whole.
    void longNotesWrapWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wordsWhole"); // every line ends between words
        const QString thai = QStringLiteral("ไม่ใส่ผักชีเผ็ดน้อยหวานน้อยแยกน้ำซุปใส่ถุงกลับบ้านด้วย");
        QString note;
        while (note.size() < 20000)
            note += thai;
        QTest::newRow("20,000 Thai letters without a blank") << note.left(20000 - 20000 % thai.size()) << true;
        QTest::newRow("Thai with a blank now and then")
            << QString(thai + QLatin1Char(' ')).repeated(20000 / (thai.size() + 1)).trimmed() << true;
        QTest::newRow("one Latin word of 20,000 letters") << QString(20000, QLatin1Char('m')) << false;
    }
    void longNotesWrapWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, wordsWhole);
        const double size = 40; // the kitchen ticket's remark row
        PrintProcess painter(paper(2));
        painter.widths = {1};
        painter.columns = {PrintColumn{text, PrintColumnAlign::Left, size, true}};
        const QList<QStringList> lines = painter.wrapLines();
        const double room = painter.columnPixelWidths().at(0);
        QVERIFY(lines.size() > 100);

        QList<qsizetype> breaks;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        while (finder.toNextBoundary() != -1)
            breaks.append(finder.position());
        QString joined;
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const QString line = lines.at(j).at(0);
            QVERIFY2(textWidth(line.trimmed(), size) <= room, qPrintable(QString::number(j)));
            if (j > 0 && text.at(joined.size()) == QLatin1Char(' '))
                joined += QLatin1Char(' '); // the blank a continuation line starts without
            joined += line;
            if (!wordsWhole || j + 1 == lines.size())
                continue;
            const qsizetype end = joined.size();
            QVERIFY2(breaks.contains(end), qPrintable(QStringLiteral("line %1 ends inside a word").arg(j)));
            // The next word would not have fitted on this line.
            const qsizetype next = *std::upper_bound(breaks.cbegin(), breaks.cend(), end);
            const QString longer = QString(line + text.mid(end, next - end)).trimmed();
            QVERIFY2(textWidth(longer, size) > room, qPrintable(QStringLiteral("line %1 is short").arg(j)));
        }
        QCOMPARE(joined, text);
    }

    void continuationLinesLoseLeadingBlanks()
    {
        PrintProcess painter(paper(1));
        painter.widths = {1};
        // Runs of blanks everywhere, so some cuts fall inside them.
        const QString text = QStringLiteral("ab       ").repeated(40) + QStringLiteral("tail");
        painter.columns = {PrintColumn{text, PrintColumnAlign::Left, 24}};
        const QList<QStringList> lines = painter.wrapLines();
        for (qsizetype j = 1; j < lines.size(); ++j)
            QVERIFY(!lines.at(j).at(0).startsWith(QLatin1Char(' ')));
        QVERIFY(lines.size() > 3);
        QVERIFY(lines.last().at(0).endsWith(QStringLiteral("tail")));
    }
};

QTEST_MAIN(TestRowPainter)
#include "tst_rowpainter.moc"
