#include "platform/desktop/linux/X11Accessibility.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

X11Accessibility::X11Accessibility()
{
    if (!m_connection.isOpen())
        return;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_connection.display(), &eventBase, &errorBase, &major, &minor);
}

bool X11Accessibility::isTrusted() const
{
    return m_connection.isOpen() && m_hasXTest;
}

bool X11Accessibility::belongsTo(unsigned long window, const RunningApplication& application) const
{
    // The focus may sit on a child window: walk up to the top level.
    Display* display = m_connection.display();
    const Window root = m_connection.rootWindow();
    for (int depth = 0; window != 0 && window != root && depth < 64; ++depth) {
        if (window == application.window)
            return true;
        const auto pid = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
        if (pid && qint64(*pid) == application.processIdentifier)
            return true;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Status status = 0;
        if (m_connection.trapErrors([&] {
                status = XQueryTree(display, window, &rootReturn, &parent, &children, &count);
            }) != 0
            || !status)
            return false;
        if (children)
            XFree(children);
        window = parent;
    }
    return false;
}

std::optional<AccessibilityElement> X11Accessibility::focusedElement(const RunningApplication& application) const
{
    if (!isTrusted())
        return std::nullopt;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_connection.display(), &focus, &revertTo);
    if (focus == None || focus == PointerRoot || !belongsTo(focus, application))
        return std::nullopt;
    return AccessibilityElement { application.processIdentifier, focus };
}

bool X11Accessibility::setFocus(const AccessibilityElement& element)
{
    if (!isTrusted() || element.window == 0)
        return false;
    // A window that is gone or not viewable any more is refused (BadWindow, BadMatch).
    return m_connection.trapErrors([&] {
        XSetInputFocus(m_connection.display(), element.window, RevertToParent, CurrentTime);
    }) == 0;
}
