#pragma once

#include "views/TovButtonStyle.h"

// The compact push buttons of the settings page and the walkthrough, in one
// size whatever their look: a bordered button (ink text on white with a thin
// outline) or a prominent one (white text on the accent colour). The title
// is padded 12 by 5 in a rounded rectangle; a pressed button darkens. A
// disabled bordered button is drawn faded as a whole; a disabled prominent
// one stands for something already done: a faint accent tint without a
// border, its title in a deep accent that reads well on it.
class TovBorderedButtonStyle : public TovButtonStyle {
    Q_OBJECT
public:
    // `destructive`: white text on red, for an action that cannot be undone.
    enum class Look { bordered, prominent, destructive };

    explicit TovBorderedButtonStyle(Look look);

    // Gives `button` this style (owned by the button).
    static void apply(QPushButton* button, Look look = Look::bordered);

    Look look() const { return m_look; }

    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 5;
    static constexpr int minimumHeight = 24;
    static constexpr qreal cornerRadius = 6;
    static constexpr qreal settledTintOpacity = 0.1;
    // The title colour of a disabled prominent button.
    static QColor settledText();
    // The ground of a destructive button.
    static QColor destructiveRed();

    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

protected:
    void drawButton(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const override;
    QSize buttonSize(const QStyleOptionButton* button, const QSize& contentsSize) const override;
    bool fadesWhenDisabled(const QStyleOptionButton& button) const override;

private:
    Look m_look;
};
