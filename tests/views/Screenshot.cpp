/*
 * Grabs the widget's current drawing and writes it as a PNG, only when a screenshot folder is
 * configured.
 */
#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Creates the folder and any missing parents first, so a folder that does not exist yet still
    // works.
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
