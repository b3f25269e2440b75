/*
 * Carries out FolderFiles with POSIX calls made relative to a folder's descriptor. Names become
 * bytes through Qt's file-name encoding, and every lookup inside a folder refuses to follow a
 * link. Failures come back as errno values, or as missing or none. create writes and flushes a new
 * file, and unlinks it again if any step fails; rename flushes the folder after the move.
 */
#include "platform/files/PosixFolderFiles.h"

#include "platform/Platform.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Callers pass modes from fstatat with AT_SYMLINK_NOFOLLOW, so a link shows up as a link; sockets,
// FIFOs and devices all fall to other.
FolderFiles::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderFiles::Kind::file;
    if (S_ISDIR(mode))
        return FolderFiles::Kind::folder;
    if (S_ISLNK(mode))
        return FolderFiles::Kind::link;
    return FolderFiles::Kind::other;
}

} // namespace

PosixFolderFiles& PosixFolderFiles::shared()
{
    // Built on the first call; C++ runs this initialisation once even when callers arrive on
    // several threads.
    static PosixFolderFiles files;
    return files;
}

int PosixFolderFiles::openFolder(const QString& path)
{
    return ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int PosixFolderFiles::openFolderIn(int folder, const QString& name)
{
    return ::openat(folder, encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void PosixFolderFiles::close(int descriptor)
{
    // A negative descriptor, such as the -1 from a failed open, is ignored.
    if (descriptor >= 0)
        ::close(descriptor);
}

FolderFiles::Kind PosixFolderFiles::kind(int folder, const QString& name)
{
    struct stat status {};
    // Any failure, not only a name that does not exist, answers missing.
    if (::fstatat(folder, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::missing;
    return kindOf(status.st_mode);
}

QList<FolderFiles::Entry> PosixFolderFiles::entries(int folder)
{
    QList<Entry> found;
    // The listing gets a descriptor of its own, which closedir closes.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return found;
    // When fdopendir fails, the descriptor is still the caller's to close.
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // An entry that vanishes between readdir and fstatat is dropped rather than listed as
        // missing.
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        found.append({ QFile::decodeName(name), kindOf(status.st_mode) });
    }
    ::closedir(directory);
    return found;
}

std::optional<QByteArray> PosixFolderFiles::read(int folder, const QString& name, qsizetype limit)
{
    // O_NONBLOCK stops the open of a FIFO from waiting for a writer; fstat then turns away
    // anything that is not a regular file.
    const int file = ::openat(folder, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> data;
    // With limit 4096, a 100-byte file fills 100 bytes, gets 0 on the next read and is truncated
    // to 100. A read error keeps what came before it, and limit 0 answers an empty array, not
    // none.
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray buffer(limit, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < limit) {
            const ssize_t got = ::read(file, buffer.data() + filled, size_t(limit - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        buffer.truncate(filled);
        data = buffer;
    }
    ::close(file);
    return data;
}

int PosixFolderFiles::create(int folder, const QString& name, const QByteArray& data)
{
    const QByteArray path = encoded(name);
    // O_EXCL makes an existing name, a link included, fail with EEXIST instead of being
    // overwritten.
    const int file = ::openat(folder, path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return errno;
    int error = 0;
    for (qsizetype written = 0; written < data.size() && !error;) {
        const ssize_t done = ::write(file, data.constData() + written, size_t(data.size() - written));
        // A write may take only part of the data; an EINTR is retried.
        if (done < 0 && errno != EINTR)
            error = errno;
        else if (done > 0)
            written += done;
    }
    if (!error && ::fsync(file) != 0)
        error = errno;
    if (::close(file) != 0 && !error)
        error = errno;
    // Only this call's own file is removed, since O_EXCL ensured the name did not exist before.
    if (error)
        ::unlinkat(folder, path.constData(), 0);
    return error;
}

int PosixFolderFiles::rename(int folder, const QString& from, const QString& to)
{
    if (::renameat(folder, encoded(from).constData(), folder, encoded(to).constData()) != 0)
        return errno;
    // Durable before whatever the caller does next.
    ::fsync(folder);
    return 0;
}

int PosixFolderFiles::remove(int folder, const QString& name)
{
    const QByteArray path = encoded(name);
    struct stat status {};
    // The kind decides the unlink flag: a folder needs AT_REMOVEDIR, while a link to a folder is
    // not followed and is removed as a link.
    if (::fstatat(folder, path.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (::unlinkat(folder, path.constData(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return errno;
    return 0;
}

FolderFiles& folderFilesOf(const Platform& platform)
{
    return platform.folderFiles ? *platform.folderFiles : PosixFolderFiles::shared();
}
