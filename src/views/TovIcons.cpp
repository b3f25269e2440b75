/*
 * Draws a fixed set of one-colour symbols. Each symbol has a builder function that fills a Glyph
 * with stroked lines and filled shapes on a 24-unit grid. A static table maps names to builders,
 * and a placeholder drawing stands in for unknown names. The weight sets a pen width that is
 * passed to the builder and also used by the painter. drawGlyph scales the grid to the shorter
 * side of the box, centres it, and strokes and then fills the glyph. TovIcons::paint sends
 * translucent colours through an offscreen layer, and pixmap and icon are built on paint.
 */
#include "views/TovIcons.h"

#include "views/TovIconEngine.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>
#include <cmath>

namespace {

// Every symbol is drawn on a 24 by 24 grid and scaled to the box it is given.
constexpr qreal kGrid = 24.0;

// One symbol: lines stroked with the weight's pen, and shapes filled whole.
struct Glyph {
    // Paths stroked with a round-capped pen of the weight's line width, in grid units.
    QPainterPath strokes;
    // Paths filled in the colour and never outlined, so their size follows the weight only where a
    // builder scales them by the line width it is passed.
    QPainterPath fills;
};

using Builder = void (*)(Glyph&, qreal lineWidth);

// Maps a font weight to a pen width in grid units, using thresholds on the enum's integer value.
// For example, QFont::Normal gives 1.85, and anything heavier than DemiBold gives 2.6.
qreal lineWidthFor(QFont::Weight weight)
{
    const int w = int(weight);
    if (w <= QFont::ExtraLight)
        return 1.2;
    if (w <= QFont::Light)
        return 1.5;
    if (w <= QFont::Normal)
        return 1.85;
    if (w <= QFont::Medium)
        return 2.1;
    if (w <= QFont::DemiBold)
        return 2.35;
    return 2.6;
}

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

// Joins the points in order with straight lines. An empty list gives an empty path, and a single
// point gives only a move.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// A polyline whose inner corners are rounded off with the given radius (at
// most half of either neighbouring segment).
QPainterPath roundedPolyline(std::initializer_list<QPointF> points, qreal radius)
{
    const QList<QPointF> p(points);
    QPainterPath path;
    if (p.isEmpty())
        return path;
    path.moveTo(p.first());
    // Only the interior points get a rounded corner; the first and last points are the ends of the
    // line.
    for (int i = 1; i + 1 < p.size(); ++i) {
        const QPointF in = p[i] - p[i - 1], out = p[i + 1] - p[i];
        const qreal inLength = std::hypot(in.x(), in.y()), outLength = std::hypot(out.x(), out.y());
        // Clamping to half of each neighbouring segment keeps two corners on the same segment from
        // overlapping. For example, a radius of 2.5 on a segment of length 3 shrinks to 1.5.
        const qreal r = std::min({ radius, inLength / 2, outLength / 2 });
        // A zero radius, or a repeated point that makes a zero-length segment, gives a sharp
        // corner. This also avoids dividing by a zero length below.
        if (r <= 0) {
            path.lineTo(p[i]);
            continue;
        }
        // Stops r short of the corner on the incoming segment, then curves, with the corner as
        // control point, to r past it on the outgoing segment.
        path.lineTo(p[i] - in * (r / inLength));
        path.quadTo(p[i], p[i] + out * (r / outLength));
    }
    // A single point yields only the move.
    if (p.size() > 1)
        path.lineTo(p.last());
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(QRectF rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The outline that a stroke of `width` along `path` covers, with round ends.
QPainterPath outlineOf(const QPainterPath& path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges overlapping parts of the stroke outline into one region, so that unions
    // and subtractions with other paths work on a single area.
    return stroker.createStroke(path).simplified();
}

// A speech bubble: a rounded rectangle with a tail leaving its bottom edge
// near the left and pointing down-left.
QPainterPath bubble(QRectF rect, qreal radius)
{
    // The outline runs clockwise on screen from the top-left corner; every arc has a negative
    // sweep, which is clockwise in Qt's angles.
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const qreal d = 2 * radius;
    QPainterPath path;
    path.moveTo(l + radius, t);
    path.lineTo(r - radius, t);
    path.arcTo(QRectF(r - d, t, d, d), 90, -90);
    path.lineTo(r, b - radius);
    path.arcTo(QRectF(r - d, b - d, d, d), 0, -90);
    // The tail starts 9.5 units from the left edge, dips to a point 4.2 units below the bottom,
    // and returns at 4.8. These offsets are fixed and do not scale with rect.
    path.lineTo(l + 9.5, b);
    path.lineTo(l + 3.8, b + 4.2);
    path.lineTo(l + 4.8, b);
    path.lineTo(l + radius, b);
    path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    path.lineTo(l, t + radius);
    path.arcTo(QRectF(l, t, d, d), 180, -90);
    path.closeSubpath();
    return path;
}

// A pencil lying along `angle` (degrees, 0 pointing right, counter-clockwise
// as on screen) with its tip at `tip`.
QPainterPath pencil(QPointF tip, qreal length, qreal halfWidth, qreal angle, qreal bandAt)
{
    const qreal a = qDegreesToRadians(angle);
    // u points along the pencil away from the tip; its y is negated because screen y grows
    // downward. v is u turned a quarter turn, so it points across the pencil.
    const QPointF u(std::cos(a), -std::sin(a));
    const QPointF v(-u.y(), u.x());
    // The sharpened point is 1.9 half-widths long, so a half-width of 1.7 gives a point 3.23 units
    // long.
    const qreal tipLength = halfWidth * 1.9;
    QPainterPath path = polyline({ tip, tip + tipLength * u + halfWidth * v, tip + length * u + halfWidth * v,
        tip + length * u - halfWidth * v, tip + tipLength * u - halfWidth * v, tip });
    path.closeSubpath();
    // A positive bandAt adds a line across the body at that distance from the tip; 0 leaves the
    // line out.
    if (bandAt > 0)
        path.addPath(line(tip + bandAt * u + halfWidth * v, tip + bandAt * u - halfWidth * v));
    return path;
}

// Vertical bars of the given half-heights, centred on the row y = 12.
QPainterPath bars(std::initializer_list<std::pair<qreal, qreal>> xAndHalfHeight)
{
    QPainterPath path;
    // Each bar runs from 12 - half to 12 + half, so a half-height of 9.5 spans y = 2.5 to 21.5.
    for (const auto& [x, half] : xAndHalfHeight)
        path.addPath(line({ x, 12 - half }, { x, 12 + half }));
    return path;
}

QPainterPath checkmark(qreal scale = 1.0)
{
    const QPointF c(12, 12);
    // scale grows or shrinks the tick about the centre (12, 12).
    return polyline({ c + scale * QPointF(-4.3, 0.3), c + scale * QPointF(-1.2, 3.4), c + scale * QPointF(4.3, -3.2) });
}

QPainterPath xmark(qreal half)
{
    QPainterPath path = line({ 12 - half, 12 - half }, { 12 + half, 12 + half });
    path.addPath(line({ 12 + half, 12 - half }, { 12 - half, 12 + half }));
    return path;
}

QPainterPath plusSign(qreal half)
{
    QPainterPath path = line({ 12, 12 - half }, { 12, 12 + half });
    path.addPath(line({ 12 - half, 12 }, { 12 + half, 12 }));
    return path;
}

// A filled disc with lines cut out of it.
void discWithCutOut(Glyph& g, const QPainterPath& cut, qreal lineWidth)
{
    // The cut lines become outlines of the given width and are subtracted from the disc. They show
    // as holes, through which whatever is behind the symbol shows, not as strokes.
    g.fills.addPath(circle({ 12, 12 }, 10).subtracted(outlineOf(cut, lineWidth)));
}

// The drawings, one per symbol name.

void waveform(Glyph& g, qreal)
{
    g.strokes.addPath(bars({ { 3.5, 2.5 }, { 7.75, 6.5 }, { 12, 9.5 }, { 16.25, 5 }, { 20.5, 2 } }));
}

void waveformCircleFill(Glyph& g, qreal w)
{
    // The cut width is capped at 1.7. The bars stand 2.5 units apart, so at the heaviest width of
    // 2.6 their gaps would run into one another.
    discWithCutOut(g, bars({ { 7, 1.8 }, { 9.5, 4.2 }, { 12, 5.8 }, { 14.5, 3.4 }, { 17, 1.4 } }), std::min(w, 1.7));
}

void squareGrid2x2(Glyph& g, qreal)
{
    for (qreal x : { 3.0, 13.5 })
        for (qreal y : { 3.0, 13.5 })
            g.strokes.addPath(roundedRect({ x, y, 7.5, 7.5 }, 2));
}

void clockArrowCirclepath(Glyph& g, qreal)
{
    // A circle travelled counter-clockwise from the lower left round to the
    // upper left, ending in an arrowhead: time running backwards.
    const QPointF c(12.5, 12);
    const qreal r = 9;
    // Starts at 200 degrees, measured counter-clockwise from the right, which is the lower left.
    // It sweeps 318 degrees and ends at 518, the same as 158 degrees, which is the upper left.
    const qreal start = 200, sweep = 318;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), start);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), start, sweep);
    g.strokes.addPath(arc);
    const qreal end = qDegreesToRadians(start + sweep);
    // Qt's angles run counter-clockwise with y pointing up, so the end point's screen y takes a
    // minus sign.
    const QPointF tip = c + r * QPointF(std::cos(end), -std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end)); // direction of travel on screen
    auto rotated = [](QPointF p, qreal degrees) {
        const qreal a = qDegreesToRadians(degrees);
        return QPointF(p.x() * std::cos(a) - p.y() * std::sin(a), p.x() * std::sin(a) + p.y() * std::cos(a));
    };
    // The two strokes of the arrowhead leave the tip backwards along the direction of travel, each
    // turned by 40 or -50 degrees and 3.6 units long.
    g.strokes.addPath(polyline({ tip - 3.6 * rotated(along, 40), tip, tip - 3.6 * rotated(along, -50) }));
    // The clock hands, drawn inside the arrow's circle.
    g.strokes.addPath(polyline({ { 12.5, 7.5 }, { 12.5, 12 }, { 15.5, 14 } }));
}

