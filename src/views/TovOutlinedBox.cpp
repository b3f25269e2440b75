/*
 * Paints a filled rounded box whose outline turns into a focus ring while its editor has the
 * focus. addEditor() makes the box an event filter on the editor, so focus changes trigger a
 * repaint and showsFocusRing() decides at paint time. m_editor is a QPointer, so once the editor
 * is deleted the ring simply stops showing.
 */
#include "views/TovOutlinedBox.h"

#include "views/TovFocus.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QAbstractScrollArea>
#include <QEvent>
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
    // No brush, so the outline or ring stroke does not fill the shape over the content.
    painter.setBrush(Qt::NoBrush);
    if (showsFocusRing()) {
        TovFocus::paintRing(painter, bounds, m_radius);
    } else {
        painter.setPen(QPen(TovPalette::line(), 1));
        painter.drawPath(TovShape::strokeOutline(bounds, m_radius));
    }
}

bool TovOutlinedBox::showsFocusRing() const
{
    return m_editor && m_editor->hasFocus();
}

bool TovOutlinedBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // Events are only watched, never consumed.
    return QWidget::eventFilter(watched, event);
}

void TovOutlinedBox::addEditor(QAbstractScrollArea* editor)
{
    editor->setParent(this);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setAutoFillBackground(false);
    editor->viewport()->setAutoFillBackground(false);
    // Base is cleared in all three groups so the ground stays see-through when the window is
    // inactive or the editor disabled.
    QPalette clear = editor->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        clear.setColor(group, QPalette::Base, Qt::transparent);
    editor->setPalette(clear);
    m_layout->addWidget(editor);
    // A later call replaces m_editor; focus events of the earlier editor then no longer repaint
    // the box.
    m_editor = editor;
    editor->installEventFilter(this);
}
