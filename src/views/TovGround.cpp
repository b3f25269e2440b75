/*
 * Paints the widget in one colour: the whole rectangle when the corner radius is zero or less,
 * otherwise TovShape's continuous rounded-rectangle path, antialiased. setColor schedules a
 * repaint.
 */
#include "views/TovGround.h"

#include "views/TovShape.h"

#include <QPainter>

TovGround::TovGround(const QColor& color, qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_radius(cornerRadius)
{
}

void TovGround::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void TovGround::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_radius <= 0) {
        painter.fillRect(rect(), m_color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(TovShape::continuousRoundedRect(rect(), m_radius), m_color);
}
