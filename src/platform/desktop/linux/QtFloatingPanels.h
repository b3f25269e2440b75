#pragma once

#include "platform/desktop/FloatingPanels.h"

// Floating panels as Qt top-level windows; the screens and pointer from Qt.
class QtFloatingPanels final : public FloatingPanels {
public:
    std::unique_ptr<IndicatorPanel> createIndicatorPanel() override;
    QPoint pointerPosition() const override;
    QList<Screen> screens() const override;
    std::optional<Screen> primaryScreen() const override;
};
