/*
 * Owns one object of each desktop service, built in the constructor, and lends plain pointers to
 * them to a Platform through install. The Platform does not own them: its pointers are valid only
 * while this LinuxDesktop lives, and every one of them dangles once it is destroyed.
 */
#include "platform/desktop/linux/LinuxDesktop.h"

#include "platform/desktop/linux/DBusFileRevealer.h"
#include "platform/desktop/linux/DBusNotifications.h"
#include "platform/desktop/linux/DesktopSettingsPanes.h"
#include "platform/desktop/linux/QtClipboard.h"
#include "platform/desktop/linux/QtFloatingPanels.h"
#include "platform/desktop/linux/X11Accessibility.h"
#include "platform/desktop/linux/X11GlobalHotkey.h"
#include "platform/desktop/linux/X11Workspace.h"
#include "platform/desktop/linux/XTestKeyEvents.h"

// Members are built in their declared order, which is also the order written here.
LinuxDesktop::LinuxDesktop(IndicatorFactory makeIndicator)
    : m_hotkey(std::make_unique<X11GlobalHotkey>())
    , m_workspace(std::make_unique<X11Workspace>())
    , m_accessibility(std::make_unique<X11Accessibility>())
    , m_keyEvents(std::make_unique<XTestKeyEvents>())
    , m_clipboard(std::make_unique<QtClipboard>())
    , m_settingsPanes(std::make_unique<DesktopSettingsPanes>())
    , m_fileRevealer(std::make_unique<DBusFileRevealer>())
    , m_floatingPanels(std::make_unique<QtFloatingPanels>(std::move(makeIndicator)))
    , m_notifications(std::make_unique<DBusNotifications>())
{
}

// Defined here rather than in the header because unique_ptr needs the complete types, which the
// header only declares.
LinuxDesktop::~LinuxDesktop() = default;

void LinuxDesktop::install(Platform& platform) const
{
    // Only assigns pointers, so install may be called again or on several platforms; each gets the
    // same objects.
    platform.globalHotkey = m_hotkey.get();
    platform.workspace = m_workspace.get();
    platform.accessibility = m_accessibility.get();
    platform.keyEvents = m_keyEvents.get();
    platform.clipboard = m_clipboard.get();
    platform.settingsPanes = m_settingsPanes.get();
    platform.fileRevealer = m_fileRevealer.get();
    platform.floatingPanels = m_floatingPanels.get();
    platform.notifications = m_notifications.get();
}
