/*
 * Animates the level bars by keeping the heights shown before a change and the target heights, and
 * blending between them linearly over an 80 ms animation. Each animation step repaints, and
 * paintEvent draws whatever shownSamples() returns.
 */
#include "views/LevelBarsWidget.h"

#include "views/IndicatorColors.h"

#include <QPainter>
#include <QPainterPath>

LevelBarsWidget::LevelBarsWidget(QWidget* parent)
    : QWidget(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(80);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QList<double> LevelBarsWidget::shownSamples() const
{
    // When the animation is idle the progress is 1, so the targets are shown as they are.
    const double progress
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1.0;
    QList<double> shown;
    shown.reserve(m_to.size());
    for (qsizetype i = 0; i < m_to.size(); ++i) {
        // A value with no earlier height starts at its target, so bars added by a longer list
        // appear at once instead of growing.
        const double from = i < m_from.size() ? m_from.at(i) : m_to.at(i);
        shown.append(from + (m_to.at(i) - from) * progress);
    }
    return shown;
}

void LevelBarsWidget::setSamples(const QList<double>& samples)
{
    // Equal samples return early, so an unchanged list does not restart the glide.
    if (samples == m_to)
        return;
    // Starting from the heights shown now lets an interrupted glide continue smoothly from
    // mid-way.
    m_from = shownSamples();
    m_to = samples;
    m_animation.stop();
    m_animation.start();
    update();
}

void LevelBarsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(IndicatorColors::accent());
    const QList<double> shown = shownSamples();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The level maps from 0 to 3 px and from 1 to 22 px; 0.5 gives 12.5 px, centred at top (22
        // - 12.5) / 2 = 4.75.
        const double barHeight = 3 + 19 * shown.at(i);
        // Each bar sits 4 + 3 = 7 px after the one before it.
        const QRectF bar(i * (barWidth + barSpacing), (rowHeight - barHeight) / 2, barWidth, barHeight);
        painter.drawRoundedRect(bar, barWidth / 2.0, barWidth / 2.0);
    }
}
