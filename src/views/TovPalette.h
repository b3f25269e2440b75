#pragma once

#include <QColor>

// The colours every page is drawn with. Each is built once, on first use, and
// read-only afterwards (function-local constants, safe from any thread).
namespace TovPalette {

// Warm off-white ground of the page area, the sheets and small inset panels.
const QColor& canvas();
// Ground of the main window's sidebar and of some walkthrough panels.
const QColor& sidebar();
// The default text colour.
const QColor& ink();
// Secondary text and icons.
const QColor& muted();
// Tint, eyebrows, primary buttons, recording marks.
const QColor& accent();
// One-point dividers and the outlines of cards and fields.
const QColor& line();

// The desktop's standard colours, for the few places that name them
// (errors, granted permissions, window dots, switches).
const QColor& systemRed();
const QColor& systemOrange();
const QColor& systemGreen();
const QColor& systemBlue();

// `color` at the given opacity (0 to 1), multiplied with its own.
QColor withOpacity(const QColor& color, qreal opacity);

} // namespace TovPalette
