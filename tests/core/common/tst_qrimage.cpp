#include "common/qrimage.h"

#include "support/qrsample.h"

#include <QImage>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

class TestQrImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsFinderPatternsOnTransparent_data();
    void drawsFinderPatternsOnTransparent();
    void encodesTheKnownModules();
    void pictureShowsEveryModule();
    void refusesWhatCannotBeEncoded_data();
    void refusesWhatCannotBeEncoded();
};

void TestQrImage::drawsFinderPatternsOnTransparent_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("promptpay payload")
        << u"00020101021229370016A000000677010111011300669123456785802TH530376454041.006304ABCD"_s;
    QTest::newRow("thai text") << u"ร้านกาแฟ 120 บาท"_s;
    QTest::newRow("one character") << u"1"_s;
}

// A reader finds a QR code by its three finder patterns (top left, top right, bottom left:
// a dark ring, a light ring, a dark centre, with a light separator) and reads the module grid
// off the timing pattern between them (row 6 alternating dark and light). Everything that is
// not a module is transparent.
void TestQrImage::drawsFinderPatternsOnTransparent()
{
    QFETCH(QString, text);

    const Result<QByteArray> png = toQrImageData(text);
    QVERIFY2(png.ok(), png.ok() ? "" : qPrintable(png.error().message));
    QVERIFY(png->startsWith("\x89PNG"));
    QImage image;
    QVERIFY(image.loadFromData(*png, "PNG"));
    QCOMPARE(image.size(), QSize(qrImageSize, qrImageSize));
    QVERIFY(image.hasAlphaChannel());

    const auto dark = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qAlpha(p) == 255 && qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
    };
    const auto clear = [&](int x, int y) { return qAlpha(image.pixel(x, y)) == 0; };
    for (int py = 0; py < qrImageSize; py += 3)
        for (int px = 0; px < qrImageSize; px += 3)
            QVERIFY(dark(px, py) || clear(px, py));

    // The top-left finder pattern is seven modules wide: that gives the module size.
    int run = 0;
    while (run < qrImageSize && dark(run, 0))
        ++run;
    const double modulePx = run / 7.0;
    const int width = qRound(qrImageSize / modulePx);
    QVERIFY2(width >= 21 && (width - 21) % 4 == 0, qPrintable(QString::number(width)));
    const auto isDark = [&](int mx, int my) {
        return dark(int((mx + 0.5) * modulePx), int((my + 0.5) * modulePx));
    };

    for (const QPoint corner : {QPoint(0, 0), QPoint(width - 7, 0), QPoint(0, width - 7)}) {
        for (int i = 0; i < 7; ++i) {
            QVERIFY(isDark(corner.x() + i, corner.y())); // outer ring
            QVERIFY(isDark(corner.x() + i, corner.y() + 6));
        }
        QVERIFY(!isDark(corner.x() + 1, corner.y() + 1)); // light ring
        QVERIFY(isDark(corner.x() + 3, corner.y() + 3));  // centre
    }
    QVERIFY(!isDark(7, 0) && !isDark(width - 8, 0) && !isDark(7, width - 1)); // separators
    for (int mx = 8; mx < width - 8; ++mx)
        QCOMPARE(isDark(mx, 6), mx % 2 == 0);
}

void TestQrImage::encodesTheKnownModules()
{
    const Result<QrCode> code = encodeQr(testsupport::qrSampleText);
    QVERIFY(code.ok());
    QCOMPARE(code->modules, int(testsupport::qrSampleModules.size()));
    for (int y = 0; y < code->modules; ++y) {
        QString row;
        for (int x = 0; x < code->modules; ++x)
            row += code->isDark(x, y) ? QLatin1Char('#') : QLatin1Char('.');
        QCOMPARE(row, QString::fromLatin1(testsupport::qrSampleModules[std::size_t(y)]));
    }
}

// Every pixel of the picture, against the known modules of a sample code.
void TestQrImage::pictureShowsEveryModule()
{
    const Result<QByteArray> png = toQrImageData(testsupport::qrSampleText);
    QVERIFY(png.ok());
    QImage image;
    QVERIFY(image.loadFromData(*png, "PNG"));
    image = image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.width(), qrImageSize);
    QCOMPARE(testsupport::firstQrSampleDifference(image, qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 0)), QString());
}

void TestQrImage::refusesWhatCannotBeEncoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("nul character") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    QTest::newRow("beyond version 40") << QString(3000, QLatin1Char('a'));
}

void TestQrImage::refusesWhatCannotBeEncoded()
{
    QFETCH(QString, text);
    const Result<QByteArray> png = toQrImageData(text);
    QVERIFY(!png.ok());
    QCOMPARE(png.error().code, QStringLiteral("qr"));
}

QTEST_GUILESS_MAIN(TestQrImage)
#include "tst_qrimage.moc"
