/*
 * Table-driven check that TerminalWindows::isTerminal recognises terminal emulators from either
 * string of their WM_CLASS and rejects everything else. Its rows mirror the shift-insert list but
 * mark xedit as not a terminal.
 */
#include "platform/desktop/linux/TerminalWindows.h"

#include <gtest/gtest.h>

namespace {

// One row: the two WM_CLASS strings and the expected isTerminal result.
struct WindowClass {
    const char* instance;
    const char* className;
    bool terminal;
};

// WM_CLASS as these programs set it.
TEST(TerminalWindowsTest, TerminalsAreKnownByEitherNameOfTheirWindowClass)
{
    // An empty instance with class "XTerm" must still match. "xterminal-notes" shows that a name
    // starting with "xterm" is not taken for one.
    for (const WindowClass& window : {
             WindowClass { "xterm", "XTerm", true },
             WindowClass { "gnome-terminal-server", "Gnome-terminal", true },
             WindowClass { "konsole", "konsole", true },
             WindowClass { "Alacritty", "Alacritty", true },
             WindowClass { "kitty", "kitty", true },
             WindowClass { "foot", "foot", true },
             WindowClass { "urxvt", "URxvt", true },
             WindowClass { "xfce4-terminal", "Xfce4-terminal", true },
             WindowClass { "", "XTerm", true },
             WindowClass { "gedit", "Gedit", false },
             WindowClass { "xedit", "Xedit", false },
             WindowClass { "Navigator", "firefox", false },
             WindowClass { "tovaly", "Tovaly", false },
             WindowClass { "", "", false },
             WindowClass { "xterminal-notes", "Notes", false },
         }) {
        // Printing both names locates the failing row.
        EXPECT_EQ(TerminalWindows::isTerminal(window.instance, window.className), window.terminal)
            << window.instance << " / " << window.className;
    }
}

} // namespace
