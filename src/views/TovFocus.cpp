#include "views/TovFocus.h"

#include <QFocusEvent>
#include <QWidget>

bool TovFocus::cameByKeyboard(const QWidget& widget, const QFocusEvent& event)
{
    // Qt marks the window when a Tab key press moves the focus in it, and
    // clears the mark at the next mouse press.
    return (event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason)
        && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}
