/*
 * Table-driven check that ShiftInsertWindows::isListed judges a window by the instance and class
 * strings of its WM_CLASS. Each row gives both strings and the expected answer, and every row is
 * checked so that one failure does not hide the others. Terminals and some editors (xedit, emacs,
 * gvim) are listed, while gedit, kwrite, libreoffice, firefox and unknown names are not.
 */
#include "platform/desktop/linux/ShiftInsertWindows.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the two WM_CLASS strings and whether isListed should accept them.
struct WindowClass {
    const char* instance;
    const char* className;
    bool listed;
};

// WM_CLASS as these programs set it.
TEST(ShiftInsertWindowsTest, TerminalsEditorsAndXawAreKnownByEitherNameOfTheirWindowClass)
{
    // Rows with an empty instance show that the class name alone is enough. The "Notes" rows show
    // that an instance merely starting with a listed name does not match, and all-empty strings
    // give false.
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
             WindowClass { "xedit", "Xedit", true },
             WindowClass { "emacs", "Emacs", true },
             WindowClass { "gvim", "Gvim", true },
             WindowClass { "", "Emacs", true },
             WindowClass { "kwrite", "kwrite", false },
             WindowClass { "libreoffice", "libreoffice-writer", false },
             WindowClass { "Navigator", "firefox", false },
             WindowClass { "tovaly", "Tovaly", false },
             WindowClass { "", "", false },
             WindowClass { "xterminal-notes", "Notes", false },
             WindowClass { "emacsclient-notes", "Notes", false },
         }) {
        // The streamed names identify which row failed.
        EXPECT_EQ(ShiftInsertWindows::isListed(window.instance, window.className), window.listed)
            << window.instance << " / " << window.className;
    }
}

} // namespace
