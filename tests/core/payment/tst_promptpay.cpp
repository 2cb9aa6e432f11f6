/*
 * Checks promptpay in four ways: its crc16 against a known check value and a separately written
 * table CRC, the payloads it builds for several kinds of target and amount, the inputs it refuses,
 * and that a payload drawn by toQrImageData scans back to the same text with zbar. Payload rows
 * give the body up to the check field. The last four characters must be the uppercase hex CRC of
 * that body.
 */
#include "payment/promptpay.h"

#include "common/qrimage.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <zbar.h>

#include <array>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// The check value computed apart from the code under test: a table made from the reversed
// polynomial of the same CRC is not used there, so a slip in either shows.
quint16 independentCrc(const QByteArray &bytes)
{
    // The table is built once, on the first call. Entry i is i moved into the high byte, then run
    // through eight MSB-first steps with polynomial 0x1021.
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (int i = 0; i < 256; ++i) {
            quint16 v = quint16(i << 8);
            for (int b = 0; b < 8; ++b)
                v = (v & 0x8000) ? quint16((v << 1) ^ 0x1021) : quint16(v << 1);
            t[size_t(i)] = v;
        }
        return t;
    }();
    // Starting from 0xFFFF, each byte is XORed with the high byte of the running value to pick a
    // table entry, which is XORed into the value shifted left by eight.
    quint16 crc = 0xFFFF;
    for (const char c : bytes)
        crc = quint16((crc << 8) ^ table[size_t(((crc >> 8) ^ quint8(c)) & 0xFF)]);
    return crc;
}

// Reads every QR symbol of a picture.
QStringList decodeQr(const QImage &picture)
{
    // White behind the transparent background, then one byte per pixel for the scanner.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
    }
    // A quiet zone around the symbol, as printed codes have.
    QImage framed(flat.width() + 80, flat.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter p(&framed);
        p.drawImage(40, 40, flat);
    }
    const QImage gray = framed.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // Rows are copied one at a time, only their width in bytes, because a QImage scan line may be
    // padded. Y800 expects tightly packed bytes, one per pixel.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    zbar::ImageScanner scanner;
    // All symbologies are switched off, then only QR is switched on, so no other kind of code is
    // reported.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(unsigned(gray.width()), unsigned(gray.height()), "Y800", pixels.constData(),
                      unsigned(pixels.size()));
    scanner.scan(image);
    QStringList found;
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        found.append(QString::fromStdString(symbol->get_data()));
    return found;
}

} // namespace

class TestPromptPay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crcCheckValue();
    void payloads_data();
    void payloads();
    void refused_data();
    void refused();
    void drawnCodeReadsBack();
};

void TestPromptPay::crcCheckValue()
{
    // 0x29B1 is the common check value for this CRC over the nine ASCII digits. Checking the
    // reference function against it too shows that the reference itself is right.
    QCOMPARE(promptpay::crc16("123456789"), quint16(0x29B1));
    QCOMPARE(independentCrc("123456789"), quint16(0x29B1));
}

void TestPromptPay::payloads_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("satang");
    QTest::addColumn<QString>("body"); // the payload up to and including "6304"

    const QString head = QStringLiteral("000201010212");
    // The expected bodies show how the target is normalised: dashes are dropped and a mobile's
    // leading 0 becomes 0066. Satang become baht with two decimals, so 15000 is written as
    // "150.00".
    QTest::newRow("mobile, 150.00")
        << u"081-234-5678"_s << qint64(15000)
        << head + u"29370016A0000006770101110113006681234567853037645406150.005802TH6304"_s;
    // An 11-digit number starting with 66 gives the same target field as the 10-digit form, and 1
    // satang is written as 0.01.
    QTest::newRow("mobile with country code, 0.01")
        << u"66812345678"_s << qint64(1)
        << head + "29370016A0000006770101110113006681234567853037645404"
                  u"0.015802TH6304"_s;
    QTest::newRow("tax id, 1,234.50") << u"1234567890123"_s << qint64(123450)
                                      << head + "29370016A000000677010111021312345678901235303764540712"
                                                u"34.505802TH6304"_s;
    // A 15-digit target is accepted and placed in the template differently from the 13-digit tax
    // id.
    QTest::newRow("e-wallet, 99.05")
        << u"123456789012345"_s << qint64(9905)
        << head + u"29390016A00000067701011103151234567890123455303764540599.055802TH6304"_s;
}

void TestPromptPay::payloads()
{
    QFETCH(QString, target);
    QFETCH(qint64, satang);
    QFETCH(QString, body);
    const auto text = promptpay::payload(target, satang);
    QVERIFY2(text.ok(), qPrintable(text.ok() ? QString() : text.error().message));
    // The body ends with the check field's own tag and length, so those characters are covered by
    // the CRC.
    QCOMPARE(text->left(text->size() - 4), body);
    // Hex, zero-padded to four digits and uppercased, so 0x0A3F becomes "0A3F".
    const QString check =
        QStringLiteral("%1").arg(independentCrc(body.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
    QCOMPARE(text->right(4), check);
}

void TestPromptPay::refused_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("satang");
    // Amounts must be positive. Targets must be all digits, of the lengths the payload rows
    // accept: 10 digits starting with 0, or 11, 13 or 15 digits. Nine, 14 and 16 digits, and a
    // 10-digit number not starting with 0, are refused.
    QTest::newRow("zero amount") << u"0812345678"_s << qint64(0);
    QTest::newRow("negative amount") << u"0812345678"_s << qint64(-100);
    QTest::newRow("empty target") << u""_s << qint64(100);
    QTest::newRow("letters") << u"08123abc78"_s << qint64(100);
    QTest::newRow("nine digits") << u"812345678"_s << qint64(100);
    QTest::newRow("ten digits not a mobile") << u"1812345678"_s << qint64(100);
    QTest::newRow("fourteen digits") << u"12345678901234"_s << qint64(100);
    QTest::newRow("sixteen digits") << u"1234567890123456"_s << qint64(100);
}

void TestPromptPay::refused()
{
    QFETCH(QString, target);
    QFETCH(qint64, satang);
    QVERIFY(!promptpay::payload(target, satang).ok());
}

void TestPromptPay::drawnCodeReadsBack()
{
    const auto text = promptpay::payload(QStringLiteral("0812345678"), 15075);
    QVERIFY(text.ok());
    // The PNG bytes are loaded back as an image, and the scan must find exactly one symbol that
    // carries the whole payload.
    const auto png = toQrImageData(*text);
    QVERIFY(png.ok());
    QImage picture;
    QVERIFY(picture.loadFromData(*png, "PNG"));
    QCOMPARE(decodeQr(picture), QStringList{*text});
}

QTEST_GUILESS_MAIN(TestPromptPay)
#include "tst_promptpay.moc"
