#pragma once

#include <QWidget>

class QVariantAnimation;

// A small indeterminate progress indicator: a ring of ticks whose bright end
// turns round while the indicator is shown.
class TovActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TovActivityIndicator(int side = 16, QWidget* parent = nullptr);

    bool isAnimating() const;

    static constexpr int tickCount = 8;
    static constexpr int turnMilliseconds = 800;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_turn;
    int m_head = 0;
};
