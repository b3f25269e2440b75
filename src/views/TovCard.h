#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// Content on a card: padded 24, on a white rounded ground with a thin outline.
// The card spans the width it is given; content that cannot grow that wide
// stays at the card's leading edge.
class TovCard : public QWidget {
    Q_OBJECT
public:
    // The card takes ownership of `content`.
    explicit TovCard(QWidget* content = nullptr, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Replaces the content; the previous content is deleted.
    void setContent(QWidget* content);

    static constexpr int padding = 24;
    static constexpr qreal cornerRadius = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};
