#include "platform/desktop/linux/X11Accessibility.h"

#include "platform/desktop/linux/ShiftInsertWindows.h"
#include "platform/desktop/linux/VimRemote.h"
#include "platform/desktop/linux/X11Workspace.h"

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
    // XWayland's XTEST reaches the other XWayland windows only.
    return m_connection.isOpen() && m_hasXTest && !m_connection.isWaylandSession();
}

QString X11Accessibility::pasteUnavailableReason() const
{
    if (m_connection.isOpen() && m_connection.isWaylandSession())
        return QStringLiteral("automatic paste is not available in a Wayland session");
    if (m_connection.isOpen() && !m_hasXTest)
        return QStringLiteral("this X server has no XTEST extension, which automatic paste needs");
    return {};
}

bool X11Accessibility::isWindowOf(unsigned long window, const RunningApplication& application) const
{
    // A window that names no process (or one that cannot be looked at here)
    // stands for itself: it must still be there, and still be such a window.
    if (application.processIdentifier == 0) {
        if (window != application.window || !m_connection.windowExists(window))
            return false;
        const auto pid = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
        return !pid || *pid == 0 || !X11Workspace::processStartTime(qint64(*pid));
    }
    const auto owner = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
    return owner && qint64(*owner) == application.processIdentifier;
}

bool X11Accessibility::belongsTo(unsigned long window, const RunningApplication& application) const
{
    // The focus may sit on a child window: walk up to the top level.
    for (int depth = 0; window != 0 && depth < 64; ++depth) {
        if (window == application.window)
            return true;
        if (application.processIdentifier != 0) {
            const auto pid = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
            if (pid && qint64(*pid) == application.processIdentifier)
                return true;
        }
        window = m_connection.parentWindow(window).value_or(0);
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
    if (focus != None && focus != PointerRoot && belongsTo(focus, application))
        return AccessibilityElement { application.processIdentifier, focus };
    if (isInFront(application))
        return std::nullopt;
    // In the background an application keeps its focused field inside the
    // window through which it was last in front, and gives it back when that
    // window is active again: that window stands for the element, as long as
    // it is still there and still this process's.
    if (!isWindowOf(application.window, application))
        return std::nullopt;
    return AccessibilityElement { application.processIdentifier, application.window };
}

bool X11Accessibility::isInFront(const RunningApplication& application) const
{
    const auto active = m_connection.cardinalProperty(m_connection.rootWindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == 0)
        return false;
    if (application.processIdentifier == 0)
        return *active == application.window;
    return isWindowOf(*active, application);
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

std::optional<PasteShortcut> X11Accessibility::pasteShortcut(const AccessibilityElement& element) const
{
    // The focus may sit on a child window: the nearest window up the tree
    // that has a WM_CLASS says whose it is. A plain X client (Xt and its Xaw
    // or Motif widgets, Tk) names no process there; all of them paste on
    // Shift+Insert, and Xaw takes Ctrl+V as "next page".
    unsigned long window = element.window;
    for (int depth = 0; window != 0 && depth < 64; ++depth) {
        if (const auto names = m_connection.windowClass(window)) {
            if (ShiftInsertWindows::isGvim(names->first, names->second))
                return gvimPastesOnShiftInsert(window) ? std::optional(PasteShortcut::shiftInsert) : std::nullopt;
            const bool plainClient = !m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
            return plainClient || ShiftInsertWindows::isListed(names->first, names->second) ? PasteShortcut::shiftInsert
                                                                                             : PasteShortcut::controlV;
        }
        window = m_connection.parentWindow(window).value_or(0);
    }
    return PasteShortcut::controlV;
}

bool X11Accessibility::gvimPastesOnShiftInsert(unsigned long window) const
{
    // gvim has no paste key of its own: Shift+Insert pastes only where the
    // configuration maps it (Debian's does, for Normal and Insert mode);
    // otherwise it inserts the text "<S-Insert>". Ask the gvim itself.
    const std::optional<QByteArray> answer = VimRemote::evaluate(m_connection, window,
        R"(!empty(maparg("<S-Insert>", "n")) && !empty(maparg("<S-Insert>", "i")))", std::chrono::milliseconds(500));
    return answer == "1";
}
