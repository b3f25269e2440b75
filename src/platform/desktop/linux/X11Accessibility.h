#pragma once

#include "platform/desktop/Accessibility.h"
#include "platform/desktop/linux/X11Connection.h"

// On X11 any client may read and move the keyboard focus and post key strokes
// through XTEST, so "trusted" means an X11 session whose server has XTEST.
// The focused element of the application in front is the window with the
// input focus; of an application in the background, the window through which
// it was last in front (its toolkit gives the focus back to the field inside).
class X11Accessibility final : public Accessibility {
public:
    X11Accessibility();

    bool isTrusted() const override;
    QString pasteUnavailableReason() const override;
    // X11 has nothing to grant and no prompt.
    void requestTrust() override { }
    std::optional<AccessibilityElement> focusedElement(const RunningApplication& application) const override;
    bool setFocus(const AccessibilityElement& element) override;
    // Shift+Insert into the windows of terminal emulators, GNU Emacs, gvim and
    // plain X clients (which name no process), else Ctrl+V; none into a gvim
    // whose configuration does not map Shift+Insert to a paste.
    std::optional<PasteShortcut> pasteShortcut(const AccessibilityElement& element) const override;

private:
    // Whether the top-level window is the application's: its process's, or,
    // for a window that names no process, that very window.
    bool isWindowOf(unsigned long window, const RunningApplication& application) const;
    bool belongsTo(unsigned long window, const RunningApplication& application) const;
    // Whether the gvim of the window says that Shift+Insert pastes in Normal
    // and Insert mode; false when it cannot be asked.
    bool gvimPastesOnShiftInsert(unsigned long window) const;
    // Whether the active window is the application's.
    bool isInFront(const RunningApplication& application) const;

    mutable X11Connection m_connection;
    bool m_hasXTest = false;
};
