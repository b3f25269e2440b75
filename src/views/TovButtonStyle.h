#pragma once

#include <QProxyStyle>

class QPushButton;
class QStyleOptionButton;

// What the pages' own push button styles share: the style draws the whole
// button (antialiased, in the button's font, faded as a whole while it is
// disabled) and sizes it around its contents, so the platform's margins,
// frame and press shift are none; the button follows the pointer for its
// hover look. Each button gets a style of its own, which it owns.
class TovButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

    static constexpr qreal disabledOpacity = 0.4;

protected:
    TovButtonStyle();

    // Gives `button` the style, which the button then owns.
    static void install(QPushButton* button, TovButtonStyle* style);

    // Draws the whole button.
    virtual void drawButton(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const = 0;
    // The size of a button around its contents (its text and icon); the
    // button's options, when there are any.
    virtual QSize buttonSize(const QStyleOptionButton* button, const QSize& contentsSize) const = 0;

    // Whether the whole button is drawn faded while it is disabled; a style
    // that draws a disabled look of its own answers false.
    virtual bool fadesWhenDisabled(const QStyleOptionButton&) const { return true; }
    // Whether the keyboard brought the focus to the button, which shows it.
    static bool showsFocusRing(const QStyleOptionButton& button);
    // How the title is drawn: on one line, its shortcut underlined when the
    // platform shows shortcuts.
    int titleFlags(const QStyleOptionButton& button, const QWidget* widget) const;
};
