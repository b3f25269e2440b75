#pragma once

#include "platform/desktop/Accessibility.h"
#include "platform/desktop/linux/X11Connection.h"

// On X11 any client may read and move the keyboard focus and post key strokes
// through XTEST, so "trusted" means an X11 session whose server has XTEST.
// The focused element is the window with the input focus.
class X11Accessibility final : public Accessibility {
public:
    X11Accessibility();

    bool isTrusted() const override;
    // X11 has nothing to grant and no prompt.
    void requestTrust() override { }
    std::optional<AccessibilityElement> focusedElement(const RunningApplication& application) const override;
    bool setFocus(const AccessibilityElement& element) override;

private:
    bool belongsTo(unsigned long window, const RunningApplication& application) const;

    mutable X11Connection m_connection;
    bool m_hasXTest = false;
};
