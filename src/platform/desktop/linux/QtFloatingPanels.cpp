#include "platform/desktop/linux/QtFloatingPanels.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

FloatingPanels::Screen describe(const QScreen* screen)
{
    return { screen->geometry(), screen->availableGeometry() };
}

// A frameless tool window that stays on top, does not accept the focus, is
// shown without activation and lets the mouse through. It bypasses the window
// manager: a managed window would sit in a frame of the window manager's that
// catches the clicks, and unmanaged it is on every desktop and never focused.
void makeFloating(QWidget& window)
{
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setFocusPolicy(Qt::NoFocus);
}

} // namespace

QtFloatingPanels::QtFloatingPanels(IndicatorFactory makeIndicator)
    : m_makeIndicator(std::move(makeIndicator))
{
}

std::unique_ptr<IndicatorPanel> QtFloatingPanels::createIndicatorPanel()
{
    std::unique_ptr<IndicatorPanel> panel = m_makeIndicator();
    if (auto* window = dynamic_cast<QWidget*>(panel.get()))
        makeFloating(*window);
    return panel;
}

QPoint QtFloatingPanels::pointerPosition() const
{
    return QCursor::pos();
}

QList<FloatingPanels::Screen> QtFloatingPanels::screens() const
{
    QList<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(describe(screen));
    return screens;
}

std::optional<FloatingPanels::Screen> QtFloatingPanels::primaryScreen() const
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return describe(screen);
    return std::nullopt;
}
