/*
 * Paints push buttons as a filled accent shape with a white label made of an optional icon and the
 * text, centred together. apply() gives a button its own instance through install(), and polish()
 * sets the semibold 13-point font on push buttons. drawButton() fills the rounded ground, adds an
 * inner ring when showsFocusRing() asks for one, then places icon and text using the option's font
 * metrics. buttonSize() must agree with that layout, so it widens the contents by the difference
 * between this style's icon gap and the button's own. pixelMetric() sizes icons to the box that
 * suits a 12-point font.
 */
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
    // The pixmap is taken at the device's pixel ratio so the tinted symbol stays sharp on
    // high-density screens.
    QPixmap pixmap = icon.pixmap(size, ratio);
    // A missing icon gives a null pixmap, which has nothing to paint onto and is returned as it
    // is.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps each pixel's alpha from the icon and takes the colour from the fill, so the
    // shape stays and only its colour changes.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The fill uses the device-independent size because a painter on a pixmap with a ratio of 2
    // works in logical units: a 32 by 32 pixel pixmap is covered by a 16 by 16 rect.
    painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), color);
    return pixmap;
}

} // namespace

TovPrimaryButtonStyle::TovPrimaryButtonStyle() = default;

void TovPrimaryButtonStyle::apply(QPushButton* button)
{
    install(button, new TovPrimaryButtonStyle);
}

void TovPrimaryButtonStyle::polish(QWidget* widget)
{
    TovButtonStyle::polish(widget);
    if (qobject_cast<QPushButton*>(widget))
        widget->setFont(TovFont::system(13, QFont::DemiBold));
}

void TovPrimaryButtonStyle::drawButton(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const
{
    // A disabled button counts as never pressed, so its ground never dims even while held down.
    const bool pressed = (button.state & State_Enabled) && (button.state & State_Sunken);
    const QRectF bounds = button.rect;

    const QPainterPath ground = TovShape::continuousRoundedRect(bounds, cornerRadius);
    // Held down, the accent is drawn at 0.75 opacity; otherwise it is fully opaque.
    painter->fillPath(ground, TovPalette::withOpacity(TovPalette::accent(), pressed ? pressedOpacity : 1.0));
    if (showsFocusRing(button)) {
        // A ring inside the edge shows keyboard focus without changing the size.
        painter->setPen(QPen(TovPalette::withOpacity(Qt::white, 0.7), 1.5));
        // The ring is inset by 2 and its radius shrinks by 2, so its corners follow the outer ones
        // at an even distance.
        painter->drawPath(TovShape::strokeOutline(bounds.adjusted(2, 2, -2, -2), cornerRadius - 2, 1.5));
    }

    // The label: an optional symbol, then the text, centred together.
    const QColor labelColor = Qt::white;
    // With no icon the size is empty, so it adds neither width nor a gap to the label.
    const QSize iconSize = button.icon.isNull() ? QSize() : button.iconSize;
    const int textWidth = button.fontMetrics.horizontalAdvance(button.text);
    // The gap appears only when there is both an icon and text: a 16-pixel icon with 60 pixels of
    // text gives a label 16 + 6 + 60 = 82 wide.
    const int gap = !iconSize.isEmpty() && !button.text.isEmpty() ? iconSpacing : 0;
    const int labelWidth = iconSize.width() + gap + textWidth;
    QRectF label(0, 0, labelWidth, bounds.height());
    label.moveCenter(bounds.center());
    if (!iconSize.isEmpty()) {
        // Without a paint device the ratio falls back to 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QRectF iconRect(label.left(), 0, iconSize.width(), iconSize.height());
        iconRect.moveTop(bounds.center().y() - iconSize.height() / 2.0);
        painter->drawPixmap(iconRect.topLeft(), tinted(button.icon, iconSize, ratio, labelColor));
    }
    painter->setPen(labelColor);
    // The text starts just after the icon and the gap, at the left edge of the centred label.
    const QRectF textRect(label.left() + iconSize.width() + gap, bounds.top(), textWidth + 1, bounds.height());
    // The base style's title flags are merged with the left and vertical-centre alignment.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | titleFlags(button, widget), button.text);
}

// The contents are the text and the icon (with the button's own 4-pixel gap
// between them); the label draws them `iconSpacing` apart.
QSize TovPrimaryButtonStyle::buttonSize(const QStyleOptionButton* button, const QSize& contentsSize) const
{
    // The option may be null; then no extra gap is added.
    const bool iconAndText = button && !button->icon.isNull() && !button->text.isEmpty();
    // Only the difference between the two gaps is added: with iconSpacing 6 the contents grow by
    // 2, so contents of 100 by 20 become 100 + 2 + 36 = 138 by 20 + 22 = 42.
    const int extraGap = iconAndText ? iconSpacing - 4 : 0;
    return { contentsSize.width() + extraGap + 2 * horizontalPadding, contentsSize.height() + 2 * verticalPadding };
}

int TovPrimaryButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Icons are measured for a 12-point font, whatever the style below would report.
    if (metric == PM_ButtonIconSize)
        return int(TovIcons::boxForFontSize(12));
    return TovButtonStyle::pixelMetric(metric, option, widget);
}
