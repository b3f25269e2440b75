/*
 * Tells a terminal emulator's window by its WM_CLASS: the instance name or the class name,
 * whichever is not empty, is looked up in one fixed list of names.
 */
#include "platform/desktop/linux/TerminalWindows.h"

#include <QString>
#include <array>

namespace {

// The one list. Names as the terminals set them in WM_CLASS, compared
// without regard to case.
constexpr std::array terminalNames {
    "xterm", "uxterm", "koi8rxterm", "lxterm",
    "gnome-terminal", "gnome-terminal-server", "kgx", "org.gnome.console", "org.gnome.ptyxis",
    "vte", "tilix", "terminator", "guake", "tilda", "sakura", "mate-terminal", "xfce4-terminal",
    "lxterminal", "qterminal", "deepin-terminal", "terminology",
    "konsole", "yakuake", "org.kde.konsole",
    "alacritty", "kitty", "foot", "footclient", "wezterm", "org.wezfurlong.wezterm",
    "urxvt", "rxvt", "rxvt-unicode", "st", "st-256color", "eterm", "aterm", "mlterm",
    "termite", "cool-retro-term", "contour", "ghostty", "com.mitchellh.ghostty",
};

// A straight scan of the list; the bytes are read as Latin-1 and compared without case, so "XTerm"
// matches "xterm".
bool isListed(const QByteArray& name)
{
    for (const char* terminal : terminalNames) {
        if (QLatin1String(name).compare(QLatin1String(terminal), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool TerminalWindows::isTerminal(const QByteArray& instanceName, const QByteArray& className)
{
    // Empty parts are skipped, so a window with no WM_CLASS at all is never a terminal.
    return (!instanceName.isEmpty() && isListed(instanceName)) || (!className.isEmpty() && isListed(className));
}
