#include "printing/escpos.h"

#include "printer/printerstandin.h"

#include <QTest>

using namespace zelu::printing;

namespace
{
// A picture with a recognisable pattern: row y has its dot x black when (x + y) % 3 == 0.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = (x + y) % 3 == 0 ? 0 : 255;
    return img;
}
} // namespace

class TestEscPos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A 10 x 2 picture, byte for byte: initialise, centre, FS ., GS v 0 with 2 bytes per row and
    // 2 rows, the rows padded to whole bytes, five line feeds and the cut.
    void smallPictureBytes()
    {
        QImage img(10, 2, QImage::Format_Grayscale8);
        img.fill(255);
        img.scanLine(0)[0] = 0;   // black
        img.scanLine(0)[9] = 127; // still black
        img.scanLine(1)[1] = 128; // white
        img.scanLine(1)[8] = 10;
        const QByteArray expected = QByteArray::fromHex("1b40"
                                                        "1b6101"
                                                        "1c2e"
                                                        "1d763000"
                                                        "0200" "0200"
                                                        "8040"
                                                        "0080"
                                                        "0a0a0a0a0a"
                                                        "1d5630");
        QCOMPARE(escpos::pictureToEscPos(img).toHex(), expected.toHex());
    }

    void bandsOfAtMost500Rows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("bands");
        QTest::newRow("one row") << 1 << QList<int>{1};
        QTest::newRow("exactly 500") << 500 << QList<int>{500};
        QTest::newRow("501") << 501 << QList<int>{500, 1};
        QTest::newRow("1200") << 1200 << QList<int>{500, 500, 200};
    }
    void bandsOfAtMost500Rows()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, bands);
        const QImage img = pattern(37, rows);
        const QList<QByteArray> raster = escpos::rasterBands(img);
        QCOMPARE(raster.size(), bands.size());
        for (qsizetype i = 0; i < raster.size(); ++i) {
            const QByteArray &b = raster.at(i);
            // Centring only before the first band; FS . before every band.
            const QByteArray head = i == 0 ? escpos::alignCenter + escpos::cancelKanji : escpos::cancelKanji;
            QVERIFY(b.startsWith(head));
            const QByteArray gs = b.mid(head.size(), 8);
            QCOMPARE(uchar(gs.at(4)) | (uchar(gs.at(5)) << 8), 5);
            QCOMPARE(uchar(gs.at(6)) | (uchar(gs.at(7)) << 8), bands.at(i));
        }
        // Read back, the bands give the picture again (padded to whole bytes).
        const auto decoded = zelu::tools::decodeEscPosRaster(escpos::pictureToEscPos(img));
        QVERIFY(decoded);
        QCOMPARE(decoded->bandRows, bands);
        QVERIFY(decoded->initialized && decoded->centred && decoded->cut);
        QCOMPARE(decoded->lineFeeds, 5);
        QCOMPARE(decoded->picture.copy(0, 0, 37, rows), img);
    }
};

QTEST_GUILESS_MAIN(TestEscPos)
#include "tst_escpos.moc"
