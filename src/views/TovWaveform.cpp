/*
 * Shows the microphone level as a row of rounded accent-coloured bars and eases the shown level
 * toward each new one. setLevel keeps the raw value and animates from the level now on screen to
 * its clamped target. Each animation step stores the shown level and repaints. paintEvent then
 * turns that shown level into each bar's height and opacity.
 */
#include "views/TovWaveform.h"

#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

TovWaveform::TovWaveform(double level, QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    // The size is fixed to the row the bars fill, and sizeHint reports the same size.
    setFixedSize(rowWidth, rowHeight);
    setAccessibleName(tr("Microphone audio level"));

    // An ease-out of the same shape as a cubic Bézier through (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment({ 0, 0 }, { 0.58, 1 }, { 1, 1 });
    m_animation->setEasingCurve(easeOut);
    m_animation->setDuration(animationMilliseconds);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_displayed = value.toDouble();
        update();
    });
    // The bars end exactly at the level's heights, whatever the rounding on the way.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_displayed = clampedLevel(m_level);
        update();
    });

    m_level = level;
    // The first level is shown at once, with no animation and no levelChanged signal.
    m_displayed = clampedLevel(level);
}

void TovWaveform::setLevel(double level)
{
    m_level = level;
    const double target = clampedLevel(level);
    // Stopping first lets a level that arrives mid-animation restart from where the bars are now,
    // not from the old start value.
    m_animation->stop();
    if (target != m_displayed) {
        m_animation->setStartValue(m_displayed);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    // Emitted on every call, even when the level is unchanged or no animation ran.
    emit levelChanged(m_level);
}

double TovWaveform::shape(int index)
{
    return 0.25 + 0.75 * std::abs(std::sin(1.7 * index));
}

double TovWaveform::clampedLevel(double level)
{
    if (!std::isfinite(level))
        return 0;
    return std::max(std::min(level, 1.0), 0.0);
}

double TovWaveform::barHeight(int index, double level)
{
    // Heights run from 5 at silence up to 35 for the tallest shape at full level, which just fills
    // rowHeight. For example, bar 0 has shape 0.25, so at level 1 it is 5 + 0.25 * 30 = 12.5.
    return 5 + clampedLevel(level) * shape(index) * 30;
}

double TovWaveform::barOpacity(int index)
{
    return 0.45 + 0.55 * shape(index);
}

QSize TovWaveform::sizeHint() const
{
    return { rowWidth, rowHeight };
}

void TovWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal midline = rowHeight / 2.0;
    for (int i = 0; i < barCount; ++i) {
        const qreal height = barHeight(i, m_displayed);
        // Bars step by 8 px, so bar 23 starts at 184 and ends at 188, exactly rowWidth.
        const QRectF bar(i * (barWidth + barSpacing), midline - height / 2, barWidth, height);
        painter.fillPath(
            TovShape::continuousRoundedRect(bar, 2), TovPalette::withOpacity(TovPalette::accent(), barOpacity(i)));
    }
}
