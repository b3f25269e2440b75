// Draws Tovaly's application icon at every size of the freedesktop icon theme
// and writes them as PNG files:
//   tovaly_app_icon_generator <output folder>
// writes <output folder>/tovaly-<size>.png for each size. The files are kept
// in the repository; run this again after changing the drawing.
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<int, 9> kSizes = { 16, 22, 24, 32, 48, 64, 128, 256, 512 };

// A bar with round ends centred on `centre`. On small icons its edges are
// put on whole pixels so that it stays crisp.
void roundBar(QPainter& painter, QPointF centre, qreal width, qreal height, bool snap)
{
    QRectF bar(centre.x() - width / 2, centre.y() - height / 2, width, height);
    if (snap) {
        const qreal left = std::round(bar.left());
        const qreal top = std::round(bar.top());
        bar = QRectF(left, top, std::max(1.0, std::round(width)), std::round(bar.bottom()) - top);
    }
    const qreal radius = snap ? std::min<qreal>(bar.width() / 2, 0.75) : std::min(width, height) / 2;
    painter.drawRoundedRect(bar, radius, radius);
}

// The icon on a square of `size` pixels: a warm accent tile with continuous
// corners, and on it a voice turning into text: the bars of a waveform that
// end in a text cursor.
QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    const bool small = size <= 24;
    const bool snap = size <= 32;
    // Freedesktop icons leave a little room around the tile; tiny ones less.
    const qreal margin = small ? s / 16.0 : s * 0.0625;
    const QRectF tile(margin, margin, s - 2 * margin, s - 2 * margin);
    const QPainterPath shape = TovShape::continuousRoundedRect(tile, tile.width() * 0.225);

    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, TovPalette::accent().lighter(118));
    ground.setColorAt(1, TovPalette::accent().darker(112));
    painter.fillPath(shape, ground);

    // A soft sheen over the upper half.
    QLinearGradient sheen(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);

    // A hairline inside the edge keeps the tile crisp on light and dark panels.
    if (!small) {
        painter.setPen(QPen(QColor(0, 0, 0, 28), std::max(1.0, s / 256.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(TovShape::strokeOutline(tile, tile.width() * 0.225, std::max(1.0, s / 256.0)));
    }

    const QColor mark = TovPalette::canvas();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    const qreal t = tile.width();
    const QPointF centre = tile.center();

    // The waveform: bars of uneven heights, then the text cursor; the group
    // is centred on the tile.
    const std::array<qreal, 4> heights = { 0.26, 0.50, 0.36, 0.16 };
    const std::array<qreal, 3> smallHeights = { 0.30, 0.54, 0.26 };
    const int barCount = small ? 3 : 4;
    qreal barWidth = small ? t * 0.12 : t * 0.085;
    qreal step = small ? t * 0.19 : t * 0.145;
    qreal toCursor = small ? t * 0.2 : t * 0.17;
    qreal stem = small ? t * 0.1 : t * 0.06;
    qreal serif = small ? stem : t * 0.19;
    qreal cursorHeight = small ? t * 0.68 : t * 0.56;
    // Small icons are laid out on whole pixels: bars two pixels wide on the
    // smallest sizes, gaps of at least a pixel, even heights about the tile's pixel-aligned centre, and serifs
    // that stick out equally on both sides of the stem.
    auto whole = [](qreal v) { return std::max<qreal>(1, std::round(v)); };
    auto evenWhole = [](qreal v) { return std::max<qreal>(2, 2 * std::round(v / 2)); };
    if (snap) {
        barWidth = small ? 2 : whole(barWidth);
        step = std::max(whole(step), barWidth + 1);
        toCursor = std::max(whole(toCursor), barWidth + 1);
        stem = small ? barWidth : whole(stem);
        serif = small ? stem : stem + evenWhole(serif - stem);
        cursorHeight = evenWhole(cursorHeight);
    }
    const qreal groupWidth = barWidth / 2 + (barCount - 1) * step + toCursor + std::max(serif, stem) / 2;
    qreal firstLeft = centre.x() - groupWidth / 2;
    if (snap)
        firstLeft = std::floor(firstLeft);
    const qreal firstX = firstLeft + barWidth / 2;
    const qreal cursorX = firstX + (barCount - 1) * step + toCursor;
    for (int i = 0; i < barCount; ++i) {
        qreal h = (small ? smallHeights[i] : heights[i]) * t;
        if (snap)
            h = evenWhole(h);
        roundBar(painter, { firstX + i * step, centre.y() }, barWidth, h, snap);
    }

    // The cursor: a tall stem with short bars at both ends (an I-beam).
    roundBar(painter, { cursorX, centre.y() }, stem, cursorHeight, snap);
    if (!small) {
        for (qreal y : { centre.y() - cursorHeight / 2 + stem / 2, centre.y() + cursorHeight / 2 - stem / 2 }) {
            roundBar(painter, { cursorX, y }, serif, stem, snap);
        }
    }
    painter.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: tovaly_app_icon_generator <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        err << "cannot create " << folder.path() << "\n";
        return 1;
    }
    for (int size : kSizes) {
        const QString path = folder.filePath(QStringLiteral("tovaly-%1.png").arg(size));
        if (!drawIcon(size).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
