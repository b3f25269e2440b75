#pragma once

#include <QByteArray>

// The programs that paste on Shift+Insert and take Ctrl+V for something
// else, known by their windows' WM_CLASS. Ctrl+V reaches the program inside a
// terminal emulator as a control character (a shell takes it as "insert the
// next character literally"); GNU Emacs scrolls on it; gvim starts a Visual
// Block in Normal mode and inserts the next key literally in Insert mode; Xaw
// programs page down. Every one of them pastes the primary selection (or the
// clipboard) on Shift+Insert instead.
namespace ShiftInsertWindows {

// Whether a window of this WM_CLASS (instance name, class name; either may
// match, letters in any case) is such a program's.
bool isListed(const QByteArray& instanceName, const QByteArray& className);
// Whether the window is gvim's, which pastes on Shift+Insert only when its
// configuration maps that key.
bool isGvim(const QByteArray& instanceName, const QByteArray& className);

} // namespace ShiftInsertWindows
