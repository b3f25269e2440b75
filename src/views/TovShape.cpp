/*
 * Builds rounded-rectangle paths whose corners ease into the straight edges over a longer stretch
 * than the radius. When a rectangle is too small for that, it falls back to Qt's ordinary rounded
 * rectangle. continuousRoundedRect traces the shape from fixed control points per corner, scaled
 * by the radius. strokeOutline shrinks the rectangle and the radius by half a line width, so a
 * stroke centred on the path stays inside the original rectangle.
 */
#include "views/TovShape.h"

#include <algorithm>

namespace {

// How far along each edge the eased corner reaches, in units of the radius.
constexpr qreal kCornerReach = 1.52866483;

} // namespace

QPainterPath TovShape::continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // A rectangle with zero or negative width or height gives an empty path, which draws nothing.
    if (rect.isEmpty())
        return path;
    const qreal shorter = std::min(rect.width(), rect.height());
    // A zero or negative radius gives sharp corners.
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each eased corner takes radius × kCornerReach from both ends of an edge. For a 100 × 30
    // rectangle with radius 9, 9 × 1.5287 ≈ 13.76 ≤ 15, so the eased path is traced. With radius
    // 10, 15.29 > 15, so a plain rounded rectangle of radius 10 is drawn. The radius is clamped to
    // half the shorter side.
    if (radius * kCornerReach > shorter / 2) {
        const qreal r = std::min(radius, shorter / 2);
        path.addRoundedRect(rect, r, r);
        return path;
    }

    const qreal r = radius;
    const qreal l = rect.left(), t = rect.top(), w = rect.width(), h = rect.height();
    // Each corner is three cubic segments; the points are given for the top
    // right corner and mirrored for the others.
    auto at = [&](qreal x, qreal y) { return QPointF(l + x, t + y); };

    // The outline starts where the top-left corner meets the top edge and runs clockwise. It ends
    // back at this point after the last corner.
    path.moveTo(at(r * kCornerReach, 0));
    // Top edge and top-right corner.
    path.lineTo(at(w - r * kCornerReach, 0));
    // Each corner runs cubic, short line, cubic, cubic. The last cubic ends exactly radius ×
    // kCornerReach along the next edge, where the straight line resumes.
    path.cubicTo(
        at(w - r * 1.08849323, 0), at(w - r * 0.86840689, r * 0.02202573), at(w - r * 0.66993427, r * 0.06549600));
    path.lineTo(at(w - r * 0.63149399, r * 0.07491100));
    path.cubicTo(at(w - r * 0.37282392, r * 0.16905899), at(w - r * 0.16906013, r * 0.37282401),
        at(w - r * 0.07491176, r * 0.63149399));
    path.cubicTo(at(w - r * 0.02202661, r * 0.86840701), at(w, r * 1.08849299), at(w, r * kCornerReach));
    // Right edge and bottom-right corner.
    path.lineTo(at(w, h - r * kCornerReach));
    path.cubicTo(at(w, h - r * 1.08849323), at(w - r * 0.02202573, h - r * 0.86840689),
        at(w - r * 0.06549600, h - r * 0.66993427));
    path.lineTo(at(w - r * 0.07491100, h - r * 0.63149399));
    path.cubicTo(at(w - r * 0.16905899, h - r * 0.37282392), at(w - r * 0.37282401, h - r * 0.16906013),
        at(w - r * 0.63149399, h - r * 0.07491176));
    path.cubicTo(at(w - r * 0.86840701, h - r * 0.02202661), at(w - r * 1.08849299, h), at(w - r * kCornerReach, h));
    // Bottom edge and bottom-left corner.
    path.lineTo(at(r * kCornerReach, h));
    path.cubicTo(at(r * 1.08849323, h), at(r * 0.86840689, h - r * 0.02202573), at(r * 0.66993427, h - r * 0.06549600));
    path.lineTo(at(r * 0.63149399, h - r * 0.07491100));
    path.cubicTo(at(r * 0.37282392, h - r * 0.16905899), at(r * 0.16906013, h - r * 0.37282401),
        at(r * 0.07491176, h - r * 0.63149399));
    path.cubicTo(at(r * 0.02202661, h - r * 0.86840701), at(0, h - r * 1.08849299), at(0, h - r * kCornerReach));
    // Left edge and top-left corner.
    path.lineTo(at(0, r * kCornerReach));
    path.cubicTo(at(0, r * 1.08849323), at(r * 0.02202573, r * 0.86840689), at(r * 0.06549600, r * 0.66993427));
    path.lineTo(at(r * 0.07491100, r * 0.63149399));
    path.cubicTo(
        at(r * 0.16905899, r * 0.37282392), at(r * 0.37282401, r * 0.16906013), at(r * 0.63149399, r * 0.07491176));
    path.cubicTo(at(r * 0.86840701, r * 0.02202661), at(r * 1.08849299, 0), at(r * kCornerReach, 0));
    // Closing joins the last corner's end back to the starting point without a visible seam.
    path.closeSubpath();
    return path;
}

QPainterPath TovShape::strokeOutline(const QRectF& rect, qreal radius, qreal lineWidth)
{
    // For a 1-pixel line on a rectangle from 0 to 100 with radius 9, the path runs from 0.5 to
    // 99.5 with radius 8.5. A radius smaller than the inset becomes 0, which gives sharp corners.
    const qreal inset = lineWidth / 2;
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset));
}
