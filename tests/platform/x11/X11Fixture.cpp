#include "X11Fixture.h"

#include "EventLoopWait.h"
#include "platform/desktop/linux/X11Accessibility.h"
#include "platform/desktop/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <string>

namespace {

// What an earlier test or program left on the shared display that would take
// this test's key strokes and clicks: a key still down, or a grab (a window
// manager menu left open holds both the keyboard and the pointer). Empty when
// there is nothing.
std::string leftoverInput()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "the display cannot be opened";
    std::string found;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8))) {
            const char* name = XKeysymToString(XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0));
            found += "the key " + (name ? std::string(name) : std::to_string(keycode)) + " is down; ";
        }
    }
    const Window root = DefaultRootWindow(display);
    if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    else
        found += "another client has grabbed the keyboard; ";
    if (XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    else
        found += "another client has grabbed the pointer; ";
    XCloseDisplay(display);
    return found;
}

} // namespace

void X11Fixture::SetUp()
{
    if (qEnvironmentVariableIsEmpty("TOVALY_TEST_X11"))
        GTEST_SKIP() << "needs the private desktop of scripts/with-desktop (TOVALY_TEST_X11)";
    // The keys this test types and the clicks it makes would go elsewhere.
    const std::string leftover = leftoverInput();
    ASSERT_TRUE(leftover.empty()) << "an earlier test left the desktop so: " << leftover;
}

bool X11Fixture::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return EventLoopWait::until(condition, timeoutMs);
}

bool X11Fixture::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool X11Fixture::showAndWait(QWidget& window)
{
    window.show();
    return waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

unsigned long X11Fixture::windowId(const QWidget& widget)
{
    return widget.window()->winId();
}

RunningApplication X11Fixture::application(qint64 processIdentifier, unsigned long window)
{
    return { processIdentifier, X11Workspace::processStartTime(processIdentifier).value_or(-1), window };
}

RunningApplication X11Fixture::ownApplication(const QWidget& window)
{
    return application(QCoreApplication::applicationPid(), windowId(window));
}

bool X11Fixture::focus(Workspace& workspace, QLineEdit& field)
{
    field.setFocus(); // the field to focus once its window is active
    // The field learns of the focus from the X server, which can be before the
    // window manager has handled that focus change and named the window
    // active; and Qt holds on to a focus that the server has just moved on.
    // Wait until the three agree, since what follows reads the front
    // application and the server's focus.
    const RunningApplication own = ownApplication(field);
    const X11Accessibility accessibility;
    const AccessibilityElement element { own.processIdentifier, own.window };
    return workspace.activate(own) && waitUntil([&] {
        return field.hasFocus() && workspace.frontmostApplication() == own
            && accessibility.focusedElement(own) == element;
    });
}
