#include "views/TovPrimaryButtonStyle.h"

#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

// The icon of a label, recoloured to the label's colour: symbols take the
// colour of the text beside them.
QPixmap tinted(const QIcon& icon, const QSize& size, qreal ratio, const QColor& color)
{
    QPixmap pixmap = icon.pixmap(size, ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), color);
    return pixmap;
}

} // namespace

TovPrimaryButtonStyle::TovPrimaryButtonStyle()
    : QProxyStyle(nullptr)
{
}

void TovPrimaryButtonStyle::apply(QPushButton* button)
{
    auto* style = new TovPrimaryButtonStyle;
    style->setParent(button);
    button->setStyle(style);
}

void TovPrimaryButtonStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QPushButton*>(widget)) {
        widget->setFont(TovFont::system(13, QFont::DemiBold));
        widget->setAttribute(Qt::WA_Hover);
    }
}

void TovPrimaryButtonStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    const bool enabled = button->state & State_Enabled;
    const bool pressed = button->state & State_Sunken;
    const QRectF bounds = button->rect;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(disabledOpacity);

    const QPainterPath ground = TovShape::continuousRoundedRect(bounds, cornerRadius);
    painter->fillPath(ground, TovPalette::withOpacity(TovPalette::accent(), enabled && pressed ? pressedOpacity : 1.0));
    if (enabled && (button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange)) {
        // A ring inside the edge shows keyboard focus without changing the size.
        painter->setPen(QPen(TovPalette::withOpacity(Qt::white, 0.7), 1.5));
        painter->drawPath(TovShape::strokeOutline(bounds.adjusted(2, 2, -2, -2), cornerRadius - 2, 1.5));
    }

    // The label: an optional symbol, then the text, centred together.
    const QColor labelColor = Qt::white;
    const QSize iconSize = button->icon.isNull() ? QSize() : button->iconSize;
    const QFontMetrics& metrics = button->fontMetrics;
    const int textWidth = metrics.horizontalAdvance(button->text);
    const int gap = !iconSize.isEmpty() && !button->text.isEmpty() ? iconSpacing : 0;
    const int labelWidth = iconSize.width() + gap + textWidth;
    QRectF label(0, 0, labelWidth, bounds.height());
    label.moveCenter(bounds.center());
    if (!iconSize.isEmpty()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QRectF iconRect(label.left(), 0, iconSize.width(), iconSize.height());
        iconRect.moveTop(bounds.center().y() - iconSize.height() / 2.0);
        painter->drawPixmap(iconRect.topLeft(), tinted(button->icon, iconSize, ratio, labelColor));
    }
    painter->setPen(labelColor);
    painter->setFont(widget ? widget->font() : painter->font());
    const QRectF textRect(label.left() + iconSize.width() + gap, bounds.top(), textWidth + 1, bounds.height());
    const int mnemonic = styleHint(SH_UnderlineShortcut, button, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic, button->text);
    painter->restore();
}

QSize TovPrimaryButtonStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& contentsSize, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // The contents are the text and the icon (with the button's own 4-pixel
    // gap between them); the label draws them `iconSpacing` apart.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool iconAndText = button && !button->icon.isNull() && !button->text.isEmpty();
    const int extraGap = iconAndText ? iconSpacing - 4 : 0;
    return { contentsSize.width() + extraGap + 2 * horizontalPadding, contentsSize.height() + 2 * verticalPadding };
}

int TovPrimaryButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ButtonIconSize:
        return int(TovIcons::boxForFontSize(12));
    case PM_ButtonMargin:
    case PM_DefaultFrameWidth:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
