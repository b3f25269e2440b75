#include "views/TovLayout.h"

#include <QHBoxLayout>
#include <QWidget>

QHBoxLayout* TovLayout::centredRow(QWidget* widget)
{
    // The widget expands first; the two spacers, which may grow but do not
    // ask to, share what is left beyond its maximum.
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addWidget(widget);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    return row;
}
