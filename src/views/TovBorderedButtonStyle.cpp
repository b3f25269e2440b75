#include "views/TovBorderedButtonStyle.h"

#include "views/TovFocus.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

TovBorderedButtonStyle::TovBorderedButtonStyle(Look look)
    : m_look(look)
{
}

void TovBorderedButtonStyle::apply(QPushButton* button, Look look)
{
    install(button, new TovBorderedButtonStyle(look));
}

void TovBorderedButtonStyle::drawButton(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const
{
    const bool pressed = (button.state & State_Enabled) && (button.state & State_Sunken);
    const bool prominent = m_look == Look::prominent;
    // Filled with a colour of their own: the prominent and the destructive look.
    const bool filled = m_look != Look::bordered;
    const QColor fill = m_look == Look::destructive ? destructiveRed() : TovPalette::accent();
    // Half a pixel in, so that the outline lies on whole pixels.
    const QRectF bounds = QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5);

    const QPainterPath ground = TovShape::continuousRoundedRect(bounds, cornerRadius);
    if (prominent && !(button.state & State_Enabled)) {
        // Done, not to be pressed: a faint tint without a border, and the
        // title in a deep shade of the accent that stays readable.
        painter->fillPath(ground, TovPalette::withOpacity(TovPalette::accent(), settledTintOpacity));
        painter->setPen(settledText());
        painter->drawText(QRectF(button.rect), Qt::AlignCenter | titleFlags(button, widget), button.text);
        return;
    }
    if (filled) {
        painter->fillPath(ground, pressed ? fill.darker(120) : fill);
    } else {
        painter->fillPath(ground, pressed ? TovPalette::sidebar() : QColor(Qt::white));
        painter->setPen(QPen(QColor(0, 0, 0, 38), 1));
        painter->drawPath(ground);
    }
    if (showsFocusRing(button)) {
        if (filled) {
            // Inside the colour the button is filled with, in white.
            painter->setPen(QPen(QColor(Qt::white), TovFocus::ringWidth));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(TovShape::strokeOutline(QRectF(button.rect).adjusted(2, 2, -2, -2), cornerRadius - 2,
                TovFocus::ringWidth));
        } else {
            // Over the border, in place of it.
            TovFocus::paintRing(*painter, QRectF(button.rect), cornerRadius);
        }
    }

    painter->setPen(filled ? QColor(Qt::white) : TovPalette::ink());
    painter->drawText(QRectF(button.rect), Qt::AlignCenter | titleFlags(button, widget), button.text);
}

bool TovBorderedButtonStyle::fadesWhenDisabled(const QStyleOptionButton&) const
{
    return m_look != Look::prominent;
}

QColor TovBorderedButtonStyle::destructiveRed()
{
    // The desktop's red, deep enough for white text to read on it.
    return TovPalette::systemRed().darker(125).toRgb();
}

QColor TovBorderedButtonStyle::settledText()
{
    return TovPalette::accent().darker(150).toRgb();
}

QSize TovBorderedButtonStyle::buttonSize(const QStyleOptionButton*, const QSize& contentsSize) const
{
    return { contentsSize.width() + 2 * horizontalPadding,
        std::max(contentsSize.height() + 2 * verticalPadding, minimumHeight) };
}

int TovBorderedButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ButtonDefaultIndicator)
        return 0;
    return TovButtonStyle::pixelMetric(metric, option, widget);
}
