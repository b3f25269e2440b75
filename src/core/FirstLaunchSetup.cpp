/*
 * Reads and writes the single boolean that decides whether the first-launch walkthrough appears;
 * the caller passes the QSettings, so the same calls work on any settings store.
 */
#include "FirstLaunchSetup.h"

#include <QSettings>

QString FirstLaunchSetup::completionKey()
{
    return QStringLiteral("Tovaly.didCompleteSetup");
}

std::unique_ptr<QSettings> FirstLaunchSetup::standardDefaults()
{
    return std::make_unique<QSettings>(QStringLiteral("Tovaly"), QStringLiteral("Tovaly"));
}

bool FirstLaunchSetup::shouldPresent(const QSettings& defaults)
{
    return !defaults.value(completionKey(), false).toBool();
}

void FirstLaunchSetup::complete(QSettings& defaults)
{
    defaults.setValue(completionKey(), true);
    // sync writes the flag to storage now rather than at QSettings' later flush.
    defaults.sync();
}
