#pragma once

class QFocusEvent;
class QKeyEvent;
class QPainter;
class QRectF;
class QWidget;

// When the pages' own controls show their focus ring: only when the user
// moved the focus there with Tab or Shift+Tab, or it came back there from a
// sheet or another window while the user was on the keyboard. Qt also
// reports a move "by Tab" when it passes the focus on from a control that
// was hidden (a page left, a banner dismissed); that move shows no ring.
namespace TovFocus {

// Whether the focus that `event` brings to `widget` came from the keyboard.
bool cameByKeyboard(const QWidget& widget, const QFocusEvent& event);

// Gives the focus back to `control`, which opened `sheet`, now closed. When
// the user worked with the keyboard, in the window or in the sheet, the
// control shows its focus ring, so that they see where they are.
void giveBack(QWidget& control, const QWidget& sheet);

// In a sheet or dialog, and in the main window, Return and Enter press the
// button that has the focus, whichever it is: Cancel cancels, "Add another
// variant" adds a row. Only where no button has the focus (a text field) do
// they fall to the dialog, which presses its default button. Answers
// whether `event`, which reached `dialog`, pressed a button.
bool pressFocusedButton(QWidget& dialog, QKeyEvent& event);

// The focus ring: a line of ringWidth in the ring colour, on whole pixels,
// whose outer edge is `outer` (a rounded rectangle of `radius`). Drawn at
// full opacity whatever the painter's.
void paintRing(QPainter& painter, const QRectF& outer, qreal radius);
inline constexpr int ringWidth = 2;

} // namespace TovFocus
