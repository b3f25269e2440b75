#pragma once

#include <QColor>
#include <QWidget>

// A plain ground of one colour behind the widgets laid out on it: the whole
// rectangle, or a rounded rectangle with continuous corners.
class TovGround : public QWidget {
    Q_OBJECT
public:
    explicit TovGround(const QColor& color, qreal cornerRadius = 0, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_radius;
};
