#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

// The indicator's rolling level bars: one capsule per value, oldest at the
// left, 4 wide, 3 apart, 3 high for silence and 22 at full level. A change
// glides to the new heights in 80 ms. Assistive technology reads its name and,
// as its description, the newest level.
class LevelBarsWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barWidth = 4;
    static constexpr int barSpacing = 3;
    static constexpr int rowHeight = 22;

    explicit LevelBarsWidget(QWidget* parent = nullptr);

    void setSamples(const QList<double>& samples);
    // The heights drawn now (they trail the samples during a change).
    QList<double> shownSamples() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> m_from;
    QList<double> m_to;
    QVariantAnimation m_animation;
};
