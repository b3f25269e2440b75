#include "shell/AppLifecycle.h"

#include "views/AppBrandIcon.h"

#include <QApplication>

void AppLifecycle::applicationDidFinishLaunching(QApplication& application)
{
    const QIcon icon = AppBrandIcon::applicationIcon();
    if (!icon.isNull())
        application.setWindowIcon(icon);
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
