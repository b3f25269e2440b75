#pragma once

#include <QAbstractButton>

// An on/off switch in the small size: a capsule track, filled with the accent
// colour while on, with a white knob at its trailing end when on and at its
// leading end when off. A click or the space bar flips it. The title is not
// drawn; it names the switch for assistive technologies.
class TovSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TovSwitch(const QString& accessibleTitle = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;
    static constexpr int knobInset = 2;
    static constexpr qreal disabledOpacity = 0.4;
    // Room around the track for the focus ring and the gap inside it, so
    // that the ring lies on the page's ground, not on the track's colour.
    static constexpr int ringRoom = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};
