#include "views/TovVirtualList.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <algorithm>

namespace {

// The height a row asks for at `width`.
int rowHeight(const QWidget* row, int width)
{
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

// Brings the layouts inside `widget` up to date with what it shows, from the
// innermost out: a nested layout tells the one around it of a new size only
// when the event loop next runs, and a row's height is wanted at once.
void settleLayouts(QWidget* widget)
{
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            settleLayouts(child);
    }
    if (QLayout* layout = widget->layout())
        layout->activate();
}

// The widgets of `row` that the Tab key stops at, in their order.
QList<QWidget*> tabStops(QWidget* row)
{
    QList<QWidget*> stops;
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus)
            stops.append(child);
    }
    return stops;
}

bool holdsFocus(const QWidget* row)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == row || row->isAncestorOf(focus));
}

} // namespace

TovVirtualList::TovVirtualList(
    QAbstractScrollArea* area, int spacing, MakeRow make, BindRow bind, EstimateHeight estimate, QWidget* parent)
    : QWidget(parent)
    , m_viewport(area->viewport())
    , m_bar(area->verticalScrollBar())
    , m_spacing(spacing)
    , m_make(std::move(make))
    , m_bind(std::move(bind))
    , m_estimate(std::move(estimate))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_offsets.push_back(0);

    m_viewport->installEventFilter(this);
    connect(m_bar, &QScrollBar::valueChanged, this, &TovVirtualList::followScrollBar);
    connect(m_bar, &QScrollBar::rangeChanged, this, [this] {
        applyScrollTarget();
        layoutRows();
    });
}

void TovVirtualList::setItems(const QList<Item>& items)
{
    m_items = items;
    m_indexOf.clear();
    m_indexOf.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Ids repeat only in a hand-edited library; each repeat still gets a
        // row of its own, under an id drawn from the one it shares and from
        // how many came before it, so that it keeps its row and its height.
        QUuid& id = m_items[i].id;
        const QUuid shared = id;
        for (int repeat = 1; m_indexOf.contains(id); ++repeat)
            id = QUuid::createUuidV5(shared, QByteArray::number(repeat));
        m_indexOf.insert(id, i);
    }
    // Rows of items that are gone are free for others at once.
    const QList<QUuid> bound = m_rows.keys();
    for (const QUuid& id : bound) {
        if (!m_indexOf.contains(id))
            releaseRow(id);
    }
    // The heights of items long gone are forgotten.
    if (m_measured.size() > 2 * items.size() + 64) {
        for (auto it = m_measured.begin(); it != m_measured.end();)
            it = m_indexOf.contains(it.key()) ? std::next(it) : m_measured.erase(it);
    }
    m_scrollTarget.reset();
    m_layoutWidth = -1;
    m_hintWidth = -1;
    updateGeometry();
    if (m_dividerColor.isValid())
        update();
    layoutRows();
}

QList<QWidget*> TovVirtualList::rows() const
{
    QList<std::pair<qsizetype, QWidget*>> ordered;
    for (const Row& row : m_rows)
        ordered.append({ m_indexOf.value(row.id), row.widget });
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> widgets;
    for (const auto& [index, widget] : ordered)
        widgets.append(widget);
    return widgets;
}

qsizetype TovVirtualList::indexOf(const QWidget* widget) const
{
    for (const Row& row : m_rows) {
        if (row.widget == widget)
            return m_indexOf.value(row.id, -1);
    }
    return -1;
}

void TovVirtualList::setDivider(const QColor& color, int inset)
{
    m_dividerColor = color;
    m_dividerInset = inset;
    update();
}

QList<QRect> TovVirtualList::dividerRects() const
{
    QList<QRect> rects;
    for (const QWidget* row : rows()) {
        const qsizetype index = indexOf(row);
        if (index + 1 < m_items.size())
            rects.append({ m_dividerInset, top(index + 1) - m_spacing, width() - m_dividerInset, m_spacing });
    }
    return rects;
}

// --- Heights

int TovVirtualList::itemHeight(qsizetype index, int width) const
{
    const Item& item = m_items.at(index);
    const auto measured = m_measured.constFind(item.id);
    if (measured != m_measured.cend() && measured->revision == item.revision && measured->width == width)
        return measured->height;
    return m_estimate(index, width);
}

int TovVirtualList::totalHeight(int width) const
{
    if (m_items.isEmpty())
        return 0;
    if (width == m_layoutWidth && m_heights.size() == size_t(m_items.size()))
        return m_offsets.back() - m_spacing;
    if (width != m_hintWidth) {
        qint64 total = qint64(m_spacing) * (m_items.size() - 1);
        for (qsizetype i = 0; i < m_items.size(); ++i)
            total += itemHeight(i, width);
        m_hintWidth = width;
        m_hintHeight = int(std::min<qint64>(total, QWIDGETSIZE_MAX));
    }
    return m_hintHeight;
}

