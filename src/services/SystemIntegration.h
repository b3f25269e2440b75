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

// Copies the text, then brings the destination back, gives the keyboard
// focus back to the element that had it and posts Ctrl+V (Shift+Insert
// into a terminal, with the text also in the primary selection). Answers true when
// the key strokes were posted, false when any step failed or was not
// possible (the text then stays on the clipboard). Pastes only into the
// element captured with the destination: without one it only copies.
// Waits 180 ms after the activation and 80 ms after giving the focus back,
// on the platform's clock, without blocking; an activation that was asked
// for and has not happened after the 180 ms is waited for up to 2 s after
// the request, unless an application other than the target and the one
// in front at the request comes to the front meanwhile.
QCoro::Task<bool> paste(
    Platform platform, QString text, std::optional<PasteDestination> destination, CancellationToken token = {});

} // namespace SystemIntegration
