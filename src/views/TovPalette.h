#pragma once

#include <QColor>

// The colours every page is drawn with. Each is built once, on first use, and
// read-only afterwards (function-local constants, safe from any thread).
class TovPalette {
public:
    TovPalette() = delete;

    // Warm off-white ground of the page area, the sheets and small inset panels.
    static const QColor& canvas();
    // Ground of the main window's sidebar and of some walkthrough panels.
    static const QColor& sidebar();
    // The default text colour.
    static const QColor& ink();
    // Secondary text and icons.
    static const QColor& muted();
    // Tint, eyebrows, primary buttons, recording marks.
    static const QColor& accent();
    // One-point dividers and the outlines of cards and fields.
    static const QColor& line();

    // The desktop's standard colours, for the few places that name them
    // (errors, granted permissions, window dots, switches).
    static const QColor& systemRed();
    static const QColor& systemOrange();
    static const QColor& systemGreen();
    static const QColor& systemBlue();

    // `color` at the given opacity (0 to 1), multiplied with its own.
    static QColor withOpacity(const QColor& color, qreal opacity);
};