void characterBookClosed(Glyph& g, qreal)
{
    g.strokes.addPath(roundedRect({ 4.5, 2.5, 15, 19 }, 2.5));
    g.strokes.addPath(line({ 8, 2.5 }, { 8, 21.5 }));
    g.strokes.addPath(polyline({ { 10.6, 16 }, { 13.75, 7.2 }, { 16.9, 16 } }));
    g.strokes.addPath(line({ 11.7, 13 }, { 15.8, 13 }));
}

void textBubble(Glyph& g, qreal)
{
    g.strokes.addPath(bubble({ 2.5, 3, 19, 14 }, 4));
    g.strokes.addPath(line({ 7, 8.2 }, { 17, 8.2 }));
    g.strokes.addPath(line({ 7, 11.8 }, { 13.5, 11.8 }));
}

void quoteBubble(Glyph& g, qreal)
{
    g.strokes.addPath(bubble({ 2.5, 3, 19, 14 }, 4));
    for (qreal x : { 9.3, 14.7 }) {
        // Each quote mark is a filled dot with a stroked tail curling down and to the left.
        g.fills.addPath(circle({ x, 9.1 }, 1.55));
        QPainterPath tail({ x + 1.35, 9.1 });
        tail.quadTo({ x + 1.45, 11.6 }, { x - 0.6, 12.8 });
        g.strokes.addPath(tail);
    }
}

