#include "platform/desktop/linux/X11GlobalHotkey.h"

#include "X11Fixture.h"
#include "platform/desktop/linux/X11Accessibility.h"
#include "services/HotkeyController.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class X11GlobalHotkeyTest : public X11Fixture {
protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        hotkey = std::make_unique<X11GlobalHotkey>();
        QObject::connect(hotkey.get(), &GlobalHotkey::pressed, [this] { ++rawPresses; });
        QObject::connect(hotkey.get(), &GlobalHotkey::released, [this] { ++rawReleases; });
        platform.globalHotkey = hotkey.get();
        controller = std::make_unique<HotkeyController>(platform);
    }
    void TearDown() override
    {
        // Never leave a key held down for the next test. Space goes first: were
        // Ctrl let go of while Space repeats with no grab of ours, the window
        // manager would take Alt+Space and open its window menu, which holds
        // the keyboard.
        if (!IsSkipped())
            run("xdotool", { "keyup", "space", "alt", "ctrl" });
    }
    void registerCounting()
    {
        controller->registerHotkey([this] { ++presses; }, [this] { ++releases; });
    }

    Platform platform;
    std::unique_ptr<X11GlobalHotkey> hotkey;
    std::unique_ptr<HotkeyController> controller;
    int rawPresses = 0;
    int rawReleases = 0;
    int presses = 0;
    int releases = 0;
};

TEST_F(X11GlobalHotkeyTest, AHeldShortcutRepeatsOnlyKeyDownsAndGivesOnePressAndOneRelease)
{
    registerCounting();
    ASSERT_TRUE(run("xdotool", { "keydown", "ctrl+alt+space" }));
    // Held past the server's auto-repeat delay: the key repeats.
    ASSERT_TRUE(waitUntil([&] { return rawPresses >= 3; })) << "no auto-repeat seen";
    EXPECT_EQ(rawReleases, 0) << "auto-repeat sent releases while the key was held";
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 0);

    ASSERT_TRUE(run("xdotool", { "keyup", "ctrl+alt+space" }));
    ASSERT_TRUE(waitUntil([&] { return rawReleases >= 1; }));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);

    // A second gesture is reported again.
    ASSERT_TRUE(run("xdotool", { "key", "ctrl+alt+space" }));
    ASSERT_TRUE(waitUntil([&] { return releases == 2; }));
    EXPECT_EQ(presses, 2);
}

TEST_F(X11GlobalHotkeyTest, TheShortcutIsGrabbedAlsoWithCapsLockAndNumLockOn)
{
    registerCounting();
    for (const char* lock : { "Caps_Lock", "Num_Lock" }) {
        ASSERT_TRUE(run("xdotool", { "key", lock })); // lock on
        const int before = releases;
        ASSERT_TRUE(run("xdotool", { "key", "ctrl+alt+space" }));
        EXPECT_TRUE(waitUntil([&] { return releases == before + 1; })) << lock;
        ASSERT_TRUE(run("xdotool", { "key", lock })); // and off again
    }
    EXPECT_EQ(presses, 2);
}

TEST_F(X11GlobalHotkeyTest, AShortcutHeldByAnotherClientIsARegistrationFailure)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode space = XKeysymToKeycode(other, XK_space);
    XGrabKey(other, space, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    try {
        registerCounting();
        ADD_FAILURE() << "registered a shortcut another client holds";
    } catch (const HotkeyController::HotkeyError& error) {
        EXPECT_EQ(error.status(), BadAccess);
        EXPECT_EQ(error.description(),
            "Could not register Control–Alt–Space (error 10). Another application may be using it.");
    }
    EXPECT_FALSE(controller->isRegistered());

    // Once the other client lets go, the shortcut is ours: nothing of the
    // failed attempt is left over.
    XCloseDisplay(other);
    registerCounting();
    ASSERT_TRUE(run("xdotool", { "key", "ctrl+alt+space" }));
    EXPECT_TRUE(waitUntil([&] { return releases == 1; }));
    EXPECT_EQ(presses, 1);
}

TEST_F(X11GlobalHotkeyTest, UnregisteringLetsTheShortcutGoToOtherClients)
{
    registerCounting();
    controller->unregister();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int grabError = 0;
    // The grab of another client succeeds only if ours is gone.
    static int lastError;
    lastError = 0;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* event) {
        lastError = event->error_code;
        return 0;
    });
    XGrabKey(other, XKeysymToKeycode(other, XK_space), ControlMask | Mod1Mask, DefaultRootWindow(other), False,
        GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    grabError = lastError;
    XSetErrorHandler(previous);
    XCloseDisplay(other);
    EXPECT_EQ(grabError, 0);
}

TEST_F(X11GlobalHotkeyTest, TheSessionIsTheOneQtRunsOnWhateverTheEnvironmentSays)
{
    // A Wayland variable left in the environment of an X11 session (a nested
    // compositor, say) does not take the shortcut or the paste away.
    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11GlobalHotkey hotkey;
    X11Accessibility accessibility;
    if (saved.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", saved);

    EXPECT_EQ(hotkey.grab(), 0);
    hotkey.ungrab();
    EXPECT_TRUE(accessibility.isTrusted());
}

} // namespace
