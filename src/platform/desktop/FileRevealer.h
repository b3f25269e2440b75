#pragma once

#include <QString>

// Shows a file in the desktop's file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    // Opens a file manager window with the file selected, or at least its
    // folder. Nothing is reported.
    virtual void revealFile(const QString& path) = 0;
};
