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
// Secondary text and icons; reads at 4.5 : 1 or more on every ground.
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

// The standard green and red deepened (same hue and saturation, less
// value) so that a status text on the light grounds reads at 4.5 : 1 or more:
// granted permissions, failures, validation messages.
const QColor& successText();
const QColor& failureText();
// The ring round a control that has the keyboard focus: the accent in full,
// 3 : 1 or more against every ground it is drawn on.
const QColor& focusRing();

// `color` at the given opacity (0 to 1), multiplied with its own.
QColor withOpacity(const QColor& color, qreal opacity);

} // namespace TovPalette
