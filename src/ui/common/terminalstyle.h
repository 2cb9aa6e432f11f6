#pragma once

#include <QHash>
#include <QPalette>
#include <QProxyStyle>

namespace zelu::ui
{

// The terminal's widget style: Fusion, drawn the same, but with its kept button pictures shared
// by every button that looks alike.
//
// Fusion keeps the picture of each button face it draws in Qt's picture cache, under a name that
// holds the palette's identity. A widget dressed by a style sheet gets a palette of its own, a new
// identity for every widget made, so the buttons of each payment page and success dialog were
// drawn afresh and kept under new names on every sale; the cache lets the pictures go when full,
// but keeps every name it has ever been given. Here a button face is drawn with one shared palette
// per set of colours: the same colours give the same name, the picture is found again, and
// nothing is added per sale.
class TerminalStyle : public QProxyStyle
{
public:
    // Fusion, or `base` (taken over) when given.
    explicit TerminalStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The palette that stands for every palette of the same colours as `palette`, or `palette`
    // itself when one of its brushes is more than a colour.
    QPalette shared(const QPalette &palette) const;

    // Sets of colours kept; past this many the set starts again.
    static constexpr int kPalettesKept = 256;

private:
    mutable QHash<QByteArray, QPalette> m_palettes;
};

} // namespace zelu::ui
