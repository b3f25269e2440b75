#include "platform/Logging.h"

// Critical and fatal messages only, unless QT_LOGGING_RULES says otherwise.
Q_LOGGING_CATEGORY(tovalyApp, "tovaly.app", QtCriticalMsg)
Q_LOGGING_CATEGORY(tovalyStore, "tovaly.store", QtCriticalMsg)
Q_LOGGING_CATEGORY(tovalyPaste, "tovaly.paste", QtCriticalMsg)
Q_LOGGING_CATEGORY(tovalyHotkey, "tovaly.hotkey", QtCriticalMsg)
Q_LOGGING_CATEGORY(tovalyRecovery, "tovaly.recovery", QtCriticalMsg)
