#pragma once

#include <QString>
#include <optional>

// What became of the text of a finished dictation that had words: whether
// its transcription was complete, whether it was pasted and whether the
// library holding it was saved; and the status line that tells the user.
struct DictationOutcome {
    // The transcription was confirmed complete; an incomplete text is only
    // copied, never pasted.
    bool complete = false;
    // A paste was tried; otherwise the text was only copied.
    bool pasteRequested = false;
    bool pasted = false;
    bool saved = false;
    // Whether the library is written at all (off when it could not be read).
    bool persistenceEnabled = true;
    // How to paste by hand, and why that is needed; said when a paste was
    // tried and did not happen.
    QString pasteFallbackHint;
    // Where the recording of a text that is not saved was kept: empty, or a
    // sentence with a leading space.
    QString unsavedRecordingNote;

    // The status line; none when the error message says it all (an
    // incomplete text in a library that is saved).
    std::optional<QString> statusMessage() const;
};
