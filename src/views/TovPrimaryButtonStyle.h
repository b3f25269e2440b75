#pragma once

#include "views/TovButtonStyle.h"

// The filled button of the pages: a white semibold label padded 18 by 11 on an
// accent ground with rounded corners. The ground dims to 0.75 while the button
// is held down; a disabled button is drawn faded as a whole, so that it reads
// as unavailable.
class TovPrimaryButtonStyle : public TovButtonStyle {
    Q_OBJECT
public:
    TovPrimaryButtonStyle();

    // Gives `button` this style (owned by the button) and the style's font.
    static void apply(QPushButton* button);

    static constexpr int horizontalPadding = 18;
    static constexpr int verticalPadding = 11;
    static constexpr qreal cornerRadius = 9;
    static constexpr qreal pressedOpacity = 0.75;
    static constexpr int iconSpacing = 6;

    void polish(QWidget* widget) override;
    using TovButtonStyle::polish;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

protected:
    void drawButton(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const override;
    QSize buttonSize(const QStyleOptionButton* button, const QSize& contentsSize) const override;
};
