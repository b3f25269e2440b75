#include "views/TovBorderedButtonStyle.h"

#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

TovBorderedButtonStyle::TovBorderedButtonStyle(Look look)
    : QProxyStyle(nullptr)
    , m_look(look)
{
}

void TovBorderedButtonStyle::apply(QPushButton* button, Look look)
{
    auto* style = new TovBorderedButtonStyle(look);
    style->setParent(button);
    button->setStyle(style);
}

void TovBorderedButtonStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QPushButton*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void TovBorderedButtonStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    const bool enabled = button->state & State_Enabled;
    const bool pressed = enabled && (button->state & State_Sunken);
    const bool prominent = m_look == Look::prominent;
    // Half a pixel in, so that the outline lies on whole pixels.
    const QRectF bounds = QRectF(button->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(disabledOpacity);

    const QPainterPath ground = TovShape::continuousRoundedRect(bounds, cornerRadius);
    if (prominent) {
        painter->fillPath(ground, pressed ? TovPalette::accent().darker(120) : TovPalette::accent());
    } else {
        painter->fillPath(ground, pressed ? TovPalette::sidebar() : QColor(Qt::white));
        painter->setPen(QPen(QColor(0, 0, 0, 38), 1));
        painter->drawPath(ground);
    }
    if (enabled && (button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange)) {
        const QColor ring
            = prominent ? TovPalette::withOpacity(Qt::white, 0.7) : TovPalette::withOpacity(TovPalette::accent(), 0.6);
        painter->setPen(QPen(ring, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(TovShape::continuousRoundedRect(bounds.adjusted(2, 2, -2, -2), cornerRadius - 2));
    }

    painter->setPen(prominent ? QColor(Qt::white) : TovPalette::ink());
    painter->setFont(widget ? widget->font() : painter->font());
    const int mnemonic = styleHint(SH_UnderlineShortcut, button, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter->drawText(QRectF(button->rect), Qt::AlignCenter | Qt::TextSingleLine | mnemonic, button->text);
    painter->restore();
}

QSize TovBorderedButtonStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& contentsSize, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    return { contentsSize.width() + 2 * horizontalPadding,
        std::max(contentsSize.height() + 2 * verticalPadding, minimumHeight) };
}

int TovBorderedButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ButtonMargin:
    case PM_DefaultFrameWidth:
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
