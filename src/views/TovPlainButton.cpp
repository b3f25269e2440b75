/*
 * Draws a borderless button of an optional symbol followed by an optional title, in a single
 * colour, sized from its font and padding rather than by the style. sizeHint() and paintEvent()
 * measure alike: the symbol box rounded up, symbolSpacing only when both parts are present, the
 * text's advance, then the padding. The focus ring shows only when the focus came by keyboard,
 * which focusInEvent() and focusOutEvent() track in m_keyboardFocus.
 */
#include "views/TovPlainButton.h"

#include "views/TovFocus.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <cmath>

TovPlainButton::TovPlainButton(
    const QString& symbol, const QString& title, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_symbolSize(TovIcons::boxForFontSize(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()))
{
    setFont(font);
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a click does not take the focus away from where the user was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A symbol-only button gets no accessible name here; the banner, for one, sets its own.
    if (!title.isEmpty())
        setAccessibleName(title);
}

void TovPlainButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void TovPlainButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void TovPlainButton::setSymbolSize(qreal side)
{
    m_symbolSize = side;
    updateGeometry();
    update();
}

void TovPlainButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
    update();
}

QSize TovPlainButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    int height = metrics.height();
    if (!m_symbol.isEmpty()) {
        const int side = int(std::ceil(m_symbolSize));
        width += side;
        height = qMax(height, side);
    }
    if (!text().isEmpty()) {
        if (width > 0)
            width += symbolSpacing;
        width += metrics.horizontalAdvance(text());
    }
    return QSize(width, height).grownBy(m_padding);
}

QSize TovPlainButton::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never squeezes the symbol or title.
    return sizeHint();
}

void TovPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled wins over pressed; an enabled, released button paints at full opacity.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    else if (isDown())
        painter.setOpacity(pressedOpacity);

    const QRect inner = rect().marginsRemoved(m_padding);
    const QSize natural = sizeHint().shrunkBy(m_padding);
    // The content is centred in whatever room the button has.
    int x = inner.left() + qMax(0, (inner.width() - natural.width()) / 2);
    if (!m_symbol.isEmpty()) {
        QRectF box(x, 0, m_symbolSize, m_symbolSize);
        box.moveTop(inner.top() + (inner.height() - m_symbolSize) / 2.0);
        TovIcons::paint(&painter, m_symbol, box, m_color, font().weight());
        x += int(std::ceil(m_symbolSize)) + symbolSpacing;
    }
    if (!text().isEmpty()) {
        painter.setPen(m_color);
        painter.setFont(font());
        // The text rectangle runs from x to the inner right edge inclusive, hence the + 1.
        const QRect textRect(x, inner.top(), inner.right() - x + 1, inner.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus() && m_keyboardFocus) {
        // The ring goes round the whole button, padding included, with corner radius 4.
        TovFocus::paintRing(painter, QRectF(rect()), 4);
    }
}

void TovPlainButton::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = TovFocus::cameByKeyboard(*this, *event);
    // The flag is set before the base handler so that any repaint it causes already sees it.
    QAbstractButton::focusInEvent(event);
}

void TovPlainButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}
