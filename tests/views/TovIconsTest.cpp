/*
 * Tests for the symbol drawings. Every name the windows use must have a drawing of its own.
 * Drawings must fit inside their box, in the given colour, and differ from one another. Unknown
 * names share one placeholder. Higher pixel ratios draw afresh rather than scale up, a disabled
 * icon is faded, a translucent colour stays even where strokes cross, and heavier weights give
 * thicker lines. Painting into a rectangle centres the symbol and leaves the painter's pen and
 * transform as they were. Images are converted to ARGB32 so that pixels can be read and whole
 * images compared.
 */
#include "views/TovIcons.h"

#include "views/TovPalette.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Every symbol name the windows ask for.
const QStringList kSymbolsInUse = {
    // sidebar, banner, tray
    "square.grid.2x2",
    "clock.arrow.circlepath",
    "character.book.closed",
    "text.bubble",
    "square.and.pencil",
    "slider.horizontal.3",
    "exclamationmark.circle",
    "checkmark.circle",
    "xmark",
    "waveform",
    "waveform.circle.fill",
    // page header, card, search field
    "magnifyingglass",
    "xmark.circle.fill",
    // home and history
    "text.alignleft",
    "tray",
    "doc.on.doc",
    "lock.shield",
    "stop.fill",
    "mic.fill",
    "square.and.arrow.up",
    "ellipsis",
    "clock",
    "trash",
    // library pages and editors
    "plus",
    "info.circle",
    "textformat.abc",
    "pencil",
    "minus.circle",
    "plus.circle",
    "quote.bubble",
    "lightbulb",
    // settings and walkthrough
    "checkmark.circle.fill",
    "circle",
    "accessibility",
    "hand.raised.fill",
};

// Draws a symbol at a device pixel ratio of 1, so the image is exactly side by side pixels.
QImage drawn(const QString& name, int side = 48, const QColor& color = Qt::black, QFont::Weight weight = QFont::Normal)
{
    return TovIcons::pixmap(name, QSizeF(side, side), color, 1.0, weight)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The share of the image's pixels that the symbol covers, weighted by alpha.
double coverage(const QImage& image)
{
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            total += qAlpha(image.pixel(x, y)) / 255.0;
    // Sums alpha over 255 for every pixel, divided by the pixel count. For example, 48 × 48 = 2304
    // pixels, of which 230 fully opaque give about 0.1.
    return total / (image.width() * image.height());
}

// The highest alpha of any pixel, 0 for a fully transparent image.
int maximumAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

TEST(TovIconsTest, EverySymbolTheWindowsUseHasADrawingOfItsOwn)
{
    for (const QString& name : kSymbolsInUse)
        EXPECT_TRUE(TovIcons::contains(name)) << name.toStdString();
    // Neither an unknown name nor an empty one counts as contained.
    EXPECT_FALSE(TovIcons::contains("no.such.symbol"));
    EXPECT_FALSE(TovIcons::contains(""));
}

TEST(TovIconsTest, EachSymbolDrawsInsideItsBoxInTheGivenColour)
{
    const QColor accent = TovPalette::accent();
    for (const QString& name : TovIcons::names()) {
        const QImage image = drawn(name, 48, accent);
        const double covered = coverage(image);
        // Between 3 % and 75 % coverage: the symbol is neither almost blank nor a filled block.
        EXPECT_GT(covered, 0.03) << name.toStdString();
        EXPECT_LT(covered, 0.75) << name.toStdString();
        // Nothing touches the outermost pixels: the symbol is not cut off.
        for (int i = 0; i < 48; ++i) {
            EXPECT_EQ(qAlpha(image.pixel(i, 0)), 0) << name.toStdString();
            EXPECT_EQ(qAlpha(image.pixel(i, 47)), 0) << name.toStdString();
            EXPECT_EQ(qAlpha(image.pixel(0, i)), 0) << name.toStdString();
            EXPECT_EQ(qAlpha(image.pixel(47, i)), 0) << name.toStdString();
        }
        // Fully covered pixels carry exactly the colour.
        bool sawSolid = false;
        for (int y = 0; y < 48 && !sawSolid; ++y)
            for (int x = 0; x < 48 && !sawSolid; ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    // Only the first fully opaque pixel is checked. Its colour, alpha included,
                    // must equal the accent's rgb.
                    EXPECT_EQ(image.pixel(x, y), accent.rgb()) << name.toStdString();
                    sawSolid = true;
                }
        EXPECT_TRUE(sawSolid) << name.toStdString();
    }
}

TEST(TovIconsTest, NoTwoSymbolsLookTheSame)
{
    const QStringList names = TovIcons::names();
    QList<QImage> images;
    // Drawn at 32 pixels, and every pair is compared, n(n - 1) / 2 comparisons for n names.
    for (const QString& name : names)
        images.append(drawn(name, 32));
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            EXPECT_NE(images[i], images[j]) << names[i].toStdString() << " and " << names[j].toStdString();
}

TEST(TovIconsTest, AnUnknownNameDrawsTheSameNeutralPlaceholderAsAnyOther)
{
    const QImage unknown = drawn("no.such.symbol");
    EXPECT_GT(coverage(unknown), 0.03);
    // The placeholder does not depend on the name: two different unknown names and the empty name
    // draw the same image.
    EXPECT_EQ(unknown, drawn("another.missing.one"));
    EXPECT_EQ(unknown, drawn(""));
    for (const QString& name : TovIcons::names())
        EXPECT_NE(unknown, drawn(name)) << name.toStdString();
}

TEST(TovIconsTest, HigherPixelDensitiesGetSharperDrawingsOfTheSameLogicalSize)
{
    for (qreal ratio : { 1.0, 1.5, 2.0, 3.0 }) {
        const QPixmap pixmap = TovIcons::pixmap("mic.fill", QSizeF(20, 20), Qt::black, ratio);
        // The pixel size is the logical size times the ratio, rounded: 20 × 1.5 = 30 and 20 × 3 =
        // 60.
        EXPECT_EQ(pixmap.size(), QSize(qRound(20 * ratio), qRound(20 * ratio))) << ratio;
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(20, 20));
    }
    const QIcon icon = TovIcons::icon("mic.fill", Qt::black);
    const QPixmap doubled = icon.pixmap(QSize(20, 20), 2.0);
    EXPECT_EQ(doubled.size(), QSize(40, 40));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
    // Drawn afresh at 40 pixels, not a 20-pixel drawing scaled up.
    const QImage fresh = TovIcons::pixmap("mic.fill", QSizeF(40, 40), Qt::black).toImage();
    EXPECT_EQ(doubled.toImage().convertToFormat(QImage::Format_ARGB32), fresh.convertToFormat(QImage::Format_ARGB32));
}

