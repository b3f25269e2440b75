#include "platform/desktop/linux/XTestKeyEvents.h"

#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// For the connection's resource id mask: the ids one client makes share the
// bits outside it.
#include <X11/Xlibint.h>

#include <algorithm>
#include <poll.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// How many of the windows that opened are remembered: far more than open
// during one paste.
constexpr std::size_t openedWindowsKept = 512;
// How long a program's answer to a ping is waited for before the keys: an
// idle program answers within a few milliseconds, and some never do.
constexpr std::chrono::milliseconds pingTimeout = 30ms;

// Holds every other client's requests from construction to destruction, so
// that nothing on the desktop (the window manager, the program) changes the
// focus or opens a window between a look and the keys that rely on it.
class ServerGrab {
public:
    explicit ServerGrab(Display* display)
        : m_display(display)
    {
        XGrabServer(m_display);
        XSync(m_display, False);
    }
    ~ServerGrab()
    {
        XUngrabServer(m_display);
        XFlush(m_display);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* m_display;
};

} // namespace

XTestKeyEvents::XTestKeyEvents()
{
    if (!m_connection.isOpen())
        return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_connection.display(), &eventBase, &errorBase, &major, &minor);
    // Programs answer a ping on the root window, for the window manager:
    // most send the answer to those who listen for the root's children
    // (SubstructureNotify), Qt programs to those who listen for the root
    // itself (StructureNotify).
    XSelectInput(m_connection.display(), m_connection.rootWindow(), SubstructureNotifyMask | StructureNotifyMask);
    XFlush(m_connection.display());
    m_connection.setEventHandler([this](XEvent& event) { handleEvent(event); });
}

bool XTestKeyEvents::pingAndWait(unsigned long window)
{
    Display* display = m_connection.display();
    const Atom ping = m_connection.atom("_NET_WM_PING");
    if (!hasProtocol(window, ping))
        return false;
    m_pongFrom = 0;
    const unsigned long stamp = ++m_pingStamp;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_connection.atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = long(stamp);
    event.xclient.data.l[2] = long(window);
    if (m_connection.trapErrors([&] { XSendEvent(display, window, False, NoEventMask, &event); }) != 0)
        return false;
    // The answer comes back on the root window; a program too busy to answer
    // soon is not waited for longer.
    QElapsedTimer clock;
    clock.start();
    while (m_pongFrom != window && clock.elapsed() < pingTimeout.count()) {
        m_connection.dispatchPendingEvents();
        if (m_pongFrom == window)
            break;
        pollfd descriptor { ConnectionNumber(display), POLLIN, 0 };
        poll(&descriptor, 1, 5);
    }
    return m_pongFrom == window;
}

void XTestKeyEvents::handleEvent(XEvent& event)
{
    if (event.type == ClientMessage && event.xclient.window == m_connection.rootWindow()
        && event.xclient.message_type == m_connection.atom("WM_PROTOCOLS")
        && Atom(event.xclient.data.l[0]) == m_connection.atom("_NET_WM_PING")
        && (unsigned long)event.xclient.data.l[1] == m_pingStamp) {
        m_pongFrom = (unsigned long)event.xclient.data.l[2];
        return;
    }
    unsigned long window = 0;
    switch (event.type) {
    case CreateNotify:
        // Made: a program that shows a window has made it just before.
        if (event.xcreatewindow.parent == m_connection.rootWindow())
            window = event.xcreatewindow.window;
        break;
    case MapNotify:
        // Shown without the window manager (menus, pop-ups).
        if (event.xmap.event == m_connection.rootWindow())
            window = event.xmap.window;
        break;
    case ReparentNotify:
        // Taken in by the window manager: shown again after being hidden.
        if (event.xreparent.event == m_connection.rootWindow())
            window = event.xreparent.window;
        break;
    default:
        break;
    }
    if (window == 0)
        return;
    m_opened.push_back({ ++m_mark, window });
    if (m_opened.size() > openedWindowsKept)
        m_opened.pop_front();
}

quint64 XTestKeyEvents::windowMark()
{
    m_connection.dispatchPendingEvents();
    return m_mark;
}

std::chrono::milliseconds XTestKeyEvents::settleTime() const
{
    return 100ms;
}

bool XTestKeyEvents::isOfProgram(unsigned long window, const RunningApplication& application)
{
    if (window == application.window)
        return false;
    // Made by the same connection to the X server as the application's window.
    const unsigned long mask = m_connection.display()->resource_mask;
    if ((window & ~mask) == (application.window & ~mask))
        return true;
    if (application.processIdentifier != 0) {
        const auto pid = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
        if (pid && qint64(*pid) == application.processIdentifier)
            return true;
    }
    const auto owner = m_connection.cardinalProperty(window, "WM_TRANSIENT_FOR", XA_WINDOW);
    return owner && *owner == application.window;
}

bool XTestKeyEvents::windowOpenedSince(const RunningApplication& application, quint64 mark)
{
    m_connection.dispatchPendingEvents();
    for (const OpenedWindow& opened : m_opened) {
        if (opened.mark > mark && isOfProgram(opened.window, application) && isShownWindow(opened.window)
            && mayTakeKeys(opened.window))
            return true;
    }
    return false;
}

