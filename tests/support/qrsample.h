#pragma once

// A QR code whose modules are known: "Zelu 1" at error correction level L (version 1, byte
// mode), one text row per module row, '#' for a dark module. The QR pictures of the screens and
// of the printed tickets are checked against it pixel by pixel.

#include <QImage>
#include <QString>

#include <array>

namespace zelu::testsupport
{

inline const QString qrSampleText = QStringLiteral("Zelu 1");

inline constexpr std::array<const char *, 21> qrSampleModules{
    "#######...#.#.#######", "#.....#.#.#.#.#.....#", "#.###.#.#.##..#.###.#", "#.###.#.....#.#.###.#",
    "#.###.#.#####.#.###.#", "#.....#.###...#.....#", "#######.#.#.#.#######", "........#............",
    "##.#..##..###.###.##.", ".....#.#.###.#.#...##", "#.#.###..###..#####.#", "##...#.#....######.#.",
    "#.#.#.####.#.###.....", "........#....####.##.", "#######.#..##.#.####.", "#.....#..##...#....##",
    "#.###.#..#..###..#..#", "#.###.#.#.#..##.##.##", "#.###.#..###.##.###.#", "#.....#.#..##..###...",
    "#######.#....#..##.#.",
};

// Whether pixel (x, y) of a picture `side` pixels square is dark: each pixel shows the module
// it falls in, and the symbol fills the picture without a margin.
inline bool qrSampleDarkAt(int x, int y, int side)
{
    const int n = int(qrSampleModules.size());
    return qrSampleModules[std::size_t(y * n / side)][x * n / side] == '#';
}

// The first pixel of `picture` that differs from the sample drawn with `dark` and `light`, as
// "x,y", or an empty text when every pixel is as it should be.
inline QString firstQrSampleDifference(const QImage &picture, QRgb dark, QRgb light)
{
    if (picture.width() != picture.height())
        return QStringLiteral("not square");
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != (qrSampleDarkAt(x, y, picture.width()) ? dark : light))
                return QStringLiteral("%1,%2").arg(x).arg(y);
    return QString();
}

} // namespace zelu::testsupport
