/*
 * Checks DictationOutcome::statusMessage against a table of flag combinations: complete, paste
 * requested, pasted, saved and persistence enabled. Each case fills a fresh outcome with its five
 * flags plus a shared paste hint and unsaved-recording note, then compares the optional message.
 * The hint and the note are spliced into the expected texts exactly as given, so their spacing and
 * punctuation are part of what is checked.
 */
#include "core/DictationOutcome.h"

#include <gtest/gtest.h>

TEST(DictationOutcomeTest, TheStatusSaysWhatBecameOfTheText)
{
    // The hint appears only in rows where paste was requested but did not happen, after the
    // leading sentence and a space.
    const QString hint = QStringLiteral("Paste with Ctrl+V; no window to paste into.");
    // Begins with a space because it is appended straight after a sentence. It appears in every
    // complete row where nothing was saved, and in no incomplete row.
    const QString note = QStringLiteral(" The recording was kept at /tmp/r/recording.caf.");
    struct Case {
        bool complete;
        bool pasteRequested;
        bool pasted;
        bool saved;
        bool persistenceEnabled;
        std::optional<QString> status;
    };
    // Twelve of the 32 combinations: pasted is never true without pasteRequested, and incomplete
    // rows keep both paste flags false. An absent message is expected only for incomplete rows
    // whose saving is enabled.
    const Case cases[] = {
        // Incomplete: only copied; the error says the rest.
        { false, false, false, true, true, std::nullopt },
        { false, false, false, false, true, std::nullopt },
        { false, false, false, false, false, "Copied to the clipboard but not saved: saving is disabled." },
        // Pasted.
        { true, true, true, true, true, "Saved and paste requested at your cursor." },
        { true, true, false, true, true, "Saved and copied. " + hint },
        { true, true, true, false, true, "Paste requested at your cursor and copied, but not saved." + note },
        { true, true, true, false, false,
            "Paste requested at your cursor and copied, but not saved: saving is disabled." + note },
        { true, true, false, false, true, "Copied but not saved. " + hint + note },
        { true, true, false, false, false, "Copied but not saved: saving is disabled. " + hint + note },
        // Only copied.
        { true, false, false, true, true, "Saved to history and copied to the clipboard." },
        { true, false, false, false, true, "Copied to the clipboard but not saved." + note },
        { true, false, false, false, false, "Copied to the clipboard but not saved: saving is disabled." + note },
    };
    for (const Case& c : cases) {
        DictationOutcome outcome;
        outcome.complete = c.complete;
        outcome.pasteRequested = c.pasteRequested;
        outcome.pasted = c.pasted;
        outcome.saved = c.saved;
        outcome.persistenceEnabled = c.persistenceEnabled;
        outcome.pasteFallbackHint = hint;
        outcome.unsavedRecordingNote = note;
        // The streamed flags identify the failing row, since the loop gives no other trace of
        // which case failed.
        EXPECT_EQ(outcome.statusMessage(), c.status)
            << "complete " << c.complete << ", paste requested " << c.pasteRequested << ", pasted " << c.pasted
            << ", saved " << c.saved << ", persistence " << c.persistenceEnabled;
    }
}
