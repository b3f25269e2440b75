/*
 * Wraps the platform's global hotkey. registerHotkey connects its pressed and released signals to
 * handleKey and then grabs the key; when the grab answers a nonzero status, it undoes everything
 * and throws. handleKey passes each event through ShortcutKeyState before it calls the stored
 * callback.
 */
#include "services/HotkeyController.h"

#include "platform/Logging.h"
#include "platform/desktop/GlobalHotkey.h"

HotkeyController::HotkeyError::HotkeyError(Kind kind, int status, QString description)
    : TovalyError(std::move(description))
    , m_kind(kind)
    , m_status(status)
{
}

HotkeyController::HotkeyError HotkeyController::HotkeyError::registrationFailed(int status)
{
    // A Wayland session gets its own explanation, and any other status is shown by its number.
    if (status == GlobalHotkey::waylandSessionStatus) {
        return HotkeyError(Kind::registrationFailed, status,
            QStringLiteral("Control–Alt–Space is not available in a Wayland session: Wayland does not let "
                           "applications use a shortcut in every window. Start dictations from the Tovaly window "
                           "or its tray menu."));
    }
    return HotkeyError(Kind::registrationFailed, status,
        QStringLiteral("Could not register Control–Alt–Space (error %1). Another application may be using it.")
            .arg(status));
}

HotkeyController::HotkeyController(const Platform& platform, QObject* parent)
    : QObject(parent)
    , m_hotkey(platform.globalHotkey)
{
}

HotkeyController::~HotkeyController()
{
    if (m_registered)
        m_hotkey->ungrab();
}

void HotkeyController::registerHotkey(std::function<void()> onPress, std::function<void()> onRelease)
{
    // The earlier grab and its connections are released first, so each event is never handled
    // twice.
    unregister();
    m_onPress = std::move(onPress);
    m_onRelease = std::move(onRelease);
    m_pressConnection = connect(m_hotkey, &GlobalHotkey::pressed, this, [this] { handleKey(true); });
    m_releaseConnection = connect(m_hotkey, &GlobalHotkey::released, this, [this] { handleKey(false); });
    const int status = m_hotkey->grab();
    if (status != 0) {
        // This runs while m_registered is still false, so no ungrab happens, but the connections
        // and callbacks are cleared before the throw.
        unregister();
        qCWarning(tovalyHotkey) << "Ctrl+Alt+Space could not be grabbed, status" << status;
        throw HotkeyError::registrationFailed(status);
    }
    m_registered = true;
}

void HotkeyController::unregister()
{
    if (m_registered)
        m_hotkey->ungrab();
    m_registered = false;
    disconnect(m_pressConnection);
    disconnect(m_releaseConnection);
    m_onPress = nullptr;
    m_onRelease = nullptr;
    // Resetting the key state means a key held at unregister does not affect the next
    // registration.
    m_keyState = ShortcutKeyState();
}

void HotkeyController::handleKey(bool down)
{
    if (!m_keyState.transition(down))
        return;
    // The callback may unregister or register again: call a copy.
    const std::function<void()> callback = down ? m_onPress : m_onRelease;
    if (callback)
        callback();
}
