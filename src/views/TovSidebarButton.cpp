/*
 * Paints one sidebar row by hand on a checkable button: a rounded ground when checked or pressed,
 * a focus ring when the keyboard brought focus, the page's symbol in a fixed column, an optional
 * count at the right, and the title elided into the room left between them. Selection is the
 * checked state, and nextCheckState keeps a click from unchecking it. The focus events set
 * m_keyboardFocus, and paintEvent reads it together with hasFocus to decide whether the ring is
 * drawn. setSelected and setCount repaint the row; sizeHint measures the title in the selected
 * font.
 */
#include "views/TovSidebarButton.h"

#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QFocusEvent>
#include <QPainter>

namespace {

// Selected rows use DemiBold and the others Medium. sizeHint always measures with the selected
// font, so its width allows for the heavier weight.
QFont titleFont(bool selected)
{
    return TovFont::system(13, selected ? QFont::DemiBold : QFont::Medium);
}

QFont countFont()
{
    return TovFont::system(10, QFont::Medium);
}

} // namespace

TovSidebarButton::TovSidebarButton(TovPage page, QWidget* parent)
    : QAbstractButton(parent)
    , m_page(page)
{
    // Checkable so that the selected state is the checked state; setSelected and nextCheckState
    // both go through setChecked.
    setCheckable(true);
    setText(rawValue(page));
    setAccessibleName(rawValue(page));
    // Tab focus only: a mouse click does not take focus, so the ring, which needs hasFocus,
    // follows keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TovSidebarButton::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

void TovSidebarButton::setCount(const QString& count)
{
    // An equal count returns early, so setting the same text again causes no repaint.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void TovSidebarButton::nextCheckState()
{
    // A click on a checked row leaves it checked instead of toggling it; only setSelected(false)
    // unselects a row.
    setChecked(true);
}

QSize TovSidebarButton::sizeHint() const
{
    const QFontMetrics metrics(titleFont(true));
    // The line is the taller of the title font's height and the icon box for size 15.
    const int lineHeight = qMax(metrics.height(), int(TovIcons::boxForFontSize(15)));
    // The count is not included, so a row with a count elides its title in paintEvent. For
    // example, a title 60 wide gives 24 + 18 + 12 + 60 = 114.
    const int width = 2 * horizontalPadding + symbolWidth + spacing + metrics.horizontalAdvance(text());
    return { width, lineHeight + 2 * verticalPadding };
}

QSize TovSidebarButton::minimumSizeHint() const
{
    // The minimum equals the hint, so the row asks for its full title width and one line height.
    return sizeHint();
}

void TovSidebarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool selected = isChecked();
    const QRectF bounds = rect();
    // Checked rows get a 90% white ground and pressed unchecked rows a 50% one; otherwise the
    // background is left unpainted.
    if (selected)
        painter.fillPath(TovShape::continuousRoundedRect(bounds, cornerRadius), TovPalette::withOpacity(Qt::white, 0.9));
    else if (isDown())
        painter.fillPath(TovShape::continuousRoundedRect(bounds, cornerRadius), TovPalette::withOpacity(Qt::white, 0.5));
    // The ring needs both: focus alone, when it did not come by keyboard, draws no ring.
    if (hasFocus() && m_keyboardFocus) {
        TovFocus::paintRing(painter, bounds, cornerRadius);
    }

    const QColor color = selected ? TovPalette::ink() : TovPalette::muted();
    // The padding is taken off each side: 12 horizontally and 11 vertically.
    const QRectF inner = bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);

    // The symbol, centred in its 18-wide column.
    const qreal symbolSide = TovIcons::boxForFontSize(15);
    // The box is narrowed to the 18-wide column if the size-15 icon box is wider, and it is
    // centred vertically in the inner rect.
    QRectF symbolBox(0, 0, qMin<qreal>(symbolSide, symbolWidth), symbolSide);
    symbolBox.moveCenter(QPointF(inner.left() + symbolWidth / 2.0, inner.center().y()));
    TovIcons::paint(&painter, ::icon(m_page), symbolBox, color);

    // The count at the trailing edge; the title takes the room between.
    qreal trailing = inner.right();
    // The count is measured in its own font and right-aligned at the inner edge; trailing then
    // moves to one spacing left of it, so the title ends there.
    if (!m_count.isEmpty()) {
        painter.setFont(countFont());
        painter.setPen(TovPalette::muted());
        const qreal countWidth = QFontMetricsF(countFont()).horizontalAdvance(m_count);
        const QRectF countRect(inner.right() - countWidth, inner.top(), countWidth, inner.height());
        painter.drawText(countRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_count);
        trailing = countRect.left() - spacing;
    }
    const qreal titleLeft = inner.left() + symbolWidth + spacing;
    const QFont font = titleFont(selected);
    painter.setFont(font);
    painter.setPen(color);
    // qMax keeps the width at 0 or more when the count fills the row; elidedText then shortens the
    // title with an ellipsis to what fits.
    const QRectF titleRect(titleLeft, inner.top(), qMax<qreal>(0, trailing - titleLeft), inner.height());
    const QString title = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

void TovSidebarButton::focusInEvent(QFocusEvent* event)
{
    // Decided on each focus-in from that event alone, so each arrival of focus decides for itself
    // whether the ring shows.
    m_keyboardFocus = TovFocus::cameByKeyboard(*this, *event);
    QAbstractButton::focusInEvent(event);
}

void TovSidebarButton::focusOutEvent(QFocusEvent* event)
{
    // Cleared on focus-out, so the flag never outlasts the focus it was set for.
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}
