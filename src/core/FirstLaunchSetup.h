#pragma once

#include <QString>
#include <memory>

class QSettings;

// The persisted flag that says whether the first-launch walkthrough was
// finished or skipped. The settings object is passed in: the app uses
// standardDefaults(), tests a QSettings on a file of their own.
namespace FirstLaunchSetup {

// "Tovaly.didCompleteSetup"
QString completionKey();
// The application's own settings (organization "Tovaly", application
// "Tovaly"; on Linux ~/.config/Tovaly/Tovaly.conf).
std::unique_ptr<QSettings> standardDefaults();

// True unless the flag stored under the key is true; a missing key and a
// stored false read alike.
bool shouldPresent(const QSettings& defaults);
// Stores true under the key and writes it out at once. The flag is never cleared.
void complete(QSettings& defaults);

} // namespace FirstLaunchSetup
