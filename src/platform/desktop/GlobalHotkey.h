#pragma once

#include <QObject>

// The system-wide shortcut Ctrl+Alt+Space. While grabbed, it reports every
// key-down event of the shortcut (a held key repeats them) and the key-up that
// ends the hold, on the main thread.
class GlobalHotkey : public QObject {
    Q_OBJECT
public:
    // The status when the desktop offers no way to grab a shortcut (no X11 display).
    static constexpr int unavailableStatus = -1;
    // The status in a Wayland session, which gives no application a shortcut
    // that works in every window.
    static constexpr int waylandSessionStatus = -2;

    using QObject::QObject;
    ~GlobalHotkey() override = default;

    // Grabs the shortcut. Answers 0 when it is ours, else the desktop's status
    // (for X11 the error code, BadAccess = 10 when another client holds it);
    // on failure nothing stays grabbed.
    virtual int grab() = 0;
    // Lets the shortcut go. Harmless when it is not grabbed.
    virtual void ungrab() = 0;

signals:
    void pressed();
    void released();
};