void squareAndPencil(Glyph& g, qreal)
{
    // An open box whose top right side is left out to make room for the pencil, with corners
    // rounded at 2.5.
    g.strokes.addPath(roundedPolyline({ { 11, 4 }, { 4, 4 }, { 4, 20 }, { 20, 20 }, { 20, 13 } }, 2.5));
    g.strokes.addPath(pencil({ 10, 14 }, 13.5, 1.7, 45, 0));
}

void sliderHorizontal3(Glyph& g, qreal)
{
    const std::pair<qreal, qreal> rows[] = { { 5.5, 15.5 }, { 12, 8 }, { 18.5, 16.5 } };
    const qreal knob = 2.3;
    for (const auto& [y, x] : rows) {
        // On each row the line stops knob units short of the circle on both sides, so it does not
        // run through the knob.
        g.strokes.addPath(line({ 3, y }, { x - knob, y }));
        g.strokes.addPath(line({ x + knob, y }, { 21, y }));
        g.strokes.addPath(circle({ x, y }, knob));
    }
}

void exclamationmarkCircle(Glyph& g, qreal w)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(line({ 12, 7 }, { 12, 12.8 }));
    // The dot's radius follows the line width, so at every weight its diameter is 1.3 line widths:
    // 2.4 units at Normal.
    g.fills.addPath(circle({ 12, 16.6 }, w * 0.65));
}

