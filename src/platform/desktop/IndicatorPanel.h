#pragma once

#include "platform/desktop/IndicatorFace.h"

#include <QPoint>
#include <QSize>

// The floating window of the recording indicator. It never takes the keyboard
// focus, never activates this application, stays above other windows and lets
// mouse clicks through. Positions are global, in the desktop's coordinates
// (y grows downwards).
class IndicatorPanel {
public:
    virtual ~IndicatorPanel() = default;

    virtual QSize size() const = 0;
    virtual QPoint position() const = 0;
    virtual bool isVisible() const = 0;
    virtual void moveTo(QPoint topLeft) = 0;
    // Shows the window in front without activating this application.
    virtual void showWithoutActivating() = 0;
    virtual void hide() = 0;
    // Redraws with the given content.
    virtual void render(const IndicatorFace& face) = 0;
};
