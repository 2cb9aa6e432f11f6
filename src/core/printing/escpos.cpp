#include "escpos.h"

namespace zelu::printing::escpos
{

QByteArray rasterImage(const QImage &band)
{
    const QImage grey = band.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    const int bytesPerRow = (w + 7) / 8;
    QByteArray out;
    out.reserve(8 + bytesPerRow * h);
    out.append("\x1d\x76\x30\x00", 4);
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
                if (x < w && src[x] < 128)
                    byte |= uchar(0x80 >> bit);
            }
            out.append(char(byte));
        }
    }
    return out;
}

QList<QByteArray> rasterBands(const QImage &picture)
{
    QList<QByteArray> bands;
    const int h = picture.height();
    for (int top = 0; top < h; top += bandRows) {
        QByteArray band;
        if (top == 0)
            band += alignCenter;
        band += cancelKanji;
        band += rasterImage(picture.copy(0, top, picture.width(), std::min(bandRows, h - top)));
        bands.append(band);
    }
    return bands;
}

QByteArray pictureToEscPos(const QImage &picture)
{
    QByteArray out = initialize;
    for (const QByteArray &band : rasterBands(picture))
        out += band;
    out += feedAndCut;
    return out;
}

} // namespace zelu::printing::escpos
