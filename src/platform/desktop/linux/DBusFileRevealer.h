#pragma once

#include "platform/desktop/FileRevealer.h"

#include <QObject>

// Asks the desktop's file manager to show the file selected
// (org.freedesktop.FileManager1.ShowItems on the session bus); when no file
// manager answers, opens the file's folder with the desktop's default handler.
// Nothing waits for the answer.
class DBusFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    using QObject::QObject;

    void revealFile(const QString& path) override;
};
