/*
 * Checks the receipt pictures that ticketCreateImage draws from print commands. It compares QR
 * pictures pixel by pixel, whole receipts against stored reference pictures and against a picture
 * rebuilt here the slow way, and the height each command kind adds. Helpers build paper settings,
 * columns, a logo and a sample receipt. greyPageDots lays every piece on one grey page and then
 * turns it into dots. The pay-slip test points ZELUPOS_DATA_DIR at a temporary folder and unsets
 * it again at its end.
 */
#include "printing/rowpainter.h"
#include "printing/ticketimage.h"

#include "support/picturecompare.h"
#include "support/qrsample.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::printing;

namespace
{
// Reference pictures are looked up in this folder under names built from the data tag, e.g.
// "commands-80mm".
const QString dataDir = QStringLiteral(ZELU_SOURCE_DIR "/tests/core/printing/data");

// Only the paper type is set. The tests use 1 for 58 mm and 2 for 80 mm paper, whose printable
// widths their expected numbers take as 384 and 576 pixels.
PrinterLocalStrongDataModel paper(qint64 type)
{
    PrinterLocalStrongDataModel p;
    p.paperType = type;
    return p;
}

// Unless given, a column is left-aligned, size 24 and not bold. Width is passed through as the
// column's share of the row.
FormDesignColumnModel col(const QString &text, double width, PrintColumnAlign align = PrintColumnAlign::Left,
                          double size = 24, bool bold = false)
{
    FormDesignColumnModel c;
    c.text = text;
    c.width = width;
    c.text_align = align;
    c.font_size = size;
    c.font_weight_bold = bold;
    return c;
}

// A small logo: a black frame with a black disc, 120 x 60.
QByteArray logoPng()
{
    // A pen of width 4 centred on the rectangle at x 2 puts black from x 0 to about 4.
    // logoNeedsFlagAndReadablePicture relies on this when it tests the frame's left edge.
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(2, 2, 116, 56);
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(60, 30), 18, 18);
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // Encoded as PNG bytes because a logo command carries encoded bytes, which QImage::fromData
    // decodes again in greyPageDots.
    img.save(&b, "PNG");
    return png;
}

bool black(const QImage &img, int x, int y)
{
    // Dark means grey below 128, the same cut greyPageDots uses, so a pixel read here agrees with
    // how the dots were made.
    return qGray(img.pixel(x, y)) < 128;
}

// The commands of the reference receipt: logo, title, texts in three columns, a wrapped Thai
// line, rules, a total, a QR pair and a closing line.
PrintCommands sampleCommands()
{
    PrintCommands cmds;
    // The logo leads the receipt but shows only when TicketOptions::printLogo is set, as
    // commandTableMatchesReference does.
    cmds << PosPrintBillCommandModel::logo(logoPng());
    cmds << textLine(QStringLiteral("ร้านข้าวมันไก่ป้าน้อย"), 40, PrintColumnAlign::Center, true);
    cmds << textLine(QStringLiteral("Sukhumvit Soi 11, Bangkok"), 24, PrintColumnAlign::Center);
    cmds << PosPrintBillCommandModel::rule();
    cmds << PosPrintBillCommandModel::row({col(QStringLiteral("ซ้าย left"), 1),
                                           col(QStringLiteral("กลาง"), 1, PrintColumnAlign::Center),
                                           col(QStringLiteral("right ขวา"), 1, PrintColumnAlign::Right)});
    cmds << PosPrintBillCommandModel::row(
        {col(QStringLiteral("2 ข้าวมันไก่ต้ม/จาน @50.00"), 5, PrintColumnAlign::Left, 24, true),
         col(QStringLiteral("100.00"), 2, PrintColumnAlign::Right, 24, true)});
    cmds << PosPrintBillCommandModel::row(
        {col(QStringLiteral("1 ก๋วยเตี๋ยวเรือน้ำตกหมูตุ๋นเครื่องในพิเศษสุดอร่อยเหาะ"), 5),
         col(QStringLiteral("1,250.75"), 2, PrintColumnAlign::Right)});
    cmds << PosPrintBillCommandModel::rule();
    cmds << PosPrintBillCommandModel::row(
        {col(QStringLiteral("รวมทั้งสิ้น Total"), 5, PrintColumnAlign::Left, 32, true),
         col(QStringLiteral("1,350.75"), 2, PrintColumnAlign::Right, 32, true)});
    cmds << PosPrintBillCommandModel::qrPair(QStringLiteral("https://order.example/t/12"));
    cmds << textLine(QStringLiteral("ขอบคุณที่ใช้บริการ"), 24);
    return cmds;
}

