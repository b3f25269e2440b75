#include "platform/desktop/linux/QtFloatingPanels.h"

#include "platform/desktop/linux/IndicatorWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

FloatingPanels::Screen describe(const QScreen* screen)
{
    return { screen->geometry(), screen->availableGeometry() };
}

} // namespace

std::unique_ptr<IndicatorPanel> QtFloatingPanels::createIndicatorPanel()
{
    return std::make_unique<IndicatorWindow>();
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
