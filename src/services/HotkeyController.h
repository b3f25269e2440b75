#pragma once

#include "core/ShortcutKeyState.h"
#include "core/TovalyError.h"
#include "platform/Platform.h"

#include <QObject>
#include <functional>

class GlobalHotkey;

// The one system-wide shortcut, Ctrl+Alt+Space. Once registered it calls the
// press callback when the keys go down and the release callback when they come
// up, once per transition: repeats of a held key and a release without a press
// are dropped. Callbacks run on the main thread.
class HotkeyController : public QObject {
    Q_OBJECT
public:
    class HotkeyError : public TovalyError {
    public:
        enum class Kind { registrationFailed };

        static HotkeyError registrationFailed(int status);

        Kind kind() const { return m_kind; }
        // The desktop's status (for X11 the error code; -1 without an X11
        // display, -2 in a Wayland session).
        int status() const { return m_status; }

    private:
        HotkeyError(Kind kind, int status, QString description);
        Kind m_kind;
        int m_status;
    };

    // Uses the platform's global hot key.
    explicit HotkeyController(const Platform& platform, QObject* parent = nullptr);
    ~HotkeyController() override;

    // Grabs the shortcut with these callbacks, replacing an earlier
    // registration. Throws HotkeyError::registrationFailed when the desktop
    // refuses it; the controller is then unregistered.
    void registerHotkey(std::function<void()> onPress, std::function<void()> onRelease);
    // Lets the shortcut go and forgets the callbacks and a held key. Harmless
    // when nothing is registered.
    void unregister();

    bool isRegistered() const { return m_registered; }

private:
    void handleKey(bool down);

    GlobalHotkey* m_hotkey;
    bool m_registered = false;
    std::function<void()> m_onPress;
    std::function<void()> m_onRelease;
    ShortcutKeyState m_keyState;
    QMetaObject::Connection m_pressConnection;
    QMetaObject::Connection m_releaseConnection;
};
