#include "platform/desktop/linux/XTestKeyEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

bool XTestKeyEvents::postPasteShortcut()
{
    if (!m_connection.isOpen())
        return false;
    Display* display = m_connection.display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        return false;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    if (control == 0 || v == 0)
        return false;

    return m_connection.trapErrors([&] {
        // A modifier the user still holds (Alt or Shift from the shortcut, say)
        // would turn Ctrl+V into another shortcut: let go of every one first.
        char keys[32] = {};
        XQueryKeymap(display, keys);
        XModifierKeymap* map = XGetModifierMapping(display);
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[i];
            if (keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))))
                XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        }
        XFreeModifiermap(map);
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, v, True, CurrentTime);
        XTestFakeKeyEvent(display, v, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    }) == 0;
}
