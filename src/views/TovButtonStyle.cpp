/*
 * Base for the per-button proxy styles. It takes over CE_PushButton painting and CT_PushButton
 * sizing and hands them to the subclass's drawButton and buttonSize; every other element goes to
 * the base proxy. drawControl sets antialiasing, the widget's font and the disabled fade inside a
 * save/restore pair, so drawButton starts from that state and cannot leak its own.
 */
#include "views/TovButtonStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

TovButtonStyle::TovButtonStyle()
    : QProxyStyle(nullptr)
{
}

void TovButtonStyle::install(QPushButton* button, TovButtonStyle* style)
{
    // setStyle does not take ownership, so parenting the style to the button ties its lifetime to
    // the button.
    style->setParent(button);
    button->setStyle(style);
}

void TovButtonStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Without WA_Hover the button is not repainted when the pointer enters or leaves, so no hover
    // look could show.
    if (qobject_cast<QPushButton*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void TovButtonStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // A CE_PushButton whose options are not a QStyleOptionButton also falls through, because
    // drawButton needs one.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A subclass that answers false from fadesWhenDisabled draws its disabled look at full
    // opacity.
    if (!(button->state & State_Enabled) && fadesWhenDisabled(*button))
        painter->setOpacity(disabledOpacity);
    if (widget)
        painter->setFont(widget->font());
    drawButton(*button, painter, widget);
    painter->restore();
}

QSize TovButtonStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& contentsSize, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // The cast can give null; buttonSize takes a pointer so it can handle that case.
    return buttonSize(qstyleoption_cast<const QStyleOptionButton*>(option), contentsSize);
}

bool TovButtonStyle::showsFocusRing(const QStyleOptionButton& button)
{
    // All three flags must be set, so a button focused by a mouse click shows no ring; only
    // keyboard navigation shows it.
    return (button.state & State_Enabled) && (button.state & State_HasFocus)
        && (button.state & State_KeyboardFocusChange);
}

int TovButtonStyle::titleFlags(const QStyleOptionButton& button, const QWidget* widget) const
{
    return Qt::TextSingleLine
        | (styleHint(SH_UnderlineShortcut, &button, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}

int TovButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // Zero margin, frame and shift leave the size to buttonSize alone and keep the title still
    // while the button is pressed.
    case PM_ButtonMargin:
    case PM_DefaultFrameWidth:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
