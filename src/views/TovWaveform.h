#pragma once

#include <QWidget>

class QVariantAnimation;

// The microphone's input level as a row of 24 bars of fixed, uneven
// proportions that grow and shrink together, centred on the row's mid-line.
// A new level animates the bars to their heights over 0.12 s, easing out.
class TovWaveform : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
public:
    explicit TovWaveform(double level = 0, QWidget* parent = nullptr);

    // The level as given (0 silence to 1 loudest; see displayedLevel()).
    double level() const { return m_level; }
    void setLevel(double level);
    // The level the bars show at this moment, in 0...1, on its way to
    // clampedLevel(level()).
    double displayedLevel() const { return m_displayed; }

    static constexpr int barCount = 24;
    static constexpr int barWidth = 4;
    static constexpr int barSpacing = 4;
    static constexpr int rowWidth = barCount * barWidth + (barCount - 1) * barSpacing; // 188
    static constexpr int rowHeight = 35;
    static constexpr int animationMilliseconds = 120;

    // 0.25 + 0.75 * |sin(1.7 i)|: the bar's share of the level's growth.
    static double shape(int index);
    // The level limited to 0...1; a level that is not a finite number shows
    // as silence.
    static double clampedLevel(double level);
    static double barHeight(int index, double level);
    static double barOpacity(int index);

    QSize sizeHint() const override;

signals:
    void levelChanged(double level);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = 0;
    double m_displayed = 0;
    QVariantAnimation* m_animation;
};
