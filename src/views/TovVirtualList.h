#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractScrollArea;

// A list of many items one under the other, inside a page that scrolls as a
// whole, that makes widgets only for the items in view: a few rows, bound
// again to other items as the page scrolls. The list is as tall as all its
// items: each item's height is measured on its row at the list's width when
// the item comes into view (remembered per item and width), and estimated
// until then. When a measured height replaces an estimate above what is in
// view, the page scrolls by the difference, so that what is in view stays
// still; a page scrolled to its very end stays at its end.
class TovVirtualList : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QUuid id;
        // Changes whenever what the item shows changes; its row is then
        // bound again and its height measured again.
        size_t revision = 0;
    };
    // Makes an empty row, a child of `parent`.
    using MakeRow = std::function<QWidget*(QWidget* parent)>;
    // Shows the item at `index` on `row`.
    using BindRow = std::function<void(QWidget* row, qsizetype index)>;
    // The height the item at `index` is likely to have at `width`; asked for
    // every item whose height has not been measured at that width, so it
    // must be quick.
    using EstimateHeight = std::function<int(qsizetype index, int width)>;

    // `area` is the scrolling page the list lies in.
    TovVirtualList(QAbstractScrollArea* area, int spacing, MakeRow make, BindRow bind, EstimateHeight estimate,
        QWidget* parent = nullptr);

    // Replaces the items; the page keeps its place. The functions read the
    // items by their index: what they read must change together with the
    // items, before anything can lay the page out in between. Items that
    // share an id still have a row each.
    void setItems(const QList<Item>& items);
    qsizetype count() const { return m_items.size(); }

    // The rows bound to items, in item order: those in view, one beyond each
    // end of the view (so that the keyboard focus can move on to it), and
    // one that holds the focus.
    QList<QWidget*> rows() const;
    // The same, as the rows' own type.
    template <typename Row>
    QList<Row*> rowsAs() const
    {
        QList<Row*> typed;
        for (QWidget* row : rows())
            typed.append(static_cast<Row*>(row));
        return typed;
    }
    // The item that `row` shows; -1 for a row that shows none.
    qsizetype indexOf(const QWidget* row) const;

    // Draws a line of `color` across each gap between two items, from `inset`
    // after the leading edge to the trailing edge.
    void setDivider(const QColor& color, int inset);
    // The lines drawn between the rows bound to items.
    QList<QRect> dividerRects() const;

    // Home, End, Page Up and Page Down (also with Ctrl) move the keyboard
    // focus to the first, the last, or the item a view's height below or
    // above the item that has it (or, from outside the list, the top of the
    // view), scrolling the page to show it. Answers whether `key` was one
    // of them and the list has items.
    bool moveFocus(int key, Qt::KeyboardModifiers modifiers);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Measured {
        size_t revision = 0;
        int width = -1;
        int height = 0;
    };
    struct Row {
        QWidget* widget = nullptr;
        QUuid id;
        size_t revision = 0;
    };

    int itemHeight(qsizetype index, int width) const;
    int totalHeight(int width) const;
    void computeHeights();
    void computeOffsets();
    qsizetype itemAt(int y) const;
    int top(qsizetype index) const { return m_offsets[size_t(index)]; }
    QRect viewRect() const;

    qsizetype focusedIndex() const;
    void focusItem(qsizetype index, bool alignBottom);
    void layoutRows();
    bool layoutPass();
    Row& bindRow(qsizetype index);
    void releaseRow(const QUuid& id);
    void placeRows();
    void followScrollBar(int value);
    void applyScrollTarget();

    // The page's viewport and scroll bar; while the page is taken down they
    // may go before the list.
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    int m_spacing;
    MakeRow m_make;
    BindRow m_bind;
    EstimateHeight m_estimate;

    QList<Item> m_items;
    QHash<QUuid, qsizetype> m_indexOf;
    QHash<QUuid, Measured> m_measured;
    // At m_layoutWidth: the height of each item and the top of each (one
    // more: the end of the last item and its spacing).
    int m_layoutWidth = -1;
    std::vector<int> m_heights;
    std::vector<int> m_offsets;
    // The last total asked for at another width.
    mutable int m_hintWidth = -1;
    mutable int m_hintHeight = 0;

    QHash<QUuid, Row> m_rows;
    QList<QWidget*> m_spare;
    QList<QWidget*> m_tabOrder;

    QColor m_dividerColor;
    int m_dividerInset = 0;

    bool m_laying = false;
    bool m_layAgain = false;
    // The scroll position that keeps the view still once the page's height
    // allows it, and whether the view stays at the page's end.
    std::optional<int> m_scrollTarget;
    bool m_atEnd = false;
    bool m_scrolling = false;
};
