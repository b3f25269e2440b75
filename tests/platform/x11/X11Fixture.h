#pragma once

#include "platform/desktop/RunningApplication.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

class QLineEdit;
class QWidget;
class Workspace;

// The base of the tests that need a real X11 desktop (scripts/with-desktop:
// Xvfb, openbox, a D-Bus session). Skipped when TOVALY_TEST_X11 is unset.
class X11Fixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs the event loop until the condition holds; false after the timeout.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Runs a command (xdotool and the like) to its end, serving events meanwhile; true on exit code 0.
    static bool run(const QString& program, const QStringList& arguments);
    // Shows the window and waits until the window manager has mapped it.
    static bool showAndWait(QWidget& window);
    // The X window id of the top level of the widget.
    static unsigned long windowId(const QWidget& widget);
    // A process of this machine with one of its windows, as the workspace describes it.
    static RunningApplication application(qint64 processIdentifier, unsigned long window);
    // This test with one of its windows.
    static RunningApplication ownApplication(const QWidget& window);
    // Brings the window of one of our fields to the front and waits until the
    // field has the focus, the window manager has the window as the active one
    // and the X server has the keyboard focus in it.
    static bool focus(Workspace& workspace, QLineEdit& field);
};
