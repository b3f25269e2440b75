/*
 * Lays out its visible items in a single row when the row's preferred width fits, and otherwise in
 * a column. Every size comes from extent(), which adds up the items' size hints along the line
 * with the spacing and takes the largest of them across it; withMargins() then adds the contents
 * margins. setGeometry() chooses the arrangement for the width it is given, records it in m_isRow
 * and places each item at its size hint. heightForWidth() makes the same choice, so the parent
 * reserves the height that will be used.
 */
#include "views/TovRowOrColumnLayout.h"

#include <QWidget>
#include <algorithm>

TovRowOrColumnLayout::TovRowOrColumnLayout(int rowSpacing, int columnSpacing, QWidget* parent)
    : QLayout(parent)
    , m_rowSpacing(rowSpacing)
    , m_columnSpacing(columnSpacing)
{
    // No margins unless a caller sets them, so the items reach the edges of the given rect.
    setContentsMargins(0, 0, 0, 0);
}

TovRowOrColumnLayout::~TovRowOrColumnLayout()
{
    // Each remaining item is taken and deleted until takeAt() returns null, because the layout
    // owns its items.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TovRowOrColumnLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // Invalidating makes the parent ask for the sizes again, now with the new item.
    invalidate();
}

QLayoutItem* TovRowOrColumnLayout::itemAt(int index) const
{
    // An index out of range gives null, which ends the iteration over items that QLayout relies
    // on.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* TovRowOrColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> TovRowOrColumnLayout::visibleItems() const
{
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        // Empty items, such as hidden widgets, take neither room nor spacing.
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

// The items side by side (`inRow`) or one under another: the sum of their
// lengths along the line with the spacing between them, and the largest of
// their breadths across it.
QSize TovRowOrColumnLayout::extent(bool inRow) const
{
    const QList<QLayoutItem*> items = visibleItems();
    int length = 0;
    int breadth = 0;
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        length += inRow ? hint.width() : hint.height();
        breadth = std::max(breadth, inRow ? hint.height() : hint.width());
    }
    // Spacing falls only between items: three items 40, 50 and 60 wide with a spacing of 10 make a
    // row 170 wide.
    if (!items.isEmpty())
        length += (inRow ? m_rowSpacing : m_columnSpacing) * int(items.size() - 1);
    return inRow ? QSize(length, breadth) : QSize(breadth, length);
}

QSize TovRowOrColumnLayout::rowSize() const
{
    return extent(true);
}

QSize TovRowOrColumnLayout::columnSize() const
{
    return extent(false);
}

QSize TovRowOrColumnLayout::withMargins(QSize size) const
{
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

bool TovRowOrColumnLayout::fitsInRow(int width) const
{
    return withMargins(rowSize()).width() <= width;
}

int TovRowOrColumnLayout::heightForWidth(int width) const
{
    // With that 170-wide row and no margins, a width of 170 gives the row's height, and 169 gives
    // the column's height.
    return withMargins(fitsInRow(width) ? rowSize() : columnSize()).height();
}

QSize TovRowOrColumnLayout::sizeHint() const
{
    return withMargins(rowSize());
}

// Narrow enough for the column, as low as the row.
QSize TovRowOrColumnLayout::minimumSize() const
{
    // Reporting the column's width lets the parent shrink the layout until it turns into a column.
    return withMargins(QSize(columnSize().width(), rowSize().height()));
}

void TovRowOrColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The choice is made again at every new geometry, so widening the layout brings the row back.
    m_isRow = fitsInRow(rect.width());
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = visibleItems();
    if (m_isRow) {
        const int rowHeight = rowSize().height();
        int x = area.left();
        for (QLayoutItem* item : items) {
            const QSize hint = item->sizeHint();
            // Items are centred in the row's height: a 20-high item in a 30-high row starts 5
            // pixels down.
            item->setGeometry(QRect(QPoint(x, area.top() + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + m_rowSpacing;
        }
    } else {
        int y = area.top();
        for (QLayoutItem* item : items) {
            const QSize hint = item->sizeHint();
            // In the column each item starts at the left edge at its own width and is not
            // stretched.
            item->setGeometry(QRect(QPoint(area.left(), y), hint));
            y += hint.height() + m_columnSpacing;
        }
    }
}