void checkmarkCircle(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(checkmark());
}

void checkmarkCircleFill(Glyph& g, qreal w)
{
    discWithCutOut(g, checkmark(), w);
}

void xmarkSymbol(Glyph& g, qreal)
{
    g.strokes.addPath(xmark(6.5));
}

void xmarkCircleFill(Glyph& g, qreal w)
{
    discWithCutOut(g, xmark(3.6), w);
}

void magnifyingglass(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 10.3, 10.3 }, 6.6));
    g.strokes.addPath(line({ 15.2, 15.2 }, { 20.5, 20.5 }));
}

void textAlignleft(Glyph& g, qreal)
{
    const std::pair<qreal, qreal> rows[] = { { 5, 21 }, { 9.7, 15 }, { 14.3, 19 }, { 19, 12 } };
    for (const auto& [y, right] : rows)
        g.strokes.addPath(line({ 3, y }, { right, y }));
}

void tray(Glyph& g, qreal)
{
    g.strokes.addPath(roundedRect({ 3, 5, 18, 14.5 }, 3));
    g.strokes.addPath(polyline({ { 3, 13 }, { 8, 13 }, { 9.2, 15.6 }, { 14.8, 15.6 }, { 16, 13 }, { 21, 13 } }));
}

void docOnDoc(Glyph& g, qreal w)
{
    const QRectF front(4, 7.5, 11.5, 14.5);
    const QRectF back(8.5, 2.5, 11.5, 14.5);
    g.strokes.addPath(roundedRect(front, 2.5));
    // The back page shows only where the front one does not cover it.
    const QPainterPath hidden = roundedRect(front.adjusted(-w, -w, w, w), 2.5 + w);
    // The back page is drawn as the outline of its stroke and filled, so that the subtraction can
    // cut it; its width follows w, like the stroked front page.
    g.fills.addPath(outlineOf(roundedRect(back, 2.5), w).subtracted(hidden));
}

void lockShield(Glyph& g, qreal)
{
    QPainterPath shield({ 12, 2.5 });
    shield.cubicTo(14.5, 4.2, 17, 5, 19.5, 5.3);
    shield.lineTo(19.5, 11);
    shield.cubicTo(19.5, 16, 16.5, 19.5, 12, 21.5);
    shield.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11);
    shield.lineTo(4.5, 5.3);
    shield.cubicTo(7, 5, 9.5, 4.2, 12, 2.5);
    shield.closeSubpath();
    g.strokes.addPath(shield);
    // The lock body is filled; the shackle above it is stroked.
    g.fills.addPath(roundedRect({ 8.8, 11, 6.4, 5.2 }, 1));
    QPainterPath shackle({ 10.2, 11 });
    shackle.lineTo(10.2, 9.6);
    // A half circle over the top, from the left post to the right one.
    shackle.arcTo(QRectF(10.2, 7.8, 3.6, 3.6), 180, -180);
    shackle.lineTo(13.8, 11);
    g.strokes.addPath(shackle);
}

void stopFill(Glyph& g, qreal)
{
    g.fills.addPath(roundedRect({ 5, 5, 14, 14 }, 3));
}

void micFill(Glyph& g, qreal)
{
    g.fills.addPath(roundedRect({ 8.5, 2, 7, 12.5 }, 3.5));
    QPainterPath cradle({ 5.5, 10.5 });
    // The arc starts at 180 degrees and sweeps 180 degrees counter-clockwise, from the left, down
    // under the capsule, to the right: the lower half of the ellipse.
    cradle.arcTo(QRectF(5.5, 4.5, 13, 12.5), 180, 180);
    g.strokes.addPath(cradle);
    g.strokes.addPath(line({ 12, 17 }, { 12, 21 }));
    g.strokes.addPath(line({ 8.8, 21 }, { 15.2, 21 }));
}

