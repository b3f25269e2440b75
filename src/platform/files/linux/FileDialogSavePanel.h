#pragma once

#include "platform/files/SavePanel.h"

// The save dialog of Qt Widgets (the desktop's own dialog where Qt has one),
// application-modal, for plain-text files.
class FileDialogSavePanel final : public SavePanel {
public:
    QCoro::Task<std::optional<QString>> chooseTextFile(const QString& fileName) override;
};
