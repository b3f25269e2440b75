#include "DictationOutcome.h"

std::optional<QString> DictationOutcome::statusMessage() const
{
    // Nothing may claim that a text is saved when it is not. A failed save
    // has said why, and where the recording is, in the error.
    const QString notSaved
        = persistenceEnabled ? QStringLiteral("not saved") : QStringLiteral("not saved: saving is disabled");
    if (!complete) {
        // The error tells where the audio was kept.
        if (persistenceEnabled)
            return std::nullopt;
        return QStringLiteral("Copied to the clipboard but ") + notSaved + QStringLiteral(".");
    }
    if (pasteRequested) {
        if (saved && pasted)
            return QStringLiteral("Saved and paste requested at your cursor.");
        if (saved)
            return QStringLiteral("Saved and copied. ") + pasteFallbackHint;
        if (pasted) {
            return QStringLiteral("Paste requested at your cursor and copied, but ") + notSaved + QStringLiteral(".")
                + unsavedRecordingNote;
        }
        return QStringLiteral("Copied but ") + notSaved + QStringLiteral(". ") + pasteFallbackHint
            + unsavedRecordingNote;
    }
    if (saved)
        return QStringLiteral("Saved to history and copied to the clipboard.");
    return QStringLiteral("Copied to the clipboard but ") + notSaved + QStringLiteral(".") + unsavedRecordingNote;
}