void squareAndArrowUp(Glyph& g, qreal)
{
    g.strokes.addPath(
        roundedPolyline({ { 8.5, 9.5 }, { 5, 9.5 }, { 5, 21.5 }, { 19, 21.5 }, { 19, 9.5 }, { 15.5, 9.5 } }, 2.5));
    g.strokes.addPath(line({ 12, 2.5 }, { 12, 15 }));
    g.strokes.addPath(polyline({ { 8.6, 5.9 }, { 12, 2.5 }, { 15.4, 5.9 } }));
}

void ellipsis(Glyph& g, qreal w)
{
    for (qreal x : { 5.5, 12.0, 18.5 })
        g.fills.addPath(circle({ x, 12 }, w * 0.9));
}

void clock(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(polyline({ { 12, 6.5 }, { 12, 12 }, { 15.5, 14.3 } }));
}

void trash(Glyph& g, qreal)
{
    g.strokes.addPath(line({ 3.5, 6 }, { 20.5, 6 }));
    g.strokes.addPath(roundedPolyline({ { 9, 6 }, { 9, 3 }, { 15, 3 }, { 15, 6 } }, 1.5));
    g.strokes.addPath(roundedPolyline({ { 5.8, 6 }, { 7, 21.2 }, { 17, 21.2 }, { 18.2, 6 } }, 2.2));
    g.strokes.addPath(line({ 10, 10 }, { 10.25, 17 }));
    g.strokes.addPath(line({ 14, 10 }, { 13.75, 17 }));
}

void plus(Glyph& g, qreal)
{
    g.strokes.addPath(plusSign(7.5));
}

void plusCircle(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(plusSign(4.5));
}

void minusCircle(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(line({ 7.5, 12 }, { 16.5, 12 }));
}

void infoCircle(Glyph& g, qreal w)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
    g.strokes.addPath(line({ 12, 11 }, { 12, 16.8 }));
    g.fills.addPath(circle({ 12, 7.5 }, w * 0.65));
}

void textformatAbc(Glyph& g, qreal)
{
    const qreal r = 2.6, y = 14.5;
    g.strokes.addPath(circle({ 5.6, y }, r));
    g.strokes.addPath(line({ 5.6 + r, y - r }, { 5.6 + r, y + r }));
    g.strokes.addPath(line({ 11, 7.5 }, { 11, y + r }));
    g.strokes.addPath(circle({ 11 + r, y }, r));
    QPainterPath c;
    const QRectF box(18.6 - r, y - r, 2 * r, 2 * r);
    // The c is an arc open on the right. It starts 50 degrees up and sweeps 260 degrees, leaving
    // 100 degrees open.
    c.arcMoveTo(box, 50);
    c.arcTo(box, 50, 260);
    g.strokes.addPath(c);
}

void pencilSymbol(Glyph& g, qreal)
{
    // The band sits 16.5 units along the 20.5-unit pencil, measured from the tip.
    g.strokes.addPath(pencil({ 4, 20 }, 20.5, 2.4, 45, 16.5));
}

void lightbulb(Glyph& g, qreal)
{
    QPainterPath bulb({ 9.3, 16.2 });
    bulb.cubicTo(9.3, 13.9, 5.5, 12.6, 5.5, 9);
    bulb.arcTo(QRectF(5.5, 2.5, 13, 13), 180, -180);
    bulb.cubicTo(18.5, 12.6, 14.7, 13.9, 14.7, 16.2);
    bulb.closeSubpath();
    g.strokes.addPath(bulb);
    g.strokes.addPath(line({ 9.4, 18.8 }, { 14.6, 18.8 }));
    g.strokes.addPath(line({ 10.4, 21.3 }, { 13.6, 21.3 }));
}

void circleSymbol(Glyph& g, qreal)
{
    g.strokes.addPath(circle({ 12, 12 }, 9.5));
}