// The picture drawn the plain way, as the reference pictures were: every piece in grey on one
// white page at its place, the whole page then reduced to dots one by one.
QImage greyPageDots(const PrintCommands &cmds, const PrinterLocalStrongDataModel &printer,
                    const QString &bottomQr)
{
    const int width = printerWidthByPixel(printer);
    // Each piece keeps its picture, its left offset and how far it moves the page down. The move
    // can exceed the picture: a rule moves 4 but draws 2, and a QR pair adds 10 below.
    struct Placed {
        QImage image;
        double x;
        int height;
        bool rule;
    };
    QList<Placed> pieces;
    PrintProcess painter(printer);
    for (const PosPrintBillCommandModel &cmd : cmds) {
        switch (PrintCommandKind(cmd.command)) {
        case PrintCommandKind::Image: {
            const QImage img = QImage::fromData(cmd.image);
            pieces.append({img, (width - img.width()) / 2.0, img.height(), false});
            break;
        }
        case PrintCommandKind::Row: {
            // Each row replaces the widths before its columns are added, and lineFeedImage draws
            // that one row.
            painter.widths.clear();
            for (const FormDesignColumnModel &c : cmd.columns) {
                painter.widths.append(c.width);
                painter.columns.append(PrintColumn{c.text, c.text_align, c.font_size, c.font_weight_bold});
            }
            const QImage row = painter.lineFeedImage();
            pieces.append({row, 0, int(row.height()), false});
            break;
        }
        case PrintCommandKind::Rule:
            // A rule has no picture: it takes 4 pixels of height, of which the first 2 are filled
            // black when the page is drawn.
            pieces.append({QImage(), 0, 4, true});
            break;
        case PrintCommandKind::QrPair: {
            // Each code is the width divided by 2.5, truncated: 576 / 2.5 = 230.4 gives 230, and
            // 384 / 2.5 = 153.6 gives 153. One code sits at the left edge, the other flush right.
            const int side = int(width / 2.5);
            QImage pair(width, side, QImage::Format_Grayscale8);
            pair.fill(Qt::white);
            QPainter p(&pair);
            p.drawImage(0, 0, *qrCodePicture(cmd.text, side));
            p.drawImage(width - side, 0, *qrCodePicture(cmd.text, side));
            p.end();
            pieces.append({pair, 0, side + 10, false});
            break;
        }
        default:
            break;
        }
    }
    // The bottom code's side is half the maximal paper width and it starts half its side in. For a
    // side of 287 that is x 143.5, and the piece moves the page 100 pixels past the code.
    const int q = ticketPaperMaxWidth(printer) / 2;
    pieces.append({*qrCodePicture(bottomQr, q), q / 2.0, q + 100, false});
    // The page is exactly the sum of the moves, so nothing below the last piece is kept.
    int height = 0;
    for (const Placed &piece : pieces)
        height += piece.height;
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    int y = 0;
    for (const Placed &piece : pieces) {
        if (piece.rule)
            p.fillRect(QRect(0, y, width, 2), Qt::black);
        else
            p.drawImage(QPointF(piece.x, y), piece.image);
        y += piece.height;
    }
    p.end();
    // Dot by dot: black below grey level 128.
    QImage dots(page.size(), QImage::Format_Mono);
    // Index 0 is white and 1 black, so filling with 0 starts a blank page and only dark pixels get
    // set.
    dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    dots.fill(0);
    for (int yy = 0; yy < page.height(); ++yy)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, yy)) < 128)
                dots.setPixel(x, yy, 1);
    return dots;
}

int rowHeight(double size)
{
    // Height of one single-column row holding "x" at the given size on 80 mm paper, used to
    // predict a stack of such rows.
    PrintProcess p(paper(2));
    p.widths = {1};
    p.columns = {PrintColumn{QStringLiteral("x"), PrintColumnAlign::Left, size}};
    return p.lineFeedImage().height();
}
} // namespace

class TestTicketImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The printed QR codes at the sides the tickets use: every pixel against the known modules.
    void qrPictureShowsEveryModule_data()
    {
        QTest::addColumn<int>("side");
        // 384 / 2.5 and 576 / 2.5 are the QR pair's sides on the two papers (153 and 230). 575 / 2
        // = 287 is the bottom code's side on 80 mm paper.
        QTest::newRow("pair on 58 mm") << int(384 / 2.5);
        QTest::newRow("pair on 80 mm") << int(576 / 2.5);
        QTest::newRow("bottom on 80 mm") << 575 / 2;
        QTest::newRow("one pixel a module") << 21;
    }
    void qrPictureShowsEveryModule()
    {
        QFETCH(int, side);
        const Result<QImage> qr = qrCodePicture(testsupport::qrSampleText, side);
        QVERIFY(qr.ok());
        QCOMPARE(qr->format(), QImage::Format_Grayscale8);
        QCOMPARE(qr->width(), side);
        // An empty string from firstQrSampleDifference means no pixel differs from the expected
        // black and white modules.
        QCOMPARE(testsupport::firstQrSampleDifference(*qr, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
    }

    void commandTableMatchesReference_data()
    {
        QTest::addColumn<qint64>("paperType");
        QTest::newRow("58mm") << qint64(1);
        QTest::newRow("80mm") << qint64(2);
    }
    void commandTableMatchesReference()
    {
        QFETCH(qint64, paperType);
        const PrintCommands cmds = sampleCommands();
        TicketOptions options;
        options.printLogo = true;
        // The bottom code's text is drawn into the reference pictures, so changing it means the
        // comparison below no longer matches.
        options.qrCodeBottom = QStringLiteral("00020101021129370016A000000677010111");
        const QImage img = ticketCreateImage(cmds, paper(paperType), options);
        QCOMPARE(img.format(), QImage::Format_Mono);
        // The "58mm" row compares with "commands-58mm". A non-empty result fails the test and is
        // printed as its message.
        const QString diff = testsupport::matchesReference(
            img, dataDir, QStringLiteral("commands-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Printed again, as a bill's copy follows the bill with the rows already drawn: the same
        // picture. The reference of the other paper was drawn just before with the same texts.
        QCOMPARE(ticketCreateImage(cmds, paper(paperType), options), img);
        // Dot for dot the picture of the grey page reduced as a whole, though the rows are
        // reduced one by one and the copy takes them from the bill.
        QCOMPARE(img, greyPageDots(cmds, paper(paperType), options.qrCodeBottom));
    }

    // Each kind moves the drawing position as far as it draws, and the picture ends there.
    void advancesByKind_data()
    {
        QTest::addColumn<qint64>("paperType");
        QTest::addColumn<int>("qrSide");
        QTest::addColumn<int>("bottomSide");
        // qrSide is the truncated width / 2.5 (384 to 153, 576 to 230); bottomSide is half the
        // maximal paper width.
        QTest::newRow("58mm") << qint64(1) << 153 << 189;
        QTest::newRow("80mm") << qint64(2) << 230 << 287;
    }
    void advancesByKind()
    {
        QFETCH(qint64, paperType);
        QFETCH(int, qrSide);
        QFETCH(int, bottomSide);
        const PrinterLocalStrongDataModel printer = paper(paperType);
        const int w = printerWidthByPixel(printer);

        // The three raw commands must add no height, because the expected height below counts only
        // the rule, the pair and the bottom code.
        PrintCommands cmds{PosPrintBillCommandModel::rule(),
                           PosPrintBillCommandModel::qrPair(QStringLiteral("A1")),
                           PosPrintBillCommandModel{0, {}, {}, {}, {}},
                           PosPrintBillCommandModel{4, {}, {}, {}, {}},
                           PosPrintBillCommandModel{77, {}, {}, {}, QStringLiteral("x")},
                           PosPrintBillCommandModel::logo(logoPng())}; // logo flag off: nothing
        TicketOptions options;
        options.qrCodeBottom = QStringLiteral("A1");
        const QImage img = ticketCreateImage(cmds, printer, options);
        QCOMPARE(img.width(), w);
        // Worked for 80 mm: 4 + 230 + 10 + 287 + 100 = 631 pixels.
        QCOMPARE(img.height(), 4 + qrSide + 10 + bottomSide + 100);
        // The rule, then the two codes from the top-left and top-right corners (finder patterns
        // are black at their corners), then the bottom code centred in the printable width.
        QVERIFY(black(img, w / 2, 1));
        // y 4 is the first line below the rule. Finder patterns put black at the codes' top
        // corners, here at x 0, w - qrSide and w - 1.
        QVERIFY(black(img, 0, 4) && black(img, w - qrSide, 4) && black(img, w - 1, 4));
        // Just right of the left code, at half its height, one of two neighbouring pixels must be
        // white, so the left code does not run on past x qrSide + 1.
        QVERIFY(!black(img, qrSide, 4 + qrSide / 2) || !black(img, qrSide + 1, 4 + qrSide / 2));
        const int bottomTop = 4 + qrSide + 10;
        // The bottom code's left edge is at bottomSide / 2 (143.5 for 287). A pixel just right of
        // it is black and one two pixels to its left is white.
        QVERIFY(black(img, bottomSide / 2 + 1, bottomTop));
        QVERIFY(!black(img, bottomSide / 2 - 2, bottomTop));
    }

    void logoNeedsFlagAndReadablePicture_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("height");
        QTest::newRow("flag and picture") << true << logoPng() << 60;
        QTest::newRow("flag off") << false << logoPng() << 0;
        QTest::newRow("no bytes") << true << QByteArray() << 0;
        // Bytes that start like a PNG but cannot be decoded must add no height, the same as no
        // bytes.
        QTest::newRow("not a picture") << true << QByteArray("\x89PNG broken") << 0;
    }
    void logoNeedsFlagAndReadablePicture()
    {
        QFETCH(bool, flag);
        QFETCH(QByteArray, bytes);
        QFETCH(int, height);
        TicketOptions options;
        options.printLogo = flag;
        const QImage img = ticketCreateImage(
            {PosPrintBillCommandModel::logo(bytes), PosPrintBillCommandModel::rule()}, paper(2), options);
        // The rule adds 4 in every row, so a skipped logo leaves 4 and a drawn one 64.
        QCOMPARE(img.height(), height + 4);
        if (height) // centred: the frame starts at (576 - 120) / 2
            QVERIFY(black(img, 228 + 1, 10) && !black(img, 226, 10));
    }

    void paySlipOfTodayOnly()
    {
        QTemporaryDir dir;
        // Points the data folder at the temporary directory for this test only; it is unset at the
        // end.
        qputenv("ZELUPOS_DATA_DIR", dir.path().toUtf8());
        QImage slip(200, 50, QImage::Format_RGB32);
        slip.fill(Qt::black);
        auto today = createPath(QStringLiteral("payslip"), QDate(2026, 12, 14));
        QVERIFY(today);
        // The slip is saved as the document number plus ".jpg" in its day's folder. Being 50
        // pixels high, a printed slip adds exactly 50.
        QVERIFY(slip.save(QDir(*today).filePath(QStringLiteral("INV0001.jpg")), "JPG"));

        TicketOptions options;
        options.docNumber = QStringLiteral("INV0001");
        options.printPaySlip = true;
        options.slipDate = QDate(2026, 12, 14);
        const PrintCommands rule{PosPrintBillCommandModel::rule()};
        // Matching day: rule 4 + slip 50 = 54.
        QCOMPARE(ticketCreateImage(rule, paper(2), options).height(), 4 + 50);
        options.slipDate = QDate(2026, 12, 15);
        // On another day no slip is found, so only the rule's 4 remain.
        QCOMPARE(ticketCreateImage(rule, paper(2), options).height(), 4);
        options.slipDate = QDate(2026, 12, 14);
        // A document number climbing out with ".." to the same file is not followed, and no slip
        // is printed.
        options.docNumber = QStringLiteral("../20261214/INV0001");
        QCOMPARE(ticketCreateImage(rule, paper(2), options).height(), 4);
        qunsetenv("ZELUPOS_DATA_DIR");
    }

    // Thirty lines make a picture thirty lines high: the picture is never made taller than what
    // is drawn on it.
    void pictureTakesOnlyItsHeight()
    {
        PrintCommands cmds;
        for (int i = 0; i < 30; ++i)
            cmds << textLine(QStringLiteral("บรรทัด %1 line").arg(i), 24, PrintColumnAlign::Left);
        const QImage img = ticketCreateImage(cmds, paper(2));
        // The 30 rows stack with no gap between them and none after the last.
        QCOMPARE(img.height(), 30 * rowHeight(24));
        // 576 / 8 = 72 bytes per line of a mono picture, so the bound of 144,000 bytes is what
        // 2000 such lines would take.
        QVERIFY(img.sizeInBytes() < 576 / 8 * 2000);
        // No commands and default options give a null picture.
        QVERIFY(ticketCreateImage({}, paper(2)).isNull());
    }
};

QTEST_MAIN(TestTicketImage)
#include "tst_ticketimage.moc"
