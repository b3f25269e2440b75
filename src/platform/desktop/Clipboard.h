#pragma once

#include <QString>

// The desktop's clipboard (plain text).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard held by the text.
    virtual void setText(const QString& text) = 0;
    // Replaces the primary selection (what a middle click or Shift+Insert
    // pastes on X11) by the text.
    virtual void setSelectionText(const QString& text) = 0;
};
