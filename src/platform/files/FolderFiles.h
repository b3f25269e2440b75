#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The files of a folder that the application opened itself, named relative to
// the folder's descriptor. No call follows a symbolic link: a link is seen as
// a link, never as what it points to, so nothing reached through one is read,
// written or removed. Descriptors are plain integers owned by the caller.
//
// Each call that changes the disk is one step that a crash can come before or
// after, never inside (only `create` can leave a partly written file, under
// its own name).
class FolderFiles {
public:
    enum class Kind { missing, file, folder, link, other };
    struct Entry {
        QString name;
        Kind kind = Kind::missing;
    };

    virtual ~FolderFiles() = default;

    // Opens the folder at `path` (links on the way to it are followed: it is
    // the application's own folder). Answers the descriptor, or -1 with errno.
    virtual int openFolder(const QString& path) = 0;
    // Opens the folder `name` inside `folder`; a link there is not opened.
    // Answers the descriptor, or -1 with errno.
    virtual int openFolderIn(int folder, const QString& name) = 0;
    virtual void close(int descriptor) = 0;

    virtual Kind kind(int folder, const QString& name) = 0;
    virtual QList<Entry> entries(int folder) = 0;
    // At most `limit` bytes of the regular file `name`; none when it is not
    // one or cannot be read.
    virtual std::optional<QByteArray> read(int folder, const QString& name, qsizetype limit) = 0;

    // Each answers 0, or the errno of the failure.
    // A new file `name` (mode 0600) holding `data`, flushed to the disk.
    virtual int create(int folder, const QString& name, const QByteArray& data) = 0;
    // Renames `from` to `to` within `folder`, replacing a file `to`.
    virtual int rename(int folder, const QString& from, const QString& to) = 0;
    // Removes the file, link or empty folder `name`.
    virtual int remove(int folder, const QString& name) = 0;
};
