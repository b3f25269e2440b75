/*
 * A proxy style over the application's style that draws scroll bars as a flat track with a rounded
 * thumb and no arrow buttons, and leaves every other control to the base style. install() makes it
 * the application style. subControlRect() works out the groove, the thumb and the two page areas
 * from the bar's range and page step, and drawComplexControl() paints the thumb at the rect it
 * returns, so clicking and painting agree. polish() turns on hover for scroll bars, and
 * styleHint() keeps them drawn at all times.
 */
#include "views/TovScrollBarStyle.h"

#include "views/TovPalette.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>


TovScrollBarStyle::TovScrollBarStyle()
    : QProxyStyle(nullptr)
{
}

void TovScrollBarStyle::install(QApplication& application)
{
    // The application takes ownership of the style it is given.
    application.setStyle(new TovScrollBarStyle);
}

QColor TovScrollBarStyle::track()
{
    // The track is the ink colour at 7% opacity.
    return TovPalette::withOpacity(TovPalette::ink(), 0.07);
}

QColor TovScrollBarStyle::thumb()
{
    return TovPalette::muted();
}

QColor TovScrollBarStyle::activeThumb()
{
    return TovPalette::ink();
}

void TovScrollBarStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The thumb darkens under the pointer.
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

int TovScrollBarStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    // Always drawn, never an overlay that fades away.
    if (hint == SH_ScrollBar_Transient)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect TovScrollBarStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex* option, SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // No arrow buttons: the groove is the whole bar.
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect groove = bar->rect;
    const int length = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    // The smallest thumb is capped at the bar's length, so a very short bar still holds its thumb.
    const int minimumThumb = std::min(length, proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget));
    int thumbLength = length;
    if (range > 0) {
        // A page step below 1 counts as 1, so the thumb never has zero length.
        const qint64 page = std::max(bar->pageStep, 1);
        // The thumb's share of the bar is the page's share of the content, computed in 64 bits so
        // the product cannot overflow: a length of 200, a range of 300 and a page of 100 give 200
        // · 100 / 400 = 50.
        thumbLength = int(qint64(length) * page / (qint64(range) + page));
        // The thumb is kept between the minimum and the whole bar.
        thumbLength = std::clamp(thumbLength, minimumThumb, length);
    }
    // The slider position is mapped onto the room left for the thumb: position 150 of 0 to 300
    // with 150 pixels free starts at 75, counted from the far end when the bar is upside down.
    const int start
        = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumbLength, bar->upsideDown);

    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove:
        rect = groove;
        break;
    case SC_ScrollBarSlider:
        rect = vertical ? QRect(groove.left(), groove.top() + start, groove.width(), thumbLength)
                        : QRect(groove.left() + start, groove.top(), thumbLength, groove.height());
        break;
    case SC_ScrollBarSubPage:
        rect = vertical ? QRect(groove.left(), groove.top(), groove.width(), start)
                        : QRect(groove.left(), groove.top(), start, groove.height());
        break;
    case SC_ScrollBarAddPage: {
        const int end = start + thumbLength;
        rect = vertical ? QRect(groove.left(), groove.top() + end, groove.width(), length - end)
                        : QRect(groove.left() + end, groove.top(), length - end, groove.height());
        break;
    }
    default:
        // The arrow buttons and the first and last positions take no room.
        return {};
    }
    // visualRect() mirrors the result in a right-to-left layout.
    return visualRect(bar->direction, bar->rect, rect);
}

void TovScrollBarStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Over whatever lies behind the bar: the page's ground.
    painter->fillRect(bar->rect, track());

    // The thumb is drawn only when there is something to scroll and the bar is enabled.
    if (bar->maximum > bar->minimum && (bar->state & State_Enabled)) {
        // The thumb darkens only while the pointer is over it or it is pressed.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
            && (bar->state & (State_MouseOver | State_Sunken));
        // The thumb is inset on every side so it floats inside the track.
        const QRectF thumbRect = QRectF(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget))
                                     .adjusted(thumbInset, thumbInset, -thumbInset, -thumbInset);
        if (!thumbRect.isEmpty()) {
            // A radius of half the shorter side rounds the thumb's ends fully.
            const qreal radius = std::min(thumbRect.width(), thumbRect.height()) / 2;
            painter->setPen(Qt::NoPen);
            painter->setBrush(active ? activeThumb() : thumb());
            painter->drawRoundedRect(thumbRect, radius, radius);
        }
    }
    painter->restore();
}
