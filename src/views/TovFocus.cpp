#include "views/TovFocus.h"

#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

bool TovFocus::cameByKeyboard(const QWidget& widget, const QFocusEvent& event)
{
    // Qt marks the window when a Tab key press moves the focus in it, and
    // clears the mark at the next mouse press.
    const Qt::FocusReason reason = event.reason();
    return (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ActiveWindowFocusReason)
        && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void TovFocus::giveBack(QWidget& control, const QWidget& sheet)
{
    QWidget* window = control.window();
    const bool keyboard
        = window->testAttribute(Qt::WA_KeyboardFocusChange) || sheet.window()->testAttribute(Qt::WA_KeyboardFocusChange);
    window->setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
    // A move by Tab as far as the ring is concerned; the window, not yet
    // active again, may instead report it as its activation.
    control.setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool TovFocus::pressFocusedButton(QWidget& dialog, QKeyEvent& event)
{
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(dialog.focusWidget());
    if (!button || !button->isEnabled() || !button->isVisible() || !dialog.isAncestorOf(button))
        return false;
    event.accept();
    button->click();
    return true;
}

void TovFocus::paintRing(QPainter& painter, const QRectF& outer, qreal radius)
{
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TovPalette::focusRing(), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TovShape::strokeOutline(outer, radius, ringWidth));
    painter.restore();
}
