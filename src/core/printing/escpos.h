#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace zelu::printing::escpos
{

// The ESC/POS commands that carry a picture to a receipt printer.
inline const QByteArray initialize = QByteArrayLiteral("\x1b\x40");        // ESC @
inline const QByteArray alignCenter = QByteArrayLiteral("\x1b\x61\x01");   // ESC a 1
inline const QByteArray cancelKanji = QByteArrayLiteral("\x1c\x2e");       // FS .
inline const QByteArray feedAndCut = QByteArrayLiteral("\n\n\n\n\n\x1d\x56\x30"); // 5 LF, GS V 0

// Rows of one raster band at most; a taller picture goes as several bands.
inline constexpr int bandRows = 500;

// One GS v 0 raster image of the picture: width in bytes and height in rows, two bytes each, low
// first, then the rows of dots, leftmost dot in the high bit, each row padded to a whole byte. A
// dot prints when its grey level is below 128. The picture must be at most 65535 bytes wide and
// 65535 rows high (a band always is).
QByteArray rasterImage(const QImage &band);

// The picture cut into bands of at most bandRows rows, top first, each a complete raster
// command with FS . before it and, before the first, the centring command.
QList<QByteArray> rasterBands(const QImage &picture);

// The whole print of a picture in one block: initialise, the bands, feed and cut. What the
// spooler and the built-in printer receive.
QByteArray pictureToEscPos(const QImage &picture);

} // namespace zelu::printing::escpos
