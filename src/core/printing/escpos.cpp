/*
 * Builds the ESC/POS byte streams that carry a picture to a receipt printer. rasterImage packs one
 * picture into a single GS v 0 command. rasterBands and columnImageBands cut a tall picture into
 * bands of at most rowsPerBand rows, with the centring command only before the first band.
 * pictureToEscPos puts the raster bands between the initialise and the feed-and-cut commands. Each
 * picture is first turned to 8-bit grey, so a single threshold of 128 decides every dot.
 */
#include "escpos.h"

#include <algorithm>

namespace zelu::printing::escpos
{

QByteArray rasterImage(const QImage &band)
{
    // Grayscale8 gives one byte per pixel on every scan line, whatever the source format was.
    const QImage grey = band.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // The width is rounded up to whole bytes: a band 300 dots wide takes (300+7)/8 = 38 bytes, and
    // the last 4 bits of each row stay 0.
    const int bytesPerRow = (w + 7) / 8;
    QByteArray out;
    out.reserve(8 + bytesPerRow * h);
    out.append("\x1d\x76\x30\x00", 4);
    // Width and height follow the four command bytes, each low byte first: a height of 500 is sent
    // as 0xF4 then 0x01.
    out.append(char(bytesPerRow & 0xff));
    out.append(char((bytesPerRow >> 8) & 0xff));
    out.append(char(h & 0xff));
    out.append(char((h >> 8) & 0xff));
    for (int y = 0; y < h; ++y) {
        const uchar *src = grey.constScanLine(y);
        for (int bx = 0; bx < bytesPerRow; ++bx) {
            uchar byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = bx * 8 + bit;
                // The x < w test keeps the padding bits of the last byte blank. A grey level below
                // 128 is dark, so that dot prints.
                if (x < w && src[x] < 128)
                    byte |= uchar(0x80 >> bit);
            }
            out.append(char(byte));
        }
    }
    return out;
}

QByteArray feedLines(int lines)
{
    QByteArray out = QByteArrayLiteral("\x1b\x64");
    // ESC d carries a single byte, so the count is clamped: -3 sends 0 and 300 sends 255.
    out.append(char(std::clamp(lines, 0, 255)));
    return out;
}

QList<QByteArray> rasterBands(const QImage &picture, int rowsPerBand)
{
    QList<QByteArray> bands;
    const int h = picture.height();
    // A rowsPerBand of 0 or less would never move top forward, so it is raised to 1.
    rowsPerBand = std::max(1, rowsPerBand);
    for (int top = 0; top < h; top += rowsPerBand) {
        QByteArray band;
        if (top == 0)
            band += alignCenter;
        band += cancelKanji;
        // The last band takes only the rows that are left: h = 1200 with 500 rows per band gives
        // bands of 500, 500 and 200.
        band += rasterImage(picture.copy(0, top, picture.width(), std::min(rowsPerBand, h - top)));
        bands.append(band);
    }
    return bands;
}

QList<QByteArray> columnImageBands(const QImage &picture, int rowsPerBand)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // ESC * carries the width in two bytes, so dots past 65535 are dropped.
    const int w = std::min(grey.width(), 0xffff);
    const int h = grey.height();
    rowsPerBand = std::max(1, rowsPerBand);
    QList<QByteArray> bands;
    for (int top = 0; top < h; top += rowsPerBand) {
        const int bottom = std::min(h, top + rowsPerBand);
        QByteArray band;
        if (top == 0)
            band += alignCenter;
        band += cancelKanji;
        band += QByteArrayLiteral("\x1b\x33\x10");
        // Each ESC * line covers 24 rows. A 500-row band gives 21 stripes, and the last has 20
        // picture rows and 4 blank ones.
        for (int stripe = top; stripe < bottom; stripe += 24) {
            band += QByteArrayLiteral("\x1b\x2a\x21");
            band.append(char(w & 0xff));
            band.append(char((w >> 8) & 0xff));
            for (int x = 0; x < w; ++x) {
                for (int part = 0; part < 3; ++part) {
                    uchar byte = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        // The y < bottom test keeps rows of the next band out of this stripe;
                        // those dots are sent blank.
                        const int y = stripe + part * 8 + bit;
                        if (y < bottom && grey.constScanLine(y)[x] < 128)
                            byte |= uchar(0x80 >> bit);
                    }
                    band.append(char(byte));
                }
            }
            // The LF prints the stripe and moves the paper down by the line spacing set for the
            // band.
            band.append('\n');
        }
        // Default spacing is restored so that text after the picture is not printed at the band's
        // spacing.
        band += QByteArrayLiteral("\x1b\x32");
        bands.append(band);
    }
    return bands;
}

QByteArray pictureToEscPos(const QImage &picture)
{
    // The stream starts with initialise, so settings left on the printer by earlier jobs do not
    // apply to the picture.
    QByteArray out = initialize;
    for (const QByteArray &band : rasterBands(picture))
        out += band;
    out += feedAndCut;
    return out;
}

} // namespace zelu::printing::escpos
