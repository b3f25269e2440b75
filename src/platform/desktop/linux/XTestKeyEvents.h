#pragma once

#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/linux/X11Connection.h"

// Key strokes through the XTEST extension, as if typed on the keyboard.
class XTestKeyEvents final : public KeyEvents {
public:
    bool postPasteShortcut(PasteShortcut shortcut) override;

private:
    X11Connection m_connection;
};
