/*
 * Applies the launch-time setup to the application: the scroll-bar style, the brand icon when it
 * loads, and staying alive without windows.
 */
#include "shell/AppLifecycle.h"

#include "views/AppBrandIcon.h"
#include "views/TovScrollBarStyle.h"

#include <QApplication>

void AppLifecycle::applicationStarted(QApplication& application)
{
    TovScrollBarStyle::install(application);
    const QIcon icon = AppBrandIcon::applicationIcon();
    if (!icon.isNull())
        application.setWindowIcon(icon);
    application.setQuitOnLastWindowClosed(quitOnLastWindowClosed());
}
