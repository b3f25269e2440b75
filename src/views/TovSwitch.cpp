/*
 * Paints a checkable button as a capsule track with a round knob, leaving ringRoom on every side
 * so the focus ring fits inside the widget. The track is centred in whatever size the widget is
 * given.
 */
#include "views/TovSwitch.h"

#include "views/TovFocus.h"
#include "views/TovPalette.h"

#include <QPainter>
#include <QPainterPath>

TovSwitch::TovSwitch(const QString& accessibleTitle, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleTitle);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TovSwitch::sizeHint() const
{
    // (32 + 6) by (18 + 6): 38 by 24.
    return { trackWidth + 2 * ringRoom, trackHeight + 2 * ringRoom };
}

bool TovSwitch::hitButton(const QPoint& position) const
{
    // The whole widget rect, including the ring margin around the track, takes the click.
    return rect().contains(position);
}

void TovSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);

    const QRectF track = QRectF(0, 0, trackWidth, trackHeight)
                             .translated((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    // Off is translucent black; a press darkens either colour by 10%.
    QColor ground = isChecked() ? TovPalette::accent() : QColor(0, 0, 0, 40);
    if (isDown())
        ground = ground.darker(110);
    painter.fillPath(capsule, ground);

    // The knob is 18 − 4 = 14 across. It sits at track.left + 2 when off, or at track.right − 2 −
    // 14 when on.
    const qreal knob = track.height() - 2 * knobInset;
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(x, track.top() + knobInset, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        // The ring is 3 outside the track, with a radius of half its height, so it stays a
        // capsule.
        const QRectF outer = track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
        TovFocus::paintRing(painter, outer, outer.height() / 2);
    }
}
