#pragma once

#include <QString>

class QWidget;

// Writes `widget` as it is drawn now to <name>.png in the folder named by the
// environment variable TOVALY_SCREENSHOT_DIR; does nothing when it is not set.
// For looking at the pages, never for checking them.
void saveScreenshot(QWidget& widget, const QString& name);
