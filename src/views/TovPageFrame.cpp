#include "views/TovPageFrame.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TovPageFrame::TovPageFrame(int spacing, QWidget* parent)
    : QScrollArea(parent)
    , m_columnWidget(new QWidget)
    , m_column(new QVBoxLayout(m_columnWidget))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The page's own ground (the window's canvas) shows through.
    viewport()->setAutoFillBackground(false);

    m_columnWidget->setObjectName(QStringLiteral("pageColumn"));
    m_columnWidget->setMaximumWidth(maximumColumnWidth);
    m_columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);

    // The column as wide as the area allows up to its maximum, centred; what
    // height the rows do not need is left below them.
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout;
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    centring->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    centring->addWidget(m_columnWidget);
    centring->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(centring);
    stack->addStretch(1);
    setWidget(area);
}
