#pragma once

#include "platform/Platform.h"
#include "platform/desktop/IndicatorPanel.h"

#include <functional>
#include <memory>

class X11GlobalHotkey;
class X11Workspace;
class X11Accessibility;
class XTestKeyEvents;
class QtClipboard;
class DesktopSettingsPanes;
class DBusFileRevealer;
class DBusNotifications;
class QtFloatingPanels;

// The real desktop pieces of an X11 session, made together after the
// QApplication and handed to the rest of the app through a Platform.
class LinuxDesktop {
public:
    // Makes the recording indicator's window (see QtFloatingPanels).
    using IndicatorFactory = std::function<std::unique_ptr<IndicatorPanel>()>;

    explicit LinuxDesktop(IndicatorFactory makeIndicator);
    ~LinuxDesktop();
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    // Fills the desktop members of the platform.
    void install(Platform& platform) const;

private:
    std::unique_ptr<X11GlobalHotkey> m_hotkey;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<X11Accessibility> m_accessibility;
    std::unique_ptr<XTestKeyEvents> m_keyEvents;
    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<DesktopSettingsPanes> m_settingsPanes;
    std::unique_ptr<DBusFileRevealer> m_fileRevealer;
    std::unique_ptr<QtFloatingPanels> m_floatingPanels;
    std::unique_ptr<DBusNotifications> m_notifications;
};
