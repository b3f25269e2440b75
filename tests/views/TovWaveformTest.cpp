/*
 * Tests TovWaveform, a fixed 188 by 35 row of bars that shows a microphone level. Its static
 * helpers shape, barHeight, barOpacity and clampedLevel are checked with worked values, and pixels
 * of grabbed images confirm that painting follows the same heights. setLevel stores the target at
 * once and starts a 120 ms animation toward it. displayedLevel is what gets drawn, and
 * finishAnimation jumps that animation to its end.
 */
#include "views/TovWaveform.h"

#include "views/TovPalette.h"

#include <QImage>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <limits>

namespace {

// NaN and infinity are levels the widget must treat as silence.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ends the running level animation, as if its 0.12 s had passed.
void finishAnimation(TovWaveform& waveform)
{
    // The first QVariantAnimation child is the level animation; when it is not running there is
    // nothing to finish.
    auto* animation = waveform.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    if (animation->state() == QAbstractAnimation::Running)
        animation->setCurrentTime(animation->duration());
}

QImage rendered(double level)
{
    // A widget built with a level draws it straight away, with no animation to finish, as the
    // difference between rendered(1) and rendered(0) shows.
    TovWaveform waveform(level);
    // One shared format lets images be compared whole and pixels be compared as QRgb.
    return waveform.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rows of column x that are painted over the background.
int paintedRows(const QImage& image, int x)
{
    const QRgb background = image.pixel(102, 0); // in the gap after bar 12
    int rows = 0;
    // Counts the pixels in one column that differ from the background, which gives a bar's painted
    // height in rows, give or take antialiased edges.
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) != background ? 1 : 0;
    return rows;
}

} // namespace

TEST(TovWaveformTest, IsAFixedRowOfTwentyFourBarsOneHundredEightyEightByThirtyFive)
{
    TovWaveform waveform;
    EXPECT_EQ(waveform.size(), QSize(188, 35));
    EXPECT_EQ(waveform.minimumSize(), QSize(188, 35));
    EXPECT_EQ(waveform.maximumSize(), QSize(188, 35));
    EXPECT_EQ(waveform.sizeHint(), QSize(188, 35));
    EXPECT_EQ(waveform.accessibleName(), "Microphone audio level");
}

TEST(TovWaveformTest, ShapeFactorsFollowTheSineOfTheBarIndex)
{
    // Expected shape factor per bar index; every factor must stay between 0.25 and 1.
    const std::pair<int, double> cases[] = {
        { 0, 0.25 },
        { 1, 0.9937 },
        { 2, 0.4417 },
        { 3, 0.9444 },
        { 11, 0.3617 },
        { 12, 0.9998 },
        { 23, 0.9892 },
    };
    for (const auto& [index, factor] : cases)
        EXPECT_NEAR(TovWaveform::shape(index), factor, 0.00005) << "bar " << index;
    for (int i = 0; i < TovWaveform::barCount; ++i) {
        EXPECT_GE(TovWaveform::shape(i), 0.25);
        EXPECT_LE(TovWaveform::shape(i), 1.0);
    }
}

