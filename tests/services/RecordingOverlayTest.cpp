/*
 * Checks RecordingOverlay against a fake desktop and a manual clock. It covers when the single
 * floating indicator panel is created, where it is placed on the screen under the pointer, and how
 * the 34-sample level history rolls and clamps. It also covers the timer and accessibility
 * strings, the face drawn for each mode, and the timed preview animation. Each test gets a fresh
 * fixture whose fake desktop offers two screens and a pointer on the first. The overlay reaches
 * the panel only through the desktop's platform, so the tests observe it through the fake's
 * counters (panels created, shows, hides, moves) and the last face it received.
 */
#include "services/RecordingOverlay.h"

#include "FakeDesktop.h"
#include "ManualClock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace std::chrono_literals;
using Mode = RecordingOverlay::Mode;

namespace {

// Each Screen pairs a full geometry with its usable area. The first keeps 40 px at its bottom
// outside the usable area. The second sits to the first's right, with its usable area starting 30
// px down, so the placement expectations can tell the two rectangles apart.
const FloatingPanels::Screen left { QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040) };
const FloatingPanels::Screen right { QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994) };

class RecordingOverlayTest : public ::testing::Test {
protected:
    RecordingOverlayTest()
    {
        desktop.floatingPanels.screenList = { left, right };
        desktop.floatingPanels.pointer = QPoint(100, 100);
    }
    // Dereferences the fake's panel without a check, so call it only after a show has made the
    // window; before that the fake has created none.
    FakeIndicatorPanel& panel() { return *desktop.floatingPanels.panel; }

    // Declared before the overlay, so the fake desktop is built first and destroyed last,
    // outliving the overlay that uses its platform.
    FakeDesktop desktop;
    ManualClock& clock = desktop.clock;
    RecordingOverlay overlay { desktop.platform };
};

TEST_F(RecordingOverlayTest, StartsPreparingWithFlatBarsAndMakesNoWindowBeforeTheFirstShow)
{
    EXPECT_EQ(overlay.mode(), Mode::preparing);
    // A new overlay holds 34 flat samples, zero duration and the preparing text before anything is
    // shown.
    EXPECT_EQ(overlay.samples(), QList<double>(34, 0.0));
    EXPECT_EQ(overlay.duration(), 0.0);
    EXPECT_EQ(overlay.detail(), "Preparing microphone…");
    overlay.update(0.5, 3, "Starting");
    overlay.hide();
    // An update and a hide on a never-shown overlay still record the detail but make no window.
    EXPECT_EQ(desktop.floatingPanels.panelsCreated, 0);
    EXPECT_EQ(overlay.detail(), "Starting");
}

TEST_F(RecordingOverlayTest, TheFirstShowMakesTheWindowAndLaterShowsReuseIt)
{
    overlay.show(Mode::preparing);
    overlay.hide();
    overlay.hide();
    overlay.show(Mode::recording);
    overlay.show(Mode::transcribing);
    EXPECT_EQ(desktop.floatingPanels.panelsCreated, 1);
    // The two shows are the first preparing show and the recording show after a hide; the
    // transcribing show on the visible window adds none. Both hides reach the panel, the second
    // although the window was already hidden.
    EXPECT_EQ(panel().shows, 2);
    EXPECT_EQ(panel().hides, 2);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(overlay.mode(), Mode::transcribing);
}

TEST_F(RecordingOverlayTest, AHiddenWindowIsCentredNearTheBottomOfTheScreenUnderThePointer)
{
    struct Case {
        const char* name;
        QPoint pointer;
        QList<FloatingPanels::Screen> screens;
        int primary;
        QPoint expected;
    };
    // Cases run in order over one overlay, and the last depends on that: with no screen the window
    // stays where the previous case put it. First: 960 − 175 = 785 and 1040 − 130 = 910. Second:
    // 1920 + 640 − 175 = 2385 and 30 + 994 − 130 = 894. Third: the pointer lies on no screen, so
    // primary index 1 picks the right screen, giving 2385, 894 again.
    const Case cases[] = {
        // x = middle of the usable area - 175; y = its bottom - 42 - 88.
        { "first screen", QPoint(100, 100), { left, right }, 0, QPoint(960 - 175, 1040 - 42 - 88) },
        { "second screen", QPoint(2000, 500), { left, right }, 0, QPoint(1920 + 640 - 175, 30 + 994 - 130) },
        { "outside every screen: the primary", QPoint(-50, 5000), { left, right }, 1, QPoint(2385, 894) },
        { "no screen: where it was", QPoint(10, 10), {}, 0, QPoint(2385, 894) },
    };
    for (const Case& c : cases) {
        desktop.floatingPanels.pointer = c.pointer;
        desktop.floatingPanels.screenList = c.screens;
        desktop.floatingPanels.primaryIndex = c.primary;
        overlay.show(Mode::preparing);
        EXPECT_EQ(panel().position(), c.expected) << c.name;
        // Hiding after each case matters, because only the show of a hidden window places it.
        overlay.hide();
    }
}

