#pragma once

#include "platform/desktop/FloatingPanels.h"

#include <functional>

// Floating panels as Qt top-level windows; the screens and pointer from Qt.
// The indicator's window is drawn by the views: the factory makes it, and the
// panels turn it into a floating window.
class QtFloatingPanels final : public FloatingPanels {
public:
    // Makes the indicator's window: a top-level QWidget that is an IndicatorPanel.
    using IndicatorFactory = std::function<std::unique_ptr<IndicatorPanel>()>;

    explicit QtFloatingPanels(IndicatorFactory makeIndicator);

    std::unique_ptr<IndicatorPanel> createIndicatorPanel() override;
    QPoint pointerPosition() const override;
    QList<Screen> screens() const override;
    std::optional<Screen> primaryScreen() const override;

private:
    IndicatorFactory m_makeIndicator;
};