bool XTestKeyEvents::isShownWindow(unsigned long window)
{
    // Programs make windows of their own that are never shown (to receive
    // the clipboard, say): only one that is shown, or that carries what a
    // window to be shown carries (its class, its owner), counts. A window
    // being shown may not be on screen yet, while its program already sends
    // it the keys.
    XWindowAttributes attributes;
    Status status = 0;
    if (m_connection.trapErrors([&] { status = XGetWindowAttributes(m_connection.display(), window, &attributes); })
        || status == 0 || attributes.c_class == InputOnly)
        return false;
    if (attributes.map_state != IsUnmapped)
        return true;
    return m_connection.windowClass(window).has_value()
        || m_connection.cardinalProperty(window, "WM_TRANSIENT_FOR", XA_WINDOW).has_value();
}

bool XTestKeyEvents::mayTakeKeys(unsigned long window)
{
    // A window that says it never takes the keyboard focus (an indicator, a
    // notification) cannot take the keys either; one that takes the focus
    // itself when offered (WM_TAKE_FOCUS) can.
    bool noInput = false;
    m_connection.trapErrors([&] {
        if (XWMHints* hints = XGetWMHints(m_connection.display(), window)) {
            noInput = (hints->flags & InputHint) && !hints->input;
            XFree(hints);
        }
    });
    return !noInput || hasProtocol(window, m_connection.atom("WM_TAKE_FOCUS"));
}

bool XTestKeyEvents::hasProtocol(unsigned long window, unsigned long protocol)
{
    bool found = false;
    m_connection.trapErrors([&] {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(m_connection.display(), window, &protocols, &count)) {
            found = std::find(protocols, protocols + count, Atom(protocol)) != protocols + count;
            XFree(protocols);
        }
    });
    return found;
}

bool XTestKeyEvents::holdsFocus(const AccessibilityElement& element)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_connection.display(), &focus, &revertTo);
    // The focus may sit on a child window of the element.
    for (int depth = 0; focus != None && focus != PointerRoot && depth < 64; ++depth) {
        if (focus == element.window)
            return true;
        focus = m_connection.parentWindow(focus).value_or(None);
    }
    return false;
}

bool XTestKeyEvents::isActive(const RunningApplication& application)
{
    const auto active = m_connection.cardinalProperty(m_connection.rootWindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active && *active == application.window;
}

KeyDelivery XTestKeyEvents::postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target)
{
    if (!m_connection.isOpen() || !m_hasXTest)
        return KeyDelivery::failed;
    // A program that decided to open a window (a dialog due now) may not
    // have told the X server yet, while it already sends keys there: once it
    // has answered a ping, what it decided before has reached the server.
    pingAndWait(target.app.window);
    const ServerGrab grab(m_connection.display());
    // What happened up to the grab is in: every window made or shown.
    m_connection.dispatchPendingEvents();
    // A window that opened takes the focus, or is about to.
    if (windowOpenedSince(target.app, target.windowsSince))
        return KeyDelivery::windowOpened;
    if (!isActive(target.app) || !holdsFocus(target.element))
        return KeyDelivery::focusMoved;
    return sendKeys(shortcut) ? KeyDelivery::posted : KeyDelivery::failed;
}

bool XTestKeyEvents::sendKeys(PasteShortcut shortcut)
{
    Display* display = m_connection.display();
    const bool shiftInsert = shortcut == PasteShortcut::shiftInsert;
    const KeyCode modifier = XKeysymToKeycode(display, shiftInsert ? XK_Shift_L : XK_Control_L);
    const KeyCode key = XKeysymToKeycode(display, shiftInsert ? XK_Insert : XK_v);
    if (modifier == 0 || key == 0)
        return false;

    auto downKeys = [&] {
        std::vector<KeyCode> down;
        char keys[32] = {};
        XQueryKeymap(display, keys);
        XModifierKeymap* map = XGetModifierMapping(display);
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[i];
            if (keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))))
                down.push_back(keycode);
        }
        XFreeModifiermap(map);
        return down;
    };
    // A modifier the user still holds (Alt or Shift, say) would turn Ctrl+V
    // into another shortcut: let go of every one first. A key held on
    // another keyboard than the one XTEST types on cannot be let go of so.
    const std::vector<KeyCode> held = downKeys();
    int error = m_connection.trapErrors([&] {
        for (const KeyCode keycode : held)
            XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    });
    const std::vector<KeyCode> stillDown = downKeys();
    std::vector<KeyCode> released;
    for (const KeyCode keycode : held) {
        if (std::find(stillDown.begin(), stillDown.end(), keycode) == stillDown.end())
            released.push_back(keycode);
    }
    error = error ? error : m_connection.trapErrors([&] {
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    });
    // What the user holds is held again, so that the next key they type
    // (a capital letter, say) is what they mean.
    const int restoreError = m_connection.trapErrors([&] {
        for (const KeyCode keycode : released)
            XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    });
    return error == 0 && restoreError == 0;
}
