#include "platform/desktop/linux/ShiftInsertWindows.h"

#include <QString>
#include <array>

namespace {

// The one list. Names as the programs set them in WM_CLASS, compared
// without regard to case.
// clang-format off
constexpr std::array programNames {
    // terminal emulators
    "xterm", "uxterm", "koi8rxterm", "lxterm",
    "gnome-terminal", "gnome-terminal-server", "kgx", "org.gnome.console", "org.gnome.ptyxis",
    "vte", "tilix", "terminator", "guake", "tilda", "sakura", "mate-terminal", "xfce4-terminal",
    "lxterminal", "qterminal", "deepin-terminal", "terminology",
    "konsole", "yakuake", "org.kde.konsole",
    "alacritty", "kitty", "foot", "footclient", "wezterm", "org.wezfurlong.wezterm",
    "urxvt", "rxvt", "rxvt-unicode", "st", "st-256color", "eterm", "aterm", "mlterm",
    "termite", "cool-retro-term", "contour", "ghostty", "com.mitchellh.ghostty",
    // editors
    "emacs", "gvim",
    // Xaw's editor (the other plain X clients name no process and are known by that)
    "xedit",
};
// clang-format on

bool isListedName(const QByteArray& name)
{
    for (const char* program : programNames) {
        if (QLatin1String(name).compare(QLatin1String(program), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool ShiftInsertWindows::isListed(const QByteArray& instanceName, const QByteArray& className)
{
    return (!instanceName.isEmpty() && isListedName(instanceName))
        || (!className.isEmpty() && isListedName(className));
}

bool ShiftInsertWindows::isGvim(const QByteArray& instanceName, const QByteArray& className)
{
    return QLatin1String(instanceName).compare(QLatin1String("gvim"), Qt::CaseInsensitive) == 0
        || QLatin1String(className).compare(QLatin1String("gvim"), Qt::CaseInsensitive) == 0;
}
