#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Small file helpers for the library file tests.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// The permission bits of the file or folder (not following a final symbolic link).
mode_t permissions(const QString& path);
// Names in `folder` other than "." and "..".
QStringList entriesOf(const QString& folder);
