#pragma once

#include <QPainterPath>
#include <QRectF>

// Outlines shared by the widgets that paint their own ground.
namespace TovShape {

// A rounded rectangle with continuous corners: each corner eases into its
// straight edges instead of meeting them abruptly as a circular arc does.
// Where the rectangle is too small for that easing, plain circular corners
// of at most half the shorter side are used.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The same outline for a one-pixel stroke centred on it inside `rect`.
QPainterPath strokeOutline(const QRectF& rect, qreal radius, qreal lineWidth = 1.0);

} // namespace TovShape
