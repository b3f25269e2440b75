#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A button in the plain style: its symbol and title alone, without a bezel,
// in one colour. Held down it dims; disabled it fades. The title is plain
// text. Used for the small text buttons and the icon buttons of the pages.
class TovPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    // `symbol` is a TovIcons name (empty for none), `title` may be empty for
    // an icon-only button (give it an accessible name then).
    TovPlainButton(const QString& symbol, const QString& title, const QFont& font, const QColor& color,
        QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The side of the symbol's box; by default the box that suits the font.
    void setSymbolSize(qreal side);
    // Extra space around the content that still takes clicks.
    void setPadding(const QMargins& padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the focus ring is drawn: the keyboard brought the focus here.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    static constexpr int symbolSpacing = 5;
    static constexpr qreal pressedOpacity = 0.6;
    static constexpr qreal disabledOpacity = 0.4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
    QString m_symbol;
    QColor m_color;
    qreal m_symbolSize;
    QMargins m_padding;
};
