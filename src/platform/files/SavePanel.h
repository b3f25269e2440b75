#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The desktop's dialog that asks where to save a file. Main thread only.
class SavePanel {
public:
    virtual ~SavePanel() = default;

    // Asks the user where to save a plain-text file, proposing `fileName` and
    // letting the user create folders. While the dialog is open the rest of
    // the application cannot be used, but the main loop goes on. Answers the
    // chosen path, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseTextFile(const QString& fileName) = 0;
};
