#pragma once

#include "platform/desktop/IndicatorPanel.h"

#include <QList>
#include <QRect>
#include <memory>
#include <optional>

// The window system's side of floating panels: making the indicator window,
// and where the screens and the pointer are.
class FloatingPanels {
public:
    struct Screen {
        // The whole screen, and the part not covered by panels and docks.
        QRect geometry;
        QRect availableGeometry;
        bool operator==(const Screen&) const = default;
    };

    virtual ~FloatingPanels() = default;

    virtual std::unique_ptr<IndicatorPanel> createIndicatorPanel() = 0;
    // The pointer position in global coordinates.
    virtual QPoint pointerPosition() const = 0;
    // The screens, in the system's order.
    virtual QList<Screen> screens() const = 0;
    virtual std::optional<Screen> primaryScreen() const = 0;
};
