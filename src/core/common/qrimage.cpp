/*
 * Turns text into QR modules with libqrencode, scales the modules onto a square image and encodes
 * that image as PNG. toQrImageData chains these steps through Result::andThen, so an encoding
 * error skips the drawing and is passed on.
 */
#include "qrimage.h"

#include <QBuffer>

#include <qrencode.h>

#include <memory>

namespace zelu
{

Result<QrCode> encodeQr(const QString &text)
{
    if (text.isEmpty())
        return makeError(QStringLiteral("qr"), QStringLiteral("nothing to encode"));
    // The text goes to the library as a C string, which would end at the first NUL.
    if (text.contains(QChar(0)))
        return makeError(QStringLiteral("qr"), QStringLiteral("the text holds a NUL character"));

    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest version that fits, and the last argument keeps
    // letter case. The unique_ptr frees the code on every return path.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!encoded)
        return makeError(QStringLiteral("qr"), QStringLiteral("the text does not fit a QR code"));

    QrCode code;
    code.modules = encoded->width;
    const std::size_t count = std::size_t(code.modules) * std::size_t(code.modules);
    code.dark.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        code.dark[i] = encoded->data[i] & 1;
    return code;
}

QImage drawQr(const QrCode &code, int side, QRgb dark, QRgb light)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Integer scaling: with 25 modules on 400 pixels, pixel 16 falls in module 16 * 25 / 400 =
        // 1.
        const int my = y * code.modules / side;
        for (int x = 0; x < side; ++x)
            line[x] = code.isDark(x * code.modules / side, my) ? dark : light;
    }
    return image;
}

Result<QByteArray> toQrImageData(const QString &text)
{
    return encodeQr(text).andThen([](const QrCode &code) -> Result<QByteArray> {
        const QImage image = drawQr(code, qrImageSize, qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return makeError(QStringLiteral("qr"), QStringLiteral("PNG encoding failed"));
        return png;
    });
}

} // namespace zelu
