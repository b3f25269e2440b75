#include "views/TovPageFrame.h"

#include "views/TovLayout.h"
#include "views/TovVirtualList.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TovPageFrame::TovPageFrame(int spacing, QWidget* parent)
    : QScrollArea(parent)
    , m_columnWidget(new QWidget)
    , m_column(new QVBoxLayout(m_columnWidget))
{
    setFrameShape(QFrame::NoFrame);
    TovLayout::scrollVertically(this);
    setWidgetResizable(true);
    // The page's own ground (the window's canvas) shows through.
    viewport()->setAutoFillBackground(false);

    m_columnWidget->setObjectName(QStringLiteral("pageColumn"));
    m_columnWidget->setMaximumWidth(maximumColumnWidth);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);

    // The column as wide as the area allows up to its maximum, centred; what
    // height the rows do not need is left below them.
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(TovLayout::centredRow(m_columnWidget));
    stack->addStretch(1);
    setWidget(area);
}

void TovPageFrame::keyPressEvent(QKeyEvent* event)
{
    for (TovVirtualList* list : m_columnWidget->findChildren<TovVirtualList*>()) {
        if (list->moveFocus(event->key(), event->modifiers())) {
            event->accept();
            return;
        }
    }
    QScrollArea::keyPressEvent(event);
}
