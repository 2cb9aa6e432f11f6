#include "qrimage.h"

#include <QBuffer>
#include <QImage>

#include <qrencode.h>

#include <memory>

namespace zelu
{

Result<QByteArray> toQrImageData(const QString &text)
{
    if (text.isEmpty())
        return makeError(QStringLiteral("qr"), QStringLiteral("nothing to encode"));
    if (text.contains(QChar(0)))
        return makeError(QStringLiteral("qr"), QStringLiteral("the text holds a NUL character"));

    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return makeError(QStringLiteral("qr"), QStringLiteral("the text does not fit a QR code"));

    // Each pixel takes the module it falls in, so modules are whole pixels and the symbol fills
    // the picture without a margin.
    const int modules = code->width;
    QImage image(qrImageSize, qrImageSize, QImage::Format_ARGB32);
    for (int y = 0; y < qrImageSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int my = y * modules / qrImageSize;
        for (int x = 0; x < qrImageSize; ++x) {
            const int mx = x * modules / qrImageSize;
            const bool dark = code->data[my * modules + mx] & 1;
            line[x] = dark ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
        }
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return makeError(QStringLiteral("qr"), QStringLiteral("PNG encoding failed"));
    return png;
}

} // namespace zelu