void accessibility(Glyph& g, qreal w)
{
    g.strokes.addPath(circle({ 12, 12 }, 10));
    g.fills.addPath(circle({ 12, 6.9 }, 1.7));
    g.strokes.addPath(polyline({ { 6.8, 9.6 }, { 12, 10.6 }, { 17.2, 9.6 } }));
    g.strokes.addPath(line({ 12, 10.6 }, { 12, 13.8 }));
    g.strokes.addPath(polyline({ { 9.4, 18.3 }, { 12, 13.8 }, { 14.6, 18.3 } }));
    Q_UNUSED(w);
}

void handRaisedFill(Glyph& g, qreal)
{
    QPainterPath hand;
    hand.moveTo(5.8, 11.5);
    hand.lineTo(17.4, 11.5);
    hand.lineTo(17.4, 15.5);
    hand.cubicTo(17.4, 19.4, 14.8, 22, 11.8, 22);
    hand.cubicTo(8.3, 22, 5.8, 19.6, 5.8, 16);
    hand.closeSubpath();
    const std::pair<QPointF, QPointF> fingers[] = {
        { { 7.3, 6.6 }, { 7.3, 13 } },
        { { 10.2, 3.8 }, { 10.2, 12 } },
        { { 13.1, 3.6 }, { 13.1, 12 } },
        { { 16, 5.6 }, { 16, 13 } },
    };
    // Each finger is the outline of a 2.7-unit-wide stroke, united with the palm so that the whole
    // hand fills as one shape without seams.
    for (const auto& [top, bottom] : fingers)
        hand = hand.united(outlineOf(line(top, bottom), 2.7));
    // The thumb, angled up and out from the lower right.
    hand = hand.united(outlineOf(line({ 16.2, 16.2 }, { 20, 11.2 }), 2.7));
    g.fills.addPath(hand);
}

// What a name without a drawing shows.
void placeholder(Glyph& g, qreal w)
{
    // Drawn for any name that is not in the table.
    g.strokes.addPath(roundedRect({ 4, 4, 16, 16 }, 4));
    g.fills.addPath(circle({ 12, 12 }, w * 0.85));
}

const QHash<QString, Builder>& builders()
{
    // Built once, on first use. Its keys are the names that contains, names and drawGlyph look up.
    static const QHash<QString, Builder> table = {
        { QStringLiteral("accessibility"), accessibility },
        { QStringLiteral("character.book.closed"), characterBookClosed },
        { QStringLiteral("checkmark.circle"), checkmarkCircle },
        { QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill },
        { QStringLiteral("circle"), circleSymbol },
        { QStringLiteral("clock"), clock },
        { QStringLiteral("clock.arrow.circlepath"), clockArrowCirclepath },
        { QStringLiteral("doc.on.doc"), docOnDoc },
        { QStringLiteral("ellipsis"), ellipsis },
        { QStringLiteral("exclamationmark.circle"), exclamationmarkCircle },
        { QStringLiteral("hand.raised.fill"), handRaisedFill },
        { QStringLiteral("info.circle"), infoCircle },
        { QStringLiteral("lightbulb"), lightbulb },
        { QStringLiteral("lock.shield"), lockShield },
        { QStringLiteral("magnifyingglass"), magnifyingglass },
        { QStringLiteral("mic.fill"), micFill },
        { QStringLiteral("minus.circle"), minusCircle },
        { QStringLiteral("pencil"), pencilSymbol },
        { QStringLiteral("plus"), plus },
        { QStringLiteral("plus.circle"), plusCircle },
        { QStringLiteral("quote.bubble"), quoteBubble },
        { QStringLiteral("slider.horizontal.3"), sliderHorizontal3 },
        { QStringLiteral("square.and.arrow.up"), squareAndArrowUp },
        { QStringLiteral("square.and.pencil"), squareAndPencil },
        { QStringLiteral("square.grid.2x2"), squareGrid2x2 },
        { QStringLiteral("stop.fill"), stopFill },
        { QStringLiteral("text.alignleft"), textAlignleft },
        { QStringLiteral("text.bubble"), textBubble },
        { QStringLiteral("textformat.abc"), textformatAbc },
        { QStringLiteral("tray"), tray },
        { QStringLiteral("trash"), trash },
        { QStringLiteral("waveform"), waveform },
        { QStringLiteral("waveform.circle.fill"), waveformCircleFill },
        { QStringLiteral("xmark"), xmarkSymbol },
        { QStringLiteral("xmark.circle.fill"), xmarkCircleFill },
    };
    return table;
}

