#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QVBoxLayout;

// A rounded box with continuous corners: a fill, a one-pixel outline in the
// line colour over it, and its content padded inside. The library pages use
// it for the dictionary's list, the snippet text and the scratchpad.
class TovOutlinedBox : public QWidget {
    Q_OBJECT
public:
    TovOutlinedBox(const QColor& fill, qreal cornerRadius, int padding, QWidget* parent = nullptr);

    // The layout that holds the content.
    QVBoxLayout* contentLayout() const { return m_layout; }
    // Puts a text editor in the box, without a frame or a ground of its own,
    // so that the box's ground shows through. While the editor has the focus
    // the box shows it, as a text field does, with a ring in the tint.
    void addEditor(QAbstractScrollArea* editor);
    // Whether the focus ring is drawn: the box's editor has the focus.
    bool showsFocusRing() const;

    static constexpr qreal focusRingWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractScrollArea> m_editor;
    QColor m_fill;
    qreal m_radius;
    QVBoxLayout* m_layout;
};
