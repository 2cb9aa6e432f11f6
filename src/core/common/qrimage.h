#pragma once

#include "result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace zelu
{

// The side of the QR pictures shown on screens and in payment dialogs, in pixels.
inline constexpr int qrImageSize = 400;

// The modules of a QR code, row by row.
struct QrCode {
    int modules = 0;        // modules on a side
    std::vector<bool> dark; // modules * modules, true for a dark module
    bool isDark(int x, int y) const { return dark[std::size_t(y * modules + x)]; }
};

// The text (as UTF-8) as a QR code: the smallest version that holds it, error correction level
// L. Fails ("qr") for an empty text, one with a NUL character, or one too long for any version.
Result<QrCode> encodeQr(const QString &text);

// The code drawn `side` pixels square without a margin (ARGB32): each pixel takes the colour of
// the module it falls in, so the modules differ in size by at most one pixel.
QImage drawQr(const QrCode &code, int side, QRgb dark, QRgb light);

// The text as a QR code drawn as black modules on a transparent background, qrImageSize pixels
// square, PNG-encoded. Fails like encodeQr().
Result<QByteArray> toQrImageData(const QString &text);

} // namespace zelu
