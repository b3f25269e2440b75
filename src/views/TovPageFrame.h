#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The frame of the scrolling pages (Home, History, Dictionary, Snippets,
// Settings): a vertical scrolling area holding one leading-aligned column,
// padded 36 on every side, at most 1050 wide and centred in the area. A page
// adds its rows to column(); they stay at the top when the page is short.
class TovPageFrame : public QScrollArea {
    Q_OBJECT
public:
    // `spacing` is the space between the column's rows (25; the Home page 26).
    explicit TovPageFrame(int spacing = 25, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    // The widget that holds the column (at most 1050 wide).
    QWidget* columnWidget() const { return m_columnWidget; }

    static constexpr int padding = 36;
    static constexpr int maximumColumnWidth = 1050;

protected:
    // Home, End, Page Up and Page Down that the page's controls leave: on a
    // page with a list they move the focus through the list.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
};
