/*
 * Draws a ring of tickCount ticks that turns while the widget is shown. A looping animation runs
 * from 0 to tickCount over turnMilliseconds. Each value is reduced to a head index, and the widget
 * repaints only when that index moves. The head tick is drawn darkest, and each tick behind it is
 * lighter.
 */
#include "views/TovActivityIndicator.h"

#include "views/TovPalette.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

TovActivityIndicator::TovActivityIndicator(int side, QWidget* parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    setAccessibleName(tr("In progress"));
    m_turn->setStartValue(0);
    m_turn->setEndValue(tickCount);
    m_turn->setDuration(turnMilliseconds);
    // -1 repeats until stop(), which hideEvent calls.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The end value equals tickCount, so the modulo folds it back to tick 0: with 8 ticks,
        // values 0 to 8 give heads 0 to 7, then 0.
        const int head = value.toInt() % tickCount;
        if (head != m_head) {
            m_head = head;
            update();
        }
    });
}

bool TovActivityIndicator::isAnimating() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void TovActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void TovActivityIndicator::hideEvent(QHideEvent* event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void TovActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    const qreal tickWidth = qMax(1.5, side / 9.0);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < tickCount; ++i) {
        // The tick at the head is the darkest; the ones behind it fade.
        const int age = (m_head - i + tickCount) % tickCount;
        QColor color = TovPalette::withOpacity(TovPalette::muted(), 1.0 - age * (0.75 / tickCount));
        painter.setPen(QPen(color, tickWidth, Qt::SolidLine, Qt::RoundCap));
        // Subtracting a quarter turn puts tick 0 at the top; angles grow clockwise because y
        // points down.
        const qreal angle = 2 * M_PI * i / tickCount - M_PI / 2;
        const QPointF direction(qCos(angle), qSin(angle));
        // The tick ends half a pen width short of the rim, so its round cap stays inside the
        // widget.
        painter.drawLine(direction * inner, direction * (outer - tickWidth / 2));
    }
}
