#pragma once

#include "platform/desktop/GlobalHotkey.h"
#include "platform/desktop/linux/X11Connection.h"

#include <QList>

// Ctrl+Alt+Space grabbed on the X11 root window, also with Caps Lock and Num
// Lock on. XKB's detectable auto-repeat makes a held key repeat key-down
// events only, with one key-up at the end.
class X11GlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    explicit X11GlobalHotkey(QObject* parent = nullptr);
    ~X11GlobalHotkey() override;

    int grab() override;
    void ungrab() override;

private:
    void handleEvent(_XEvent& event);
    // The modifier states the grab covers: Ctrl+Alt with every combination of the lock keys.
    QList<unsigned> grabbedStates() const;
    unsigned modifierMaskOf(unsigned long keysym) const;
    void ungrabStates();

    X11Connection m_connection;
    int m_keycode = 0;
    bool m_grabbed = false;
};
