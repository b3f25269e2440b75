/*
 * Provides layout helpers: rows and columns with zero margins, a row that centres a widget between
 * two spacers, and the scroll-bar setup for vertical scroll areas.
 */
#include "views/TovLayout.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Creating the layout on owner installs it as that widget's layout; with a null owner it stays
// unattached, ready to be nested.
template <typename Layout>
Layout* bare(int spacing, QWidget* owner)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

QHBoxLayout* TovLayout::centredRow(QWidget* widget)
{
    // The widget expands first; the two spacers, which may grow but do not
    // ask to, share what is left beyond its maximum.
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    QHBoxLayout* row = TovLayout::row(0);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addWidget(widget);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    return row;
}

QVBoxLayout* TovLayout::column(int spacing, QWidget* owner)
{
    return bare<QVBoxLayout>(spacing, owner);
}

QHBoxLayout* TovLayout::row(int spacing, QWidget* owner)
{
    return bare<QHBoxLayout>(spacing, owner);
}

void TovLayout::scrollVertically(QAbstractScrollArea* area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setFocusPolicy(Qt::NoFocus);
    QScrollBar* bar = area->verticalScrollBar();
    // Hides the bar while its range is empty, for example when minimum and maximum are both 0, and
    // shows it once there is something to scroll.
    const auto showBar = [bar] { bar->setVisible(bar->maximum() > bar->minimum()); };
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, showBar);
    // Runs once now for the current range, since the signal only reports later changes.
    showBar();
}
