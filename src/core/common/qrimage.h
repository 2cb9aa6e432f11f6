#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

namespace zelu
{

// The side of the QR pictures shown on screens and in payment dialogs, in pixels.
inline constexpr int qrImageSize = 400;

// The text as a QR code (the smallest version that holds it, error correction level L) drawn
// as black modules on a transparent background, qrImageSize pixels square, PNG-encoded.
// Fails for an empty text, one with a NUL character, or one too long for any QR version.
Result<QByteArray> toQrImageData(const QString &text);

} // namespace zelu
