// Contrast of the colours the pages draw status, focus and scroll bars in,
// measured as WCAG 2 defines it, on the grounds they are drawn on.
#include "ViewFixture.h"

#include "views/TovPalette.h"
#include "views/TovScrollBarStyle.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Turns a 0 to 1 sRGB channel into linear light: low values are divided by 12.92, and 0.5, for
// example, becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Weighted sum of the linear channels: white gives 1 and black 0.
double luminance(const QColor& color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter over the darker, each plus 0.05, so the order of the arguments does not matter;
    // white on black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` drawn over the opaque `ground`.
QColor over(const QColor& top, const QColor& ground)
{
    // The top colour's alpha weighs it against the ground; the result is opaque and the ground's
    // alpha is ignored.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
        float(top.greenF() * a + ground.greenF() * (1 - a)), float(top.blueF() * a + ground.blueF() * (1 - a)));
}

struct Pair {
    const char* name;
    QColor color;
    QColor ground;
    // The least ratio this pair must reach.
    double least;
};

QColor card()
{
    // White at 0.88 over the canvas, the ground a card draws.
    return over(TovPalette::withOpacity(Qt::white, 0.88), TovPalette::canvas());
}

} // namespace

TEST(TovContrastTest, StatusTextsIconsAndRingsReadOnTheirGrounds)
{
    // 4.5 for text and 3 for dots and rings.
    constexpr double text = 4.5;
    constexpr double mark = 3.0;
    // The failure banner's ground: red at 6% over the canvas.
    const QColor failureGround = over(TovPalette::withOpacity(TovPalette::systemRed(), 0.06), TovPalette::canvas());
    const Pair pairs[] = {
        { "granted on the walkthrough", TovPalette::successText(), TovPalette::canvas(), text },
        { "granted on a settings card", TovPalette::successText(), card(), text },
        { "failure banner", TovPalette::failureText(), failureGround, text },
        { "failure on a card", TovPalette::failureText(), card(), text },
        { "editor's message", TovPalette::failureText(), TovPalette::canvas(), text },
        { "ready dot", TovPalette::successText(), over(TovPalette::withOpacity(Qt::white, 0.5), TovPalette::sidebar()),
            mark },
        { "focus ring on a card", TovPalette::focusRing(), card(), mark },
        { "focus ring on white", TovPalette::focusRing(), Qt::white, mark },
        { "focus ring on the page", TovPalette::focusRing(), TovPalette::canvas(), mark },
        { "focus ring on the sidebar", TovPalette::focusRing(), TovPalette::sidebar(), mark },
        { "muted text on the page", TovPalette::muted(), TovPalette::canvas(), text },
        { "muted text on a card", TovPalette::muted(), card(), text },
        { "muted text on the sidebar", TovPalette::muted(), TovPalette::sidebar(), text },
        { "muted text on the status card", TovPalette::muted(),
            over(TovPalette::withOpacity(Qt::white, 0.5), TovPalette::sidebar()), text },
    };
    // Each pair's name is streamed so a failure says which colour fell short.
    for (const Pair& pair : pairs)
        EXPECT_GE(contrast(pair.color, pair.ground), pair.least) << pair.name;
}

TEST(TovContrastTest, TheDeepenedStatusColoursKeepTheirHues)
{
    // Hues run from 0 to 1, so 0.01 allows about 3.6 degrees of drift from the system colour.
    EXPECT_NEAR(TovPalette::successText().hsvHueF(), TovPalette::systemGreen().hsvHueF(), 0.01);
    EXPECT_NEAR(TovPalette::failureText().hsvHueF(), TovPalette::systemRed().hsvHueF(), 0.01);
}

// Adds nothing to ViewFixture; the bar below must get TovScrollBarStyle without it being set in
// the test.
class TovScrollBarStyleTest : public ViewFixture { };

// The thumb, as drawn, stands out from its track on the page's ground, at
// rest and under the pointer.
TEST_F(TovScrollBarStyleTest, TheThumbStandsOutFromItsTrack)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.setValue(150);
    bar.resize(14, 400);
    ASSERT_NE(dynamic_cast<TovScrollBarStyle*>(bar.style()), nullptr);

    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(TovPalette::canvas());
    // Rendered onto a canvas-filled image, so translucent parts of the bar blend over the page's
    // ground.
    bar.render(&image, {}, {}, QWidget::DrawChildren);
    // The option is filled by hand from the bar's state, as subControlRect works from the option
    // rather than the widget.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.sliderPosition = bar.value();
    option.sliderValue = bar.value();
    const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    ASSERT_FALSE(thumb.isEmpty());
    // A quarter of the bar, half way down.
    EXPECT_NEAR(thumb.height(), 100, 1);
    EXPECT_NEAR(thumb.center().y(), 200, 2);

    const QColor thumbPixel = image.pixelColor(thumb.center());
    // y = 5, near the top and well above the thumb, reads the bare track.
    const QColor trackPixel = image.pixelColor(QPoint(thumb.center().x(), 5));
    EXPECT_GE(contrast(thumbPixel, trackPixel), 3.0)
        << thumbPixel.name().toStdString() << " on " << trackPixel.name().toStdString();
    // The colour the thumb takes when active must also reach 3 against the same track.
    EXPECT_GE(contrast(TovScrollBarStyle::activeThumb(), trackPixel), 3.0);
}
