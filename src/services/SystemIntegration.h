#pragma once

#include "core/CancellationToken.h"
#include "platform/Platform.h"
#include "platform/desktop/AccessibilityElement.h"
#include "platform/desktop/RunningApplication.h"
#include "platform/desktop/SettingsPanes.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// How Tovaly touches other applications and the desktop: the clipboard, where
// a dictation is to be pasted and the paste itself, the trust that pasting
// needs, the privacy settings and showing a file. It keeps no state: every
// answer is read afresh from the platform pieces it is given.
namespace SystemIntegration {

using PrivacyPane = ::PrivacyPane;

// Where a dictation is to be pasted: the application that was in front when
// it began and, when automatic paste was possible then, its element that had
// the keyboard focus.
struct PasteDestination {
    RunningApplication app;
    std::optional<AccessibilityElement> focusedElement;

    bool operator==(const PasteDestination&) const = default;
};

// Whether automatic paste is possible now.
bool accessibilityGranted(const Platform& platform);
// Asks the desktop for the trust, with its prompt where it has one.
void requestAccessibility(const Platform& platform);
// Opens the desktop's settings page nearest to the pane. False when there is none.
bool openPrivacySettings(const Platform& platform, PrivacyPane pane);
// Shows the file selected in the file manager (or its folder).
void revealFile(const Platform& platform, const QString& path);
// Puts the text on the clipboard, replacing what it held.
void copy(const Platform& platform, const QString& text);

// Where a dictation starting now should be pasted: the front application
// (this one only when allowOwnApp), else the fallback; none when that is
// missing or has ended. The focused element is read only when Accessibility
// is granted.
std::optional<PasteDestination> captureDestination(
    const Platform& platform, std::optional<RunningApplication> fallback, bool allowOwnApp = false);

// Why a paste ended with the text only copied.
enum class PasteFailure {
    // The dictation was cancelled (Tovaly is quitting).
    cancelled,
    // Automatic paste is not possible in this session.
    unavailable,
    // No window was in front when the dictation began.
    noDestination,
    // Which element had the keyboard focus when the dictation began is not known.
    noFocusedElement,
    // The window (or its program) is gone.
    windowGone,
    // The window could not be brought back to the front.
    notBroughtBack,
    // Another window of the same program is where keys go now: a dialog
    // that opened over it, say.
    anotherWindowActive,
    // The keyboard focus could not be given back to the element.
    focusNotRestored,
    // The user went to another program after the dictation ended: that
    // choice stands, and the window is not pulled back.
    switchedAway,
    // No key is known to paste into the element: a gvim that has no
    // Shift+Insert mapping takes both paste keys for something else.
    noPasteKey,
    // The key strokes could not be made.
    keyStrokesFailed,
    // The keys were sent, but a window of the target's program opened just
    // then and may have taken them: where the text went is not known.
    outcomeUnknown,
};

// What was in front when the dictation ended (its keys came up, or its
// finishing click), to tell a switch the user made while speaking, which
// the paste undoes, from one made after, which it respects.
struct DictationEnd {
    std::optional<RunningApplication> front;
};

// What became of a paste: pasted, or only copied and why.
struct PasteResult {
    std::optional<PasteFailure> failure;

    bool pasted() const { return !failure; }
    bool operator==(const PasteResult&) const = default;
};

// Copies the text, then brings the destination back, gives the keyboard
// focus back to the element that had it and posts the window's paste key
// (Shift+Insert into terminals, GNU Emacs, gvim and plain X clients, with
// the text also in the primary selection; Ctrl+V elsewhere). Pasted when the
// key strokes were posted; otherwise the text stays on the clipboard and the
// answer says why. Pastes only into the element captured with the
// destination, and only while its window is the one where keys go: a dialog
// or another window of the program in front of it, or one that opens
// during the paste, means copy only; one that opens just as the keys are
// sent means that where the text went is not known.
// The window is brought back when another program came to the front while
// the user was speaking; when the user went to another program after the
// dictation ended (as `end` tells), or goes to one during the paste, the
// text is only copied. Without `end`, what is in front when the paste
// begins counts as what was in front at the end.
// Waits 180 ms after the activation and 80 ms after giving the focus back,
// on the platform's clock, without blocking; an activation that was asked
// for and has not happened after the 180 ms is waited for up to 5 s after
// the request, unless another application comes to the front meanwhile.
// After the keys, waits the key events' settle time for a window that opens
// in answer to them. How long each step took goes to the tovaly.paste log.
QCoro::Task<PasteResult> paste(Platform platform, QString text, std::optional<PasteDestination> destination,
    CancellationToken token = {}, std::optional<DictationEnd> end = std::nullopt);

} // namespace SystemIntegration
