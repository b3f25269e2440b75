#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The frame of a scrolling page: a vertical scrolling area holding one
// leading-aligned column, padded 36 on every side, at most 1050 wide and
// centred in the area's width. The page adds its rows to column().
class TovPageFrame : public QScrollArea {
    Q_OBJECT
public:
    // `spacing` is the space between the column's rows (25 on most pages).
    explicit TovPageFrame(int spacing = 25, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    // The widget that holds the column (the scrolled content).
    QWidget* content() const { return m_content; }
    // Adds a row below the others, as wide as the column.
    void addRow(QWidget* row);
    // Pushes the rows added so far to the top when the page is shorter than the area.
    void addBottomStretch();

    static constexpr int padding = 36;
    static constexpr int maximumColumnWidth = 1050;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMargins();

    QWidget* m_content;
    QVBoxLayout* m_column;
};
