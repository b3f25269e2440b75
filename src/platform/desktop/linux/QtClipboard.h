#pragma once

#include "platform/desktop/Clipboard.h"

// The desktop clipboard through Qt: Tovaly itself serves the text to the
// applications that paste it.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    void setSelectionText(const QString& text) override;
};
