#include "views/TovOutlinedBox.h"

#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QVBoxLayout>

TovOutlinedBox::TovOutlinedBox(const QColor& fill, qreal cornerRadius, int padding, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(cornerRadius)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void TovOutlinedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(TovShape::continuousRoundedRect(bounds, m_radius), m_fill);
    painter.setPen(QPen(TovPalette::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TovShape::strokeOutline(bounds, m_radius));
}

void TovOutlinedBox::addEditor(QAbstractScrollArea* editor)
{
    editor->setParent(this);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setAutoFillBackground(false);
    editor->viewport()->setAutoFillBackground(false);
    QPalette clear = editor->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        clear.setColor(group, QPalette::Base, Qt::transparent);
    editor->setPalette(clear);
    m_layout->addWidget(editor);
}
