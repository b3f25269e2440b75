/*
 * Tests for HotkeyController, driven by a FakeDesktop whose hotkey records grabs and ungrabs and
 * lets the test press and release the key. A shared calls list records which callbacks ran and in
 * what order. The tests check the following: repeated events collapse to one press and one release
 * per hold; registering again ungrabs before grabbing with the new callbacks; and a refused grab
 * throws a HotkeyError carrying the status. They also check that unregistering and destruction let
 * go of the grab, and that a callback may unregister the controller.
 */
#include "services/HotkeyController.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

namespace {

class HotkeyControllerTest : public ::testing::Test {
protected:
    void registerCounting()
    {
        // Records "press" and "release" in calls so the tests can compare both the count and the
        // order.
        controller.registerHotkey([this] { calls.append("press"); }, [this] { calls.append("release"); });
    }

    FakeDesktop desktop;
    HotkeyController controller { desktop.platform };
    QStringList calls;
};

TEST_F(HotkeyControllerTest, RepeatedEventsAreDroppedSoEachHoldGivesOnePressAndOneRelease)
{
    registerCounting();
    // The release with no press before it is ignored; the three presses count once, and so do the
    // two releases that follow.
    desktop.hotkey.release(); // a release without a press
    desktop.hotkey.press();
    desktop.hotkey.press();
    desktop.hotkey.press();
    desktop.hotkey.release();
    desktop.hotkey.release();
    desktop.hotkey.press();
    desktop.hotkey.release();
    EXPECT_EQ(calls, QStringList({ "press", "release", "press", "release" }));
}

TEST_F(HotkeyControllerTest, RegisteringAgainKeepsOneGrabWithTheNewCallbacks)
{
    registerCounting();
    desktop.hotkey.press();
    controller.registerHotkey([this] { calls.append("second press"); }, [this] { calls.append("second release"); });
    EXPECT_TRUE(controller.isRegistered());
    // The journal shows the old grab released before the new one, so only one grab is held at a
    // time.
    EXPECT_EQ(desktop.journal, QStringList({ "grab", "ungrab", "grab" }));
    // The held key was forgotten: the next press is reported.
    desktop.hotkey.press();
    desktop.hotkey.release();
    EXPECT_EQ(calls, QStringList({ "press", "second press", "second release" }));
}

TEST_F(HotkeyControllerTest, ARefusedGrabThrowsTheStatusAndLeavesTheControllerUnregistered)
{
    // Positive and negative statuses alike are refusals, and each one's number appears in the
    // message.
    for (int status : { 10, -1, -9878 }) {
        desktop.hotkey.grabStatus = status;
        try {
            registerCounting();
            ADD_FAILURE() << "no error for status " << status;
        } catch (const HotkeyController::HotkeyError& error) {
            EXPECT_EQ(error.kind(), HotkeyController::HotkeyError::Kind::registrationFailed);
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(error.description(),
                QStringLiteral("Could not register Control–Alt–Space (error %1). Another application may be using it.")
                    .arg(status));
        }
        // Each refusal leaves the key ungrabbed, so every pass of the loop starts from the same
        // state.
        EXPECT_FALSE(controller.isRegistered());
        EXPECT_FALSE(desktop.hotkey.isGrabbed);
    }
    EXPECT_EQ(HotkeyController::HotkeyError::registrationFailed(-9878).description(),
        "Could not register Control–Alt–Space (error -9878). Another application may be using it.");

    // A Wayland session is named as the reason, with no error number and no
    // other application to blame.
    desktop.hotkey.grabStatus = GlobalHotkey::waylandSessionStatus;
    try {
        registerCounting();
        ADD_FAILURE() << "no error in a Wayland session";
    } catch (const HotkeyController::HotkeyError& error) {
        EXPECT_EQ(error.status(), GlobalHotkey::waylandSessionStatus);
        EXPECT_EQ(error.description(),
            "Control–Alt–Space is not available in a Wayland session: Wayland does not let applications use a "
            "shortcut in every window. Start dictations from the Tovaly window or its tray menu.");
    }
    EXPECT_FALSE(controller.isRegistered());

    // Events that still arrive call nothing, and a later registration works.
    desktop.hotkey.isGrabbed = true;
    desktop.hotkey.press();
    EXPECT_TRUE(calls.isEmpty());
    // A status of 0 is accepted, and the next press reaches the new callbacks.
    desktop.hotkey.grabStatus = 0;
    registerCounting();
    desktop.hotkey.press();
    EXPECT_EQ(calls, QStringList { "press" });
}

TEST_F(HotkeyControllerTest, UnregisterLetsGoOnceAndSilencesTheCallbacks)
{
    // Unregistering with nothing registered ungrabs nothing; after one registration, two
    // unregisters ungrab only once.
    controller.unregister();
    EXPECT_EQ(desktop.hotkey.ungrabCount, 0);
    registerCounting();
    controller.unregister();
    controller.unregister();
    EXPECT_EQ(desktop.hotkey.ungrabCount, 1);
    desktop.hotkey.isGrabbed = true;
    desktop.hotkey.press();
    desktop.hotkey.release();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(HotkeyControllerTest, ACallbackMayUnregisterTheController)
{
    // The press callback unregisters the controller while it runs. The callback still finishes,
    // and the later release reaches nothing.
    controller.registerHotkey(
        [this] {
            controller.unregister();
            calls.append("press");
        },
        [this] { calls.append("release"); });
    desktop.hotkey.press();
    desktop.hotkey.isGrabbed = true;
    desktop.hotkey.release();
    EXPECT_EQ(calls, QStringList { "press" });
}

TEST(HotkeyControllerLifetimeTest, DestructionLetsTheShortcutGo)
{
    FakeDesktop desktop;
    {
        // Leaving this scope destroys the controller, and the destructor must ungrab the key.
        HotkeyController controller(desktop.platform);
        controller.registerHotkey([] {}, [] {});
        EXPECT_TRUE(desktop.hotkey.isGrabbed);
    }
    EXPECT_FALSE(desktop.hotkey.isGrabbed);
}

} // namespace
