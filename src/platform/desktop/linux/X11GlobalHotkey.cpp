#include "platform/desktop/linux/X11GlobalHotkey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

X11GlobalHotkey::X11GlobalHotkey(QObject* parent)
    : GlobalHotkey(parent)
{
    if (!m_connection.isOpen())
        return;
    Display* display = m_connection.display();
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_keycode = XKeysymToKeycode(display, XK_space);
    m_connection.setEventHandler([this](XEvent& event) { handleEvent(event); });
}

X11GlobalHotkey::~X11GlobalHotkey()
{
    ungrab();
}

unsigned X11GlobalHotkey::modifierMaskOf(unsigned long keysym) const
{
    Display* display = m_connection.display();
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0)
        return 0;
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == keycode)
                mask |= 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

QList<unsigned> X11GlobalHotkey::grabbedStates() const
{
    unsigned alt = modifierMaskOf(XK_Alt_L);
    if (alt == 0)
        alt = Mod1Mask;
    const unsigned base = ControlMask | alt;
    const unsigned numLock = modifierMaskOf(XK_Num_Lock);
    QList<unsigned> states;
    for (unsigned locks : { 0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock }) {
        if (!states.contains(base | locks))
            states.append(base | locks);
    }
    return states;
}

int X11GlobalHotkey::grab()
{
    ungrab();
    // On XWayland a grab would reach the other XWayland windows only.
    if (m_connection.isWaylandSession())
        return waylandSessionStatus;
    if (!m_connection.isOpen() || m_keycode == 0)
        return unavailableStatus;
    Display* display = m_connection.display();
    const Window root = m_connection.rootWindow();
    const QList<unsigned> states = grabbedStates();
    // Another client's grab of any of the combinations is refused with BadAccess.
    const int error = m_connection.trapErrors([&] {
        for (unsigned state : states)
            XGrabKey(display, m_keycode, state, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (error != 0) {
        ungrabStates();
        return error;
    }
    m_grabbed = true;
    return 0;
}

void X11GlobalHotkey::ungrab()
{
    if (!m_grabbed)
        return;
    m_grabbed = false;
    ungrabStates();
}

void X11GlobalHotkey::ungrabStates()
{
    Display* display = m_connection.display();
    const Window root = m_connection.rootWindow();
    // Ungrabbing touches only this client's grabs; combinations that were not ours are left alone.
    m_connection.trapErrors([&] {
        for (unsigned state : grabbedStates())
            XUngrabKey(display, m_keycode, state, root);
    });
}

void X11GlobalHotkey::handleEvent(XEvent& event)
{
    if (!m_grabbed || (event.type != KeyPress && event.type != KeyRelease) || int(event.xkey.keycode) != m_keycode)
        return;
    if (event.type == KeyPress) {
        emit pressed();
        return;
    }
    // Where the server cannot make auto-repeat detectable, a held key sends a
    // release and a press with the same time: a repeat, not a release.
    Display* display = m_connection.display();
    if (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time)
            return;
    }
    emit released();
}
