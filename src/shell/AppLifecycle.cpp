#include "shell/AppLifecycle.h"

#include "views/AppBrandIcon.h"

#include <QApplication>

void AppLifecycle::applicationStarted(QApplication& application)
{
    const QIcon icon = AppBrandIcon::applicationIcon();
    if (!icon.isNull())
        application.setWindowIcon(icon);
    application.setQuitOnLastWindowClosed(quitOnLastWindowClosed());
}