void TovVirtualList::computeHeights()
{
    if (m_layoutWidth == width() && m_heights.size() == size_t(m_items.size()))
        return;
    m_layoutWidth = width();
    m_heights.resize(size_t(m_items.size()));
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_heights[size_t(i)] = itemHeight(i, m_layoutWidth);
    computeOffsets();
}

void TovVirtualList::computeOffsets()
{
    m_offsets.resize(m_heights.size() + 1);
    int y = 0;
    for (size_t i = 0; i < m_heights.size(); ++i) {
        m_offsets[i] = y;
        y += m_heights[i] + m_spacing;
    }
    m_offsets.back() = y;
}

// The item at `y`, the gap after an item counting as the item's; the first
// or the last item for a `y` before or after them all.
qsizetype TovVirtualList::itemAt(int y) const
{
    const auto end = m_offsets.begin() + qsizetype(m_heights.size());
    const auto after = std::upper_bound(m_offsets.begin(), end, y);
    return std::max<qsizetype>(0, (after - m_offsets.begin()) - 1);
}

int TovVirtualList::heightForWidth(int width) const
{
    return totalHeight(width);
}

QSize TovVirtualList::sizeHint() const
{
    return { 0, totalHeight(width()) };
}

// The height comes from heightForWidth(): no minimum that a layout could
// keep from a width the list no longer has.
QSize TovVirtualList::minimumSizeHint() const
{
    return { 0, 0 };
}

// --- Rows

// The part of the list in view of the page, empty while the list is hidden.
QRect TovVirtualList::viewRect() const
{
    if (!isVisible() || m_items.isEmpty())
        return {};
    const QRect view(mapFrom(m_viewport, QPoint(0, 0)), m_viewport->size());
    return view.intersected(QRect(0, 0, width(), totalHeight(width())));
}

void TovVirtualList::layoutRows()
{
    if (!m_viewport || !m_bar)
        return;
    if (m_laying) {
        m_layAgain = true;
        return;
    }
    QScopedValueRollback laying(m_laying, true);
    // A pass that measures new heights or scrolls the page may bring other
    // items into view: again until the rows in view are settled.
    for (int pass = 0; pass < 8; ++pass) {
        m_layAgain = false;
        if (!layoutPass() && !m_layAgain)
            break;
    }
    placeRows();
}

// Binds and measures the items in view and one beyond each end; frees the
// other rows. Answers whether a height changed.
bool TovVirtualList::layoutPass()
{
    computeHeights();
    const QRect view = viewRect();
    QSet<QUuid> shown;
    bool changed = false;
    int shift = 0;
    if (!view.isEmpty()) {
        const qsizetype anchor = itemAt(view.top());
        qsizetype index = std::max<qsizetype>(0, anchor - 1);
        int y = top(index);
        for (; index < m_items.size(); ++index) {
            Row& row = bindRow(index);
            shown.insert(row.id);
            Measured& measured = m_measured[row.id];
            if (measured.width != m_layoutWidth || measured.revision != row.revision) {
                measured = { row.revision, m_layoutWidth, rowHeight(row.widget, m_layoutWidth) };
            }
            int& height = m_heights[size_t(index)];
            if (measured.height != height) {
                // What lies above the first item in view moves it: the page
                // follows, so that it stays where it is.
                if (index < anchor)
                    shift += measured.height - height;
                height = measured.height;
                changed = true;
            }
            // One item beyond the end of the view, then no more.
            if (y >= view.bottom() + 1 + shift)
                break;
            y += height + m_spacing;
        }
    }
    if (changed) {
        computeOffsets();
        m_hintWidth = -1;
        updateGeometry();
    }

    const QList<QUuid> bound = m_rows.keys();
    for (const QUuid& id : bound) {
        // A row that holds the focus stays with its item, out of view.
        if (!shown.contains(id) && !(m_indexOf.contains(id) && holdsFocus(m_rows.value(id).widget)))
            releaseRow(id);
    }

    if (shift != 0) {
        m_scrollTarget = m_scrollTarget.value_or(m_bar->value()) + shift;
        applyScrollTarget();
    }
    return changed;
}

TovVirtualList::Row& TovVirtualList::bindRow(qsizetype index)
{
    const Item& item = m_items.at(index);
    auto found = m_rows.find(item.id);
    if (found != m_rows.end()) {
        if (found->revision != item.revision) {
            m_bind(found->widget, index);
            settleLayouts(found->widget);
            found->revision = item.revision;
        }
        return *found;
    }
    QWidget* widget = m_spare.isEmpty() ? m_make(this) : m_spare.takeLast();
    m_bind(widget, index);
    settleLayouts(widget);
    widget->setGeometry(0, top(index), width(), m_heights[size_t(index)]);
    widget->show();
    return *m_rows.insert(item.id, Row { widget, item.id, item.revision });
}

void TovVirtualList::releaseRow(const QUuid& id)
{
    const Row row = m_rows.take(id);
    if (!row.widget)
        return;
    row.widget->hide();
    m_spare.append(row.widget);
}

