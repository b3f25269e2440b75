#pragma once

#include "platform/files/FolderFiles.h"

// FolderFiles on the system calls that take a folder's descriptor (openat,
// fstatat, renameat, unlinkat), each with O_NOFOLLOW or AT_SYMLINK_NOFOLLOW.
// Plain POSIX, so the doubles of the tests can sit on it too.
class PosixFolderFiles : public FolderFiles {
public:
    // The one every user shares when the platform names none.
    static PosixFolderFiles& shared();

    int openFolder(const QString& path) override;
    int openFolderIn(int folder, const QString& name) override;
    void close(int descriptor) override;
    Kind kind(int folder, const QString& name) override;
    QList<Entry> entries(int folder) override;
    std::optional<QByteArray> read(int folder, const QString& name, qsizetype limit) override;
    int create(int folder, const QString& name, const QByteArray& data) override;
    int rename(int folder, const QString& from, const QString& to) override;
    int remove(int folder, const QString& name) override;
};

struct Platform;

// The platform's folder files, or the real ones when it names none.
FolderFiles& folderFilesOf(const Platform& platform);