TEST_F(RecordingOverlayTest, ShowingAVisibleWindowOnlyChangesTheMode)
{
    overlay.show(Mode::preview);
    overlay.update(0.8, 1, "");
    overlay.update(0.6, 1, "");
    desktop.floatingPanels.pointer = QPoint(2000, 500);
    const int moves = panel().moves;
    // The pointer now lies on the second screen, yet a show on the visible window keeps its
    // position, show count and level history, and only repaints the face for the new mode.
    overlay.show(Mode::preparing);
    EXPECT_EQ(panel().moves, moves);
    EXPECT_EQ(panel().shows, 1);
    // The two updates are the newest of the 34 samples, at indices 32 and 33.
    EXPECT_EQ(overlay.samples().mid(32), QList<double>({ 0.8, 0.6 }));
    EXPECT_EQ(panel().lastFace->title, "Getting ready");

    // Once hidden, the next show starts flat, on the pointer's screen.
    overlay.hide();
    overlay.show(Mode::recording);
    EXPECT_EQ(overlay.samples(), QList<double>(34, 0.0));
    // The pointer still lies on the second screen, so x is 1920 + 640 − 175.
    EXPECT_EQ(panel().position().x(), 2385);
}

TEST_F(RecordingOverlayTest, UpdateRollsTheLevelHistoryAndClampsLevelsOnlyWhileShowingBars)
{
    struct Case {
        Mode mode;
        double level;
        double appended;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The window is never hidden between cases, so each show only changes the mode, and every case
    // appends to the history the previous case left. In the bar modes, recording and preview,
    // levels are clamped to 0…1: +∞ gives 1, and −∞ and NaN give 0. Preparing and transcribing
    // append 0 whatever the level.
    const Case cases[] = {
        { Mode::recording, 0.42, 0.42 },
        { Mode::recording, 1.7, 1.0 },
        { Mode::recording, -0.3, 0.0 },
        { Mode::preview, inf, 1.0 },
        { Mode::preview, -inf, 0.0 },
        { Mode::recording, nan, 0.0 },
        { Mode::preparing, 0.9, 0.0 },
        { Mode::transcribing, 1.0, 0.0 },
    };
    for (const Case& c : cases) {
        overlay.show(c.mode);
        const QList<double> before = overlay.samples();
        overlay.update(c.level, 2.5, "detail");
        QList<double> expected = before.mid(1);
        expected.append(c.appended);
        EXPECT_EQ(overlay.samples(), expected) << int(c.mode) << " " << c.level;
        EXPECT_EQ(overlay.samples().size(), 34);
    }
    EXPECT_EQ(overlay.duration(), 2.5);
    EXPECT_EQ(overlay.detail(), "detail");
}

TEST_F(RecordingOverlayTest, TimerShowsWholeMinutesAndSecondsAndNeverConvertsANonFiniteDuration)
{
    // Seconds are truncated, not rounded (59.9 gives 00:59), and minutes are not folded into hours
    // (3600 gives 60:00). Negative and non-finite durations give 00:00. The 1e300 case expects
    // 16666666666 × 60 + 40 = 1e12 seconds, so a huge finite duration is expected to be capped
    // there rather than converted as it is.
    const std::pair<double, const char*> cases[] = {
        { 0, "00:00" },
        { 59.9, "00:59" },
        { 61, "01:01" },
        { 3600, "60:00" },
        { 6000, "100:00" },
        { -4, "00:00" },
        { std::numeric_limits<double>::quiet_NaN(), "00:00" },
        { std::numeric_limits<double>::infinity(), "00:00" },
        { -std::numeric_limits<double>::infinity(), "00:00" },
        { 1e300, "16666666666:40" },
    };
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(RecordingOverlay::timerText(duration), text) << duration;
}

TEST_F(RecordingOverlayTest, LevelAccessibilityValueIsTheNewestLevelInWholePercent)
{
    // Levels are truncated to whole percent (0.456 gives 45, 0.999 gives 99) and clamped at 100 (7
    // gives 100), and NaN counts as 0.
    const std::pair<double, const char*> cases[] = {
        { 0.456, "45 percent" },
        { 1, "100 percent" },
        { 0, "0 percent" },
        { 0.999, "99 percent" },
        { std::numeric_limits<double>::quiet_NaN(), "0 percent" },
        { 7, "100 percent" },
    };
    for (const auto& [level, text] : cases)
        EXPECT_EQ(RecordingOverlay::levelAccessibilityValue(level), text) << level;
}

TEST_F(RecordingOverlayTest, EachModeHasItsBadgeTitleAndLowerRow)
{
    using Badge = IndicatorFace::Badge;
    struct Case {
        Mode mode;
        Badge badge;
        const char* title;
        bool bars;
        const char* barsName;
    };
    const Case cases[] = {
        { Mode::preparing, Badge::spinner, "Getting ready", false, "" },
        { Mode::recording, Badge::microphone, "Recording", true, "Live microphone waveform" },
        { Mode::transcribing, Badge::spinner, "Transcribing", false, "" },
        { Mode::preview, Badge::microphone, "Preview · microphone off", true, "Demo waveform; microphone is off" },
    };
    for (const Case& c : cases) {
        overlay.show(c.mode);
        // 75.5 s truncates to 01:15 and 0.456 to 45 percent; the percent value appears only in
        // modes whose face shows bars.
        overlay.update(0.456, 75.5, "Transcribing part 2 of 3…");
        const IndicatorFace face = *panel().lastFace;
        // The face the overlay reports must be the same one it last handed to the panel.
        EXPECT_EQ(face, overlay.face());
        EXPECT_EQ(face.badge, c.badge);
        EXPECT_EQ(face.title, QString::fromUtf8(c.title));
        EXPECT_EQ(face.showsLevelBars, c.bars);
        EXPECT_EQ(face.levelBarsAccessibleName, QString::fromUtf8(c.barsName));
        EXPECT_EQ(face.levelBarsAccessibleValue, c.bars ? "45 percent" : "");
        EXPECT_EQ(face.timerText, "01:15");
        EXPECT_EQ(face.detail, "Transcribing part 2 of 3…");
        EXPECT_EQ(face.samples, overlay.samples());
    }
}

TEST_F(RecordingOverlayTest, PreviewPlays65FramesOf80MillisecondsThenHides)
{
    QList<double> levels;
    QList<QString> timers;
    CancellationSource source;
    // playPreview shows the window in preview mode at once, before any time has passed.
    auto task = overlay.playPreview(source.token());
    EXPECT_EQ(overlay.mode(), Mode::preview);
    ASSERT_TRUE(panel().isVisible());
    // Each frame reads the newest sample and the timer before advancing 80 ms, so frame i is read
    // at i × 80 ms; frame 64 sits at 5.12 s, which the timer shows as 00:05.
    for (int frame = 0; frame < 65; ++frame) {
        levels.append(overlay.samples().last());
        timers.append(panel().lastFace->timerText);
        EXPECT_EQ(overlay.detail(), "Preview only · microphone off");
        clock.advance(80ms);
    }
    // The hide comes with the end of the last frame's wait, 5.2 s in.
    EXPECT_FALSE(panel().isVisible());
    // 65 frames × 80 ms = 5200 ms.
    EXPECT_EQ(clock.elapsedMs(), 5200);
    for (int i = 0; i < 65; ++i)
        EXPECT_DOUBLE_EQ(levels[i], 0.25 + 0.65 * std::abs(std::sin(0.7 * i))) << i;
    EXPECT_EQ(timers.first(), "00:00");
    EXPECT_EQ(timers.last(), "00:05");
    // No clock timer is left pending once the preview has ended.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(RecordingOverlayTest, ACancelledPreviewStopsWhereItIsWithoutHiding)
{
    CancellationSource first;
    auto task = overlay.playPreview(first.token());
    clock.advance(400ms);
    first.cancel();
    // The zero advance lets the cancellation take effect before the history is captured for
    // comparison.
    clock.advance(0ms);
    const QList<double> frozen = overlay.samples();
    clock.advance(6000ms);
    EXPECT_EQ(overlay.samples(), frozen);
    // A cancelled preview leaves the window shown.
    EXPECT_TRUE(panel().isVisible());

    // A new preview starts again from its first frame, on the same window.
    CancellationSource second;
    auto again = overlay.playPreview(second.token());
    EXPECT_EQ(overlay.duration(), 0.0);
    // The window stayed visible, so the history is not reset. The new preview's first frame rolls
    // one sample in, and the first 33 samples are the frozen list without its oldest one. Only the
    // duration restarts from zero.
    EXPECT_EQ(overlay.samples().mid(0, 33), frozen.mid(1));
    clock.advance(5200ms);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(desktop.floatingPanels.panelsCreated, 1);
}

} // namespace
