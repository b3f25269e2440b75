#pragma once

#include "platform/desktop/AccessibilityElement.h"
#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/RunningApplication.h"

#include <QString>
#include <optional>

// What automatic paste needs from the desktop: may this process drive other
// applications' keyboard focus, which element of an application has the focus,
// and giving the focus back to an element.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may read and set the focus and post key strokes, now.
    virtual bool isTrusted() const = 0;
    // Why automatic paste cannot work in this session whatever the user allows
    // (a Wayland session, say), as the end of a sentence; empty when trust
    // alone decides.
    virtual QString pasteUnavailableReason() const { return {}; }
    // Asks the desktop to grant the trust, showing its prompt where it has one.
    virtual void requestTrust() = 0;
    // The element of the application that has the keyboard focus within it, if
    // any: for an application in the background, the one that gets the focus
    // back when the application is in front again.
    virtual std::optional<AccessibilityElement> focusedElement(const RunningApplication& application) const = 0;
    // Gives the keyboard focus to the element. False when the desktop refused.
    virtual bool setFocus(const AccessibilityElement& element) = 0;
    // The key that pastes into the element; none when no key is known to
    // paste there (a gvim whose Shift+Insert is not mapped to a paste).
    virtual std::optional<PasteShortcut> pasteShortcut(const AccessibilityElement& element) const = 0;
};
