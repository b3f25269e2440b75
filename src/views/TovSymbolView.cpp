/*
 * Draws one named symbol with TovIcons, centred in a fixed-size widget whose side is the symbol
 * box rounded up, with an optional rounded tile behind it. Each setter stores its value and
 * repaints. Only setSymbolSize also updates the geometry, since only it changes the size hint, and
 * only symbol and colour changes emit their property signals.
 */
#include "views/TovSymbolView.h"

#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QPainter>
#include <cmath>

TovSymbolView::TovSymbolView(
    const QString& symbol, qreal symbolSize, const QColor& color, QFont::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_color(color)
    , m_weight(weight)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TovSymbolView::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
    emit symbolChanged(m_symbol);
}

void TovSymbolView::setColor(const QColor& color)
{
    m_color = color;
    update();
    emit colorChanged(m_color);
}

void TovSymbolView::setSymbolSize(qreal size)
{
    m_symbolSize = size;
    updateGeometry();
    update();
}

void TovSymbolView::setWeight(QFont::Weight weight)
{
    m_weight = weight;
    update();
}

void TovSymbolView::setTile(const QColor& color, qreal cornerRadius)
{
    m_tileColor = color;
    m_tileRadius = cornerRadius;
    update();
}

QSize TovSymbolView::sizeHint() const
{
    // Rounded up so the box fits: a 15.2 box gives 16 by 16.
    const int side = int(std::ceil(m_symbolSize));
    return { side, side };
}

QSize TovSymbolView::minimumSizeHint() const
{
    return sizeHint();
}

void TovSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // An invalid tile colour, the default, draws no tile.
    if (m_tileColor.isValid())
        painter.fillPath(TovShape::continuousRoundedRect(bounds, m_tileRadius), m_tileColor);
    // An invalid colour falls back to the palette's WindowText; a disabled widget draws the symbol
    // at 35% opacity.
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    QRectF box(0, 0, m_symbolSize, m_symbolSize);
    box.moveCenter(bounds.center());
    TovIcons::paint(&painter, m_symbol, box, isEnabled() ? color : TovPalette::withOpacity(color, 0.35), m_weight);
}
