/*
 * Wraps Fusion, or a given style, so that button faces are drawn with one shared palette for each
 * distinct set of colours. drawPrimitive swaps a button's palette for the one kept in a hash keyed
 * by the style and colour of every brush. Fusion's cached face pictures are then found again under
 * that palette, instead of being drawn anew for each widget's own palette.
 */
#include "terminalstyle.h"

#include <QBrush>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace zelu::ui
{

namespace
{

// The colours of every group and role, or empty when a brush is a gradient or a picture (such a
// palette is left as it is).
QByteArray coloursOf(const QPalette &palette)
{
    QByteArray key;
    // Nine bytes per group and role: one for the brush style and eight for the 64-bit colour.
    key.reserve(int(QPalette::NColorGroups) * int(QPalette::NColorRoles) * 9);
    for (int group = 0; group < int(QPalette::NColorGroups); ++group) {
        for (int role = 0; role < int(QPalette::NColorRoles); ++role) {
            const QBrush &brush = palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            const Qt::BrushStyle style = brush.style();
            // A gradient or texture brush cannot be captured as a colour, so the empty key makes
            // shared() hand the palette back unchanged.
            if (style != Qt::SolidPattern && style != Qt::NoBrush)
                return {};
            const quint64 rgba = brush.color().rgba64();
            key.append(char(style));
            key.append(reinterpret_cast<const char *>(&rgba), sizeof rgba);
        }
    }
    return key;
}

} // namespace

TerminalStyle::TerminalStyle(QStyle *base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QPalette TerminalStyle::shared(const QPalette &palette) const
{
    const QByteArray key = coloursOf(palette);
    if (key.isEmpty())
        return palette;
    if (const auto found = m_palettes.constFind(key); found != m_palettes.cend())
        return *found;
    // At 256 sets the whole hash is emptied at once rather than one entry being evicted, so the
    // count starts again from the next insert.
    if (m_palettes.size() >= kPalettesKept)
        m_palettes.clear();
    m_palettes.insert(key, palette);
    return palette;
}

void TerminalStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element == PE_PanelButtonCommand) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // A copy of the option, so the caller's option keeps its own palette.
            QStyleOptionButton face(*button);
            face.palette = shared(button->palette);
            QProxyStyle::drawPrimitive(element, &face, painter, widget);
            return;
        }
    }
    // Every other element, and any option that is not a button's, is drawn by the base style as
    // given.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace zelu::ui