// Draws an opaque-coloured symbol; see TovIcons::paint for translucent ones.
void drawGlyph(QPainter* painter, const QString& name, const QRectF& rect, const QColor& color, QFont::Weight weight)
{
    // The glyph stays square, so the shorter side sets its size and the longer side gets equal
    // margins.
    const qreal side = std::min(rect.width(), rect.height());
    // Written as !(side > 0) so that a NaN side returns early, as well as a zero or negative one.
    if (!(side > 0))
        return;
    const qreal lineWidth = lineWidthFor(weight);
    Glyph glyph;
    // An unknown name draws the placeholder rather than nothing.
    builders().value(name, placeholder)(glyph, lineWidth);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the top left of the centred square. For example, a 40×20 box at (0,0)
    // gives a 20-unit square spanning x 10 to 30.
    painter->translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    // Scaling the painter scales the pen with it, so the line width stays in grid units. In a
    // 48-unit box, a Normal line is 1.85 × 2 = 3.7 pixels wide.
    painter->scale(side / kGrid, side / kGrid);
    painter->setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // Strokes are drawn first and the fills go over them, both in the same colour.
    painter->drawPath(glyph.strokes);
    painter->fillPath(glyph.fills, color);
    painter->restore();
}

} // namespace

bool TovIcons::contains(const QString& name)
{
    return builders().contains(name);
}

QStringList TovIcons::names()
{
    // keys() returns the names in hash order, hence the sort.
    QStringList list = builders().keys();
    list.sort();
    return list;
}

qreal TovIcons::boxForFontSize(qreal fontSize)
{
    // Rounded to whole pixels: a font size of 13 gives a 16-unit box (15.6 rounded).
    return std::round(fontSize * 1.2);
}

void TovIcons::paint(
    QPainter* painter, const QString& name, const QRectF& rect, const QColor& color, QFont::Weight weight)
{
    // Draws nothing without a painter, with an invalid rect, or with a fully transparent colour.
    if (!painter || !rect.isValid() || color.alpha() == 0)
        return;
    // An opaque colour is drawn straight onto the painter.
    if (color.alpha() == 255) {
        drawGlyph(painter, name, rect, color, weight);
        return;
    }
    // A translucent symbol is drawn opaque on a layer and then faded as a
    // whole, so that where its lines cross they are not darker.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // At least one pixel in each direction, so the image is never zero-sized.
    const QSize pixels = (rect.size() * ratio).toSize().expandedTo({ 1, 1 });
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The scope ends the layer painter, finishing its drawing, before the layer is used below.
        QPainter layerPainter(&layer);
        QColor opaque = color;
        opaque.setAlpha(255);
        drawGlyph(&layerPainter, name, QRectF(QPointF(0, 0), rect.size()), opaque, weight);
    }
    painter->save();
    // Multiplies by any opacity already set on the painter, so the colour's alpha is applied once
    // to the whole symbol on top of it.
    painter->setOpacity(painter->opacity() * color.alphaF());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The layer is stretched into rect; at the matching ratio this maps one pixel to one pixel.
    painter->drawImage(rect, layer);
    painter->restore();
}

QPixmap TovIcons::pixmap(
    const QString& name, const QSizeF& size, const QColor& color, qreal devicePixelRatio, QFont::Weight weight)
{
    // A zero, negative or non-finite ratio counts as 1.
    const qreal ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    // For example, 16×16 logical pixels at a ratio of 1.5 give 24×24 device pixels.
    const QSize pixels = (size * ratio).toSize();
    // Returns a null pixmap when either side rounds to zero or less.
    if (pixels.isEmpty())
        return {};
    QPixmap result(pixels);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The rect is taken from the rounded pixel size, so the symbol fills exactly the pixmap rather
    // than the requested, possibly fractional, size.
    paint(&painter, name, QRectF(QPointF(0, 0), QSizeF(pixels) / ratio), color, weight);
    return result;
}

QIcon TovIcons::icon(const QString& name, const QColor& color, QFont::Weight weight)
{
    // QIcon takes ownership of the engine.
    return QIcon(new TovIconEngine(name, color, weight));
}
