#pragma once

class QFocusEvent;
class QWidget;

// When the pages' own controls show their focus ring: only when the user
// moved the focus there with Tab or Shift+Tab. Qt also reports a move "by
// Tab" when it passes the focus on from a control that was hidden (a page
// left, a banner dismissed); that move shows no ring.
namespace TovFocus {

// Whether the focus that `event` brings to `widget` came from the keyboard.
bool cameByKeyboard(const QWidget& widget, const QFocusEvent& event);

} // namespace TovFocus