void TovVirtualList::placeRows()
{
    const QList<QWidget*> ordered = rows();
    for (QWidget* widget : ordered) {
        const qsizetype index = indexOf(widget);
        widget->setGeometry(0, top(index), width(), m_heights[size_t(index)]);
    }
    // The Tab key goes from row to row in the order they are shown.
    if (ordered != m_tabOrder) {
        m_tabOrder = ordered;
        QWidget* previous = nullptr;
        for (QWidget* widget : ordered) {
            for (QWidget* stop : tabStops(widget)) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
}

// --- Scrolling

void TovVirtualList::followScrollBar(int value)
{
    if (!m_scrolling) {
        // Scrolled by the person: the view is where they put it.
        m_scrollTarget.reset();
        m_atEnd = m_bar->maximum() > 0 && value == m_bar->maximum();
    }
    layoutRows();
}

// Scrolls the page to where it keeps the view still, once its height allows.
void TovVirtualList::applyScrollTarget()
{
    QScrollBar* bar = m_bar;
    if (!bar)
        return;
    std::optional<int> value;
    if (m_atEnd) {
        value = bar->maximum();
        m_scrollTarget.reset();
    } else if (m_scrollTarget && *m_scrollTarget >= bar->minimum() && *m_scrollTarget <= bar->maximum()) {
        value = m_scrollTarget;
        m_scrollTarget.reset();
    }
    if (value && *value != bar->value()) {
        QScopedValueRollback scrolling(m_scrolling, true);
        bar->setValue(*value);
    }
}

// --- Keyboard

qsizetype TovVirtualList::focusedIndex() const
{
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row) {
        if (holdsFocus(row->widget))
            return m_indexOf.value(row.key(), -1);
    }
    return -1;
}

bool TovVirtualList::moveFocus(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= ~Qt::KeypadModifier;
    if (m_items.isEmpty() || !m_viewport || !m_bar || !isVisible()
        || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier))
        return false;
    computeHeights();
    const qsizetype last = m_items.size() - 1;
    const qsizetype from = focusedIndex();
    const int page = std::max(1, m_viewport->height());
    // From outside the list, the paging starts at what is in view.
    const int fromTop = from >= 0 ? top(from) : std::max(0, viewRect().top());
    qsizetype to = 0;
    switch (key) {
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    case Qt::Key_PageDown:
        to = std::clamp(itemAt(fromTop + page), std::min(from + 1, last), last);
        break;
    case Qt::Key_PageUp:
        to = from < 0 ? 0 : std::clamp(itemAt(std::max(0, fromTop - page)), qsizetype(0), std::max<qsizetype>(0, from - 1));
        break;
    default:
        return false;
    }
    focusItem(to, key == Qt::Key_End || key == Qt::Key_PageDown);
    return true;
}

// Scrolls the page to show the item at `index` (its bottom at the view's
// bottom, or its top at the view's top) and gives its first control the
// focus, with its ring.
void TovVirtualList::focusItem(qsizetype index, bool alignBottom)
{
    // Measuring the rows as they come into view can move the item: twice.
    for (int pass = 0; pass < 2; ++pass) {
        const int listTop = m_bar->value() - mapFrom(m_viewport, QPoint(0, 0)).y();
        const int itemTop = listTop + top(index);
        const int itemBottom = itemTop + m_heights[size_t(index)];
        const int viewHeight = m_viewport->height();
        int value = m_bar->value();
        if (itemTop < value || itemBottom > value + viewHeight)
            value = alignBottom && m_heights[size_t(index)] < viewHeight ? itemBottom - viewHeight : itemTop;
        m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
        layoutRows();
    }
    const QWidget* row = m_rows.value(m_items.at(index).id).widget;
    for (QWidget* stop : row ? tabStops(const_cast<QWidget*>(row)) : QList<QWidget*>()) {
        if (stop->isVisibleTo(row) && stop->isEnabled()) {
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            stop->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TovVirtualList::keyPressEvent(QKeyEvent* event)
{
    // The keys a row's controls leave to the list.
    if (focusedIndex() >= 0 && moveFocus(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// --- Events

bool TovVirtualList::eventFilter(QObject* watched, QEvent* event)
{
    // Only the page's own viewport: the page may be on its way out.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        layoutRows();
    return QWidget::eventFilter(watched, event);
}

void TovVirtualList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutRows();
}

void TovVirtualList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void TovVirtualList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    layoutRows();
}

void TovVirtualList::paintEvent(QPaintEvent* event)
{
    if (!m_dividerColor.isValid() || m_spacing <= 0 || m_items.size() < 2 || m_heights.size() != size_t(m_items.size()))
        return;
    QPainter painter(this);
    const qsizetype first = itemAt(event->rect().top());
    const qsizetype last = std::min(itemAt(event->rect().bottom()), m_items.size() - 2);
    for (qsizetype index = first; index <= last; ++index)
        painter.fillRect(
            QRect(m_dividerInset, top(index + 1) - m_spacing, width() - m_dividerInset, m_spacing), m_dividerColor);
}