TEST(TovIconsTest, AnIconsDisabledModeIsFaded)
{
    const QIcon icon = TovIcons::icon("trash", Qt::black);
    const QImage normal = icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(maximumAlpha(normal), 255);
    // The disabled pixmap's opaque parts drop below half alpha but do not vanish.
    EXPECT_LT(maximumAlpha(disabled), 128);
    EXPECT_GT(maximumAlpha(disabled), 0);
}

TEST(TovIconsTest, ATranslucentColourFadesTheSymbolEvenlyWhereItsLinesCross)
{
    // The plus sign's two strokes cross in the middle; with a half-opaque
    // colour the crossing is no darker than the arms.
    const QImage image = drawn("plus", 48, QColor(0, 0, 0, 128));
    // Painting 128 over 128 would give about 128 + 128 × (1 - 128/255) ≈ 192 at the crossing. Both
    // the strongest pixel and the centre, at (24, 24), must stay within 2 of 128.
    EXPECT_NEAR(maximumAlpha(image), 128, 2);
    EXPECT_NEAR(qAlpha(image.pixel(24, 24)), 128, 2);
}

TEST(TovIconsTest, HeavierWeightsDrawThickerLines)
{
    for (const char* name : { "magnifyingglass", "plus", "clock" }) {
        // Coverage must grow strictly from Light to Normal to Bold for each of the three symbols.
        const double light = coverage(drawn(name, 48, Qt::black, QFont::Light));
        const double regular = coverage(drawn(name, 48, Qt::black, QFont::Normal));
        const double bold = coverage(drawn(name, 48, Qt::black, QFont::Bold));
        EXPECT_LT(light, regular) << name;
        EXPECT_LT(regular, bold) << name;
    }
}

TEST(TovIconsTest, PaintingCentresTheSymbolInANonSquareRectangleAndLeavesThePainterAsItWas)
{
    QImage image(60, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    TovIcons::paint(&painter, "stop.fill", QRectF(0, 0, 60, 24), Qt::black);
    // The painter keeps its red pen and has the identity transform after painting.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.transform(), QTransform());
    painter.end();
    // A square of 24 in the middle: the stop square spans x 18+5..18+19.
    EXPECT_EQ(qAlpha(image.pixel(30, 12)), 255);
    EXPECT_EQ(qAlpha(image.pixel(10, 12)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 12)), 0);
}
