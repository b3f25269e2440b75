#pragma once

#include <QProxyStyle>

class QApplication;

// The application's style: the desktop's own, except for the scroll bars,
// which it draws in the pages' colours so that the thumb stands out from its
// track (3 : 1 or more) whatever the desktop's theme: a muted capsule on a
// faint band, darker under the pointer and while dragged, without arrow
// buttons. The bars keep the desktop's thickness.
class TovScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    TovScrollBarStyle();

    // Makes it the application's style.
    static void install(QApplication& application);

    // The band the thumb runs on, translucent over the page's ground; the
    // thumb at rest and under the pointer or dragged.
    static QColor track();
    static QColor thumb();
    static QColor activeThumb();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    static constexpr int thumbInset = 3;
};
