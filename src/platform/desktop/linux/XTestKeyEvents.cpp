#include "platform/desktop/linux/XTestKeyEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

bool XTestKeyEvents::postPasteShortcut(PasteShortcut shortcut)
{
    if (!m_connection.isOpen())
        return false;
    Display* display = m_connection.display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        return false;
    const bool shiftInsert = shortcut == PasteShortcut::shiftInsert;
    const KeyCode modifier = XKeysymToKeycode(display, shiftInsert ? XK_Shift_L : XK_Control_L);
    const KeyCode key = XKeysymToKeycode(display, shiftInsert ? XK_Insert : XK_v);
    if (modifier == 0 || key == 0)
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
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    }) == 0;
}
