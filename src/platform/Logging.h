#pragma once

#include <QLoggingCategory>

// Tovaly's logging categories. Each is quiet by default; a bug report can
// turn them on with QT_LOGGING_RULES, for example "tovaly.*=true".
//   tovaly.app      start-up, the command line, the one running instance
//   tovaly.store    the status and error messages the window shows
//   tovaly.paste    why a dictation was pasted or only copied
//   tovaly.hotkey   grabbing the shortcut
//   tovaly.recovery what the start made of the recordings earlier runs left
Q_DECLARE_LOGGING_CATEGORY(tovalyApp)
Q_DECLARE_LOGGING_CATEGORY(tovalyStore)
Q_DECLARE_LOGGING_CATEGORY(tovalyPaste)
Q_DECLARE_LOGGING_CATEGORY(tovalyHotkey)
Q_DECLARE_LOGGING_CATEGORY(tovalyRecovery)
