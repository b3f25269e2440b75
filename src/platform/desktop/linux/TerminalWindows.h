#pragma once

#include <QByteArray>

// Terminal emulators, known by their windows' WM_CLASS. Ctrl+V reaches the
// program inside a terminal as a control character (a shell takes it as
// "insert the next character literally"); every one of these pastes the
// primary selection on Shift+Insert instead.
namespace TerminalWindows {

// Whether a window of this WM_CLASS (instance name, class name; either may
// match, letters in any case) is a terminal emulator's.
bool isTerminal(const QByteArray& instanceName, const QByteArray& className);

} // namespace TerminalWindows
