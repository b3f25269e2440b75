#pragma once

#include "views/TovPage.h"

#include <QAbstractButton>

// One page row of the main window's sidebar: the page's symbol, its title and,
// when set, a small count at the trailing edge. The selected row is drawn in
// ink on a white rounded ground, the others in the muted colour. The whole
// row takes clicks.
class TovSidebarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TovSidebarButton(TovPage page, QWidget* parent = nullptr);

    TovPage page() const { return m_page; }
    // The selected row is checked; a click selects, it never unselects.
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    // The trailing count; empty for none.
    QString count() const { return m_count; }
    void setCount(const QString& count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the focus ring is drawn: the keyboard brought the focus here.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 11;
    static constexpr int spacing = 12;
    static constexpr int symbolWidth = 18;
    static constexpr qreal cornerRadius = 9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void nextCheckState() override;

private:
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
    TovPage m_page;
    QString m_count;
};
