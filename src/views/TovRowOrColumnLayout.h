#pragma once

#include <QLayout>
#include <QList>

// Lays its items out side by side when the row fits in the width it is given,
// else one under another; either way each item keeps its own preferred size
// and starts at the leading edge. Widening the layout again brings the row
// back.
class TovRowOrColumnLayout : public QLayout {
    Q_OBJECT
public:
    explicit TovRowOrColumnLayout(int rowSpacing, int columnSpacing, QWidget* parent = nullptr);
    ~TovRowOrColumnLayout() override;

    // Whether the items stand in a row at `width` (the layout's margins included).
    bool fitsInRow(int width) const;
    // Whether they do at the width they were last laid out at.
    bool isRow() const { return m_isRow; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> visibleItems() const;
    QSize extent(bool inRow) const;
    QSize rowSize() const;
    QSize columnSize() const;
    QSize withMargins(QSize size) const;

    QList<QLayoutItem*> m_items;
    int m_rowSpacing;
    int m_columnSpacing;
    bool m_isRow = true;
};
