// Damaged queued prints: the print queue reads each queued file as a PNG and turns what it
// decodes into printer raster bands. Mutated files must decode to a picture or to nothing,
// within the image reader's allocation limit, and whatever decodes must turn into bands.

#include "mutator.h"

#include "printing/escpos.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace zelu;

class TestPrintPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void damagedQueueFiles();
};

void TestPrintPicture::damagedQueueFiles()
{
    // A small ticket: black text-like bars on white, as the queue holds them.
    QImage ticket(96, 40, QImage::Format_RGB32);
    ticket.fill(Qt::white);
    {
        QPainter p(&ticket);
        for (int y = 4; y < 36; y += 8)
            p.fillRect(8, y, 60 + y, 4, Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(ticket.save(&buffer, "PNG"));
    buffer.close();

    fuzz::Mutator m(20240315);
    int decoded = 0;
    for (int round = 0; round < 1500; ++round) {
        QImage picture;
        if (!picture.loadFromData(m.bytes(png), "PNG") || picture.height() == 0)
            continue;
        ++decoded;
        QVERIFY(!printing::escpos::rasterBands(picture).isEmpty());
    }
    QVERIFY(decoded > 0);
}

QTEST_GUILESS_MAIN(TestPrintPicture)
#include "tst_printpicture.moc"
