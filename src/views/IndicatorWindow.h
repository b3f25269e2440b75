#pragma once

#include "platform/desktop/IndicatorPanel.h"

#include <QVariantAnimation>
#include <QWidget>

class LevelBarsWidget;

// The recording indicator's window: a dark rounded card of 350 by 88 with a
// badge, the title and timer, and the level bars or the detail text. The
// desktop's floating panels make it a window that floats above the others,
// never takes the focus and lets the mouse through.
class IndicatorWindow final : public QWidget, public IndicatorPanel {
    Q_OBJECT
public:
    static constexpr int width = 350;
    static constexpr int height = 88;

    explicit IndicatorWindow(QWidget* parent = nullptr);
    ~IndicatorWindow() override;

    QSize size() const override { return QWidget::size(); }
    QPoint position() const override { return pos(); }
    bool isVisible() const override { return QWidget::isVisible(); }
    void moveTo(QPoint topLeft) override;
    void showWithoutActivating() override;
    void hide() override;
    void render(const IndicatorFace& face) override;

    const IndicatorFace& face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBadge(class QPainter& painter, QRectF area);

    IndicatorFace m_face;
    LevelBarsWidget* m_bars;
    QVariantAnimation m_spinner;
};
