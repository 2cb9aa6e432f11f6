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
inline const QByteArray drawerPulse = QByteArrayLiteral("\x1b\x70\x30\x33\x30");  // ESC p 0 3 0: pin 2

// ESC d n: print what is buffered and feed n lines.
QByteArray feedLines(int lines);

// Rows of one raster band at most; a taller picture goes as several bands.
inline constexpr int bandRows = 500;

// One GS v 0 raster image of the picture: width in bytes and height in rows, two bytes each, low
// first, then the rows of dots, leftmost dot in the high bit, each row padded to a whole byte. A
// dot prints when its grey level is below 128. The picture must be at most 65535 bytes wide and
// 65535 rows high (a band always is).
QByteArray rasterImage(const QImage &band);

// The picture cut into bands of at most bandRows rows, top first, each a complete raster
// command with FS . before it and, before the first, the centring command.
QList<QByteArray> rasterBands(const QImage &picture, int rowsPerBand = bandRows);

// The picture as column images for printers that take no raster command: bands of at most
// `rowsPerBand` rows, the first after the centring command, each after FS . and made of ESC 3 16
// (16-dot line spacing), one ESC * 33 command (24-dot double density, the width in dots as two
// bytes low first, then each dot column's 24 dots top to bottom in three bytes, high bit first)
// and a LF per stripe of 24 rows, and ESC 2 (default line spacing). A last stripe shorter than
// 24 rows prints blank dots below the picture.
QList<QByteArray> columnImageBands(const QImage &picture, int rowsPerBand = bandRows);

// The whole print of a picture in one block: initialise, the bands, feed and cut. What the
// spooler and the built-in printer receive.
QByteArray pictureToEscPos(const QImage &picture);

} // namespace zelu::printing::escpos
