/*
 * Lays items out left to right and starts a new row when the next item would pass the right edge.
 * One routine, place, both measures and positions. heightForWidth calls it without moving
 * anything, to learn the height a width needs, and setGeometry calls it to move the items.
 * sizeHint assumes one row, while minimumSize is only the widest item, so a parent may narrow the
 * layout and give it more height. The layout owns the items added to it and deletes them when it
 * is destroyed.
 */
#include "flowrow.h"

#include <QWidget>

#include <algorithm>

namespace zelu::ui
{

FlowRow::FlowRow(QWidget *parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    // takeAt removes each item from the list, so index 0 holds the next one until none are left.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowRow::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowRow::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowRow::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowRow::expandingDirections() const
{
    return {};
}

bool FlowRow::hasHeightForWidth() const
{
    return true;
}

int FlowRow::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowRow::minimumSize() const
{
    // As narrow as the widest item: everything else goes to further rows.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        width += hint.width() + (width > 0 ? m_gap : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowRow::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        // A hidden widget takes no space and adds no gap.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // The x > area.x() test puts an item wider than the area on a row of its own, with no
        // empty row before it. Example: width 200, gap 6, items 120 and 100 wide and 40 high: the
        // second would start at 126, and 226 > 200, so it wraps to y 46 and the height returned is
        // 86.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace zelu::ui
