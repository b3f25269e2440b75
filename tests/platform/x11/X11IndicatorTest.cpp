/*
 * Checks the recording indicator on a real X11 desktop: a RecordingOverlay built on the fixture's
 * platform asks the panels' factory for an IndicatorWindow, which the tests then find among Qt's
 * top-level widgets. The first test shows that the window keeps out of the way: it sits at a fixed
 * place, the field keeps the server's and the window manager's focus, and a click passes through
 * to the window below. The second test shows that the window mirrors the overlay's face, texts and
 * size. The fixture keeps its own display connection to query the server directly.
 */
#include "X11Fixture.h"
#include "platform/Clock.h"
#include "views/IndicatorWindow.h"
#include "platform/desktop/linux/QtFloatingPanels.h"
#include "platform/desktop/linux/X11Workspace.h"
#include "services/RecordingOverlay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Counts the mouse presses that reach it.
class ClickTarget final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class X11IndicatorTest : public X11Fixture {
protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // Both must be set before a test builds its RecordingOverlay from the platform, so they
        // are set here and not in the tests.
        platform.clock = &clock;
        platform.floatingPanels = &panels;
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // Null until the overlay has had the factory create the window; the window is found again by
    // type because the overlay does not hand it out.
    IndicatorWindow* indicatorWindow() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<IndicatorWindow*>(widget))
                return window;
        }
        return nullptr;
    }
    // The window the X server sends keys to, as opposed to the one Qt or the window manager names;
    // the revert mode is not used.
    unsigned long inputFocus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    Display* display = nullptr;
    SystemClock clock;
    QtFloatingPanels panels { [] { return std::make_unique<IndicatorWindow>(); } };
    Platform platform;
};

TEST_F(X11IndicatorTest, TheIndicatorNeverTakesTheFocusAndLetsClicksThrough)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected box is 350×88, centred, with its bottom 42 pixels above the available area. On
    // a 1024×768 screen at the origin it is x = 512 − 175 = 337 and y = 767 + 1 − 42 − 88 = 638.
    const QRect expected(screen.x() + screen.width() / 2 - 175, screen.bottom() + 1 - 42 - 88, 350, 88);

    // A window under where the indicator will be, and the field being dictated into.
    ClickTarget below;
    // The 40-pixel margin on every side puts the click at the indicator's centre inside this
    // window.
    below.setGeometry(expected.adjusted(-40, -40, 40, 40));
    ASSERT_TRUE(showAndWait(below));
    QLineEdit field;
    ASSERT_TRUE(showAndWait(field));
    X11Workspace workspace;
    ASSERT_TRUE(focus(workspace, field));
    ASSERT_TRUE(waitUntil([&] { return inputFocus() == windowId(field); }));

    RecordingOverlay overlay(platform);
    overlay.show(RecordingOverlay::Mode::recording);
    IndicatorWindow* indicator = indicatorWindow();
    ASSERT_NE(indicator, nullptr);
    const unsigned long window = indicator->winId();
    ASSERT_TRUE(waitUntil([&] { return indicator->windowHandle()->isExposed(); }));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    // The geometry comes from the server itself, not from Qt's idea of the window.
    EXPECT_EQ(QRect(attributes.x, attributes.y, attributes.width, attributes.height), expected);

    EXPECT_EQ(inputFocus(), windowId(field));
    EXPECT_EQ(workspace.frontmostApplication()->window, windowId(field));
    EXPECT_EQ(QApplication::activeWindow(), &field);
    EXPECT_TRUE(field.hasFocus());

    // The window manager never handles it (so never focuses it), and it says it takes no input.
    EXPECT_TRUE(attributes.override_redirect);
    XWMHints* hints = XGetWMHints(display, window);
    ASSERT_NE(hints, nullptr);
    // The hint counts only when its flag is set, so both the flag and a false value are checked.
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input);
    XFree(hints);

    // A click on the indicator reaches the window below it.
    const QPoint centre = expected.center();
    ASSERT_TRUE(
        run("xdotool", { "mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1" }));
    EXPECT_TRUE(waitUntil([&] { return below.presses == 1; }));

    overlay.hide();
    EXPECT_TRUE(waitUntil([&] { return !indicator->isVisible(); }));
    // Hiding keeps the same window object, so a later show reuses it instead of making another.
    EXPECT_EQ(indicatorWindow(), indicator);
}

TEST_F(X11IndicatorTest, TheWindowShowsWhatTheOverlaySays)
{
    RecordingOverlay overlay(platform);
    overlay.show(RecordingOverlay::Mode::transcribing);
    overlay.update(0.7, 61.5, "Transcribing part 1 of 2…");
    IndicatorWindow* indicator = indicatorWindow();
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(waitUntil([&] { return indicator->windowHandle() && indicator->windowHandle()->isExposed(); }));
    EXPECT_EQ(indicator->face(), overlay.face());
    EXPECT_EQ(indicator->accessibleName(), "Transcribing");
    EXPECT_EQ(indicator->accessibleDescription(), "Transcribing part 1 of 2…");
    EXPECT_EQ(indicator->windowTitle(), "Tovaly Recording Indicator");
    EXPECT_EQ(indicator->size(), QSize(350, 88));

    overlay.show(RecordingOverlay::Mode::recording);
    overlay.update(0.456, 62, "");
    // 0.456 gives 45, not 46, so the level is truncated rather than rounded.
    EXPECT_EQ(indicator->face().levelBarsAccessibleValue, "45 percent");
    // The picture is rendered from the widget, so its size shows what is actually drawn.
    const QImage picture = indicator->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(350, 88));
    overlay.hide();
}

} // namespace