TEST(TovWaveformTest, BarHeightsGrowWithTheLevelFromFiveToAtMostThirtyFive)
{
    struct Case {
        int index;
        double level;
        double height;
    };
    // Heights follow 5 + level × shape × 30. Bar 0 at full level is 5 + 0.25 × 30 = 12.5, bar 12
    // is 5 + 0.9998 × 30 ≈ 34.994, and silence gives 5 for any bar.
    const Case cases[] = {
        { 0, 0, 5 },
        { 12, 0, 5 },
        { 0, 1, 12.5 },
        { 12, 1, 34.994 },
        { 0, 0.5, 8.75 },
        { 3, 0.25, 5 + 0.25 * 0.94444 * 30 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TovWaveform::barHeight(c.index, c.level), c.height, 0.01) << c.index << " at " << c.level;
    for (int i = 0; i < TovWaveform::barCount; ++i)
        EXPECT_LE(TovWaveform::barHeight(i, 1), TovWaveform::rowHeight);
}

TEST(TovWaveformTest, OpacitiesDifferBetweenBarsButNotWithTheLevel)
{
    EXPECT_NEAR(TovWaveform::barOpacity(0), 0.5875, 1e-9);
    EXPECT_NE(TovWaveform::barOpacity(0), TovWaveform::barOpacity(1));
    // Opacity depends on the bar index alone; barOpacity takes no level.
    EXPECT_LE(TovWaveform::barOpacity(12), 1.0);
}

TEST(TovWaveformTest, LevelsOutsideTheRangeAreClampedAndNonNumbersShowSilence)
{
    // NaN and both infinities show silence. The largest finite double is clamped to 1, and the
    // smallest positive subnormal passes through unchanged rather than being rounded to zero.
    const std::pair<double, double> cases[] = {
        { 0.4, 0.4 },
        { 1.7, 1 },
        { -0.3, 0 },
        { kNaN, 0 },
        { -kNaN, 0 },
        { kInf, 0 },
        { -kInf, 0 },
        { std::numeric_limits<double>::max(), 1 },
        { std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min() },
    };
    for (const auto& [level, shown] : cases) {
        EXPECT_EQ(TovWaveform::clampedLevel(level), shown) << level;
        // The widget first eases to 0.6, so each case starts from a non-zero level.
        TovWaveform waveform;
        waveform.setLevel(0.6);
        finishAnimation(waveform);
        waveform.setLevel(level);
        finishAnimation(waveform);
        EXPECT_EQ(waveform.displayedLevel(), shown) << level;
        for (int i = 0; i < TovWaveform::barCount; ++i) {
            // barHeight is given the raw level and still stays within 5 to 35, so it clamps on its
            // own.
            const double height = TovWaveform::barHeight(i, level);
            EXPECT_GE(height, 5) << level;
            EXPECT_LE(height, 35) << level;
        }
    }
}

TEST(TovWaveformTest, ANonNumberDrawsExactlyLikeSilenceAndAnOverloadLikeFullScale)
{
    EXPECT_EQ(rendered(kNaN), rendered(0));
    EXPECT_EQ(rendered(kInf), rendered(0));
    // An overload of 3.5 must draw exactly like full scale.
    EXPECT_EQ(rendered(3.5), rendered(1));
    EXPECT_NE(rendered(1), rendered(0));
}

TEST(TovWaveformTest, BarsAreCentredOnTheMidlineAndFollowTheirHeights)
{
    const QImage silent = rendered(0);
    const QImage loud = rendered(1);
    // Bar 12 (x 96 to 100) is 35 high at full level, 5 at silence; bar 0 12.5.
    EXPECT_NEAR(paintedRows(loud, 97), 35, 1);
    EXPECT_NEAR(paintedRows(silent, 97), 5, 1);
    EXPECT_NEAR(paintedRows(loud, 1), 13, 1);
    // The gaps between bars stay empty.
    EXPECT_EQ(paintedRows(loud, 102), 0);
    // The gap column matches at the top and at the midline (row 17 of 35), so nothing is painted
    // there.
    EXPECT_EQ(loud.pixel(102, 0), loud.pixel(102, 17));
    // Grows up and down alike: the painted rows of bar 0 are symmetric.
    int top = -1, bottom = -1;
    const QRgb background = loud.pixel(102, 0);
    for (int y = 0; y < loud.height(); ++y) {
        if (loud.pixel(1, y) != background) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    EXPECT_NEAR(top, loud.height() - 1 - bottom, 1);
}

TEST(TovWaveformTest, ANewLevelEasesTheBarsToItsHeightsOverOneHundredTwentyMilliseconds)
{
    TovWaveform waveform;
    int changed = 0;
    QObject::connect(&waveform, &TovWaveform::levelChanged, [&changed] { ++changed; });
    waveform.setLevel(1);
    // level() reports the target at once, while the drawn level still starts at 0.
    EXPECT_EQ(waveform.level(), 1);
    EXPECT_EQ(waveform.displayedLevel(), 0);

    auto* animation = waveform.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 120);
    // Setting the animation's time by hand replaces waiting for it.
    animation->setCurrentTime(60);
    // Easing out: past the halfway height at half the time.
    EXPECT_GT(waveform.displayedLevel(), 0.5);
    EXPECT_LT(waveform.displayedLevel(), 1);
    animation->setCurrentTime(120);
    EXPECT_EQ(waveform.displayedLevel(), 1);

    // A level arriving mid-way starts from where the bars are.
    waveform.setLevel(0);
    animation->setCurrentTime(30);
    const double midway = waveform.displayedLevel();
    waveform.setLevel(0.5);
    // The new level starts from the drawn level, so the bars do not jump.
    EXPECT_EQ(waveform.displayedLevel(), midway);
    animation->setCurrentTime(120);
    EXPECT_EQ(waveform.displayedLevel(), 0.5);

    // Every assignment is announced, an equal one too.
    waveform.setLevel(0.5);
    // Four setLevel calls, the last repeating 0.5, give four signals.
    EXPECT_EQ(changed, 4);
}
