#include "views/TovPageFrame.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

TovPageFrame::TovPageFrame(int spacing, QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page area's ground shows through.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("pageContent"));

    m_column->setSpacing(spacing);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_content->installEventFilter(this);
    setWidget(m_content);
    verticalScrollBar()->setSingleStep(24);
}

void TovPageFrame::addRow(QWidget* row)
{
    m_column->addWidget(row);
}

void TovPageFrame::addBottomStretch()
{
    m_column->addStretch(1);
}

bool TovPageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        updateMargins();
    return QScrollArea::eventFilter(watched, event);
}

// The column is at most 1050 wide and centred: whatever width the content has
// beyond that becomes equal margins on both sides.
void TovPageFrame::updateMargins()
{
    const int available = m_content->width();
    const int side = qMax(0, (available - maximumColumnWidth) / 2);
    const QMargins margins(padding + side, padding, padding + side, padding);
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}
