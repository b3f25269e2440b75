#include "OwnerOnlyFile.h"

#include "FileSystemError.h"

#include <QFile>
#include <QList>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t ownerOnlyFile = 0600;

QString quoted(const QString& path)
{
    return u'\u201C' + path + u'\u201D';
}

// Closes a descriptor when it leaves scope, unless it was closed already.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

void syncFolder(const QString& folder)
{
    // Makes the rename durable. The rename itself is already complete, so a
    // folder that cannot be synced is no failure.
    const Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// The name prefix of the auxiliary files of replacements of `path`.
QString auxiliaryPrefix(const QString& path)
{
    return u'.' + path.sliced(path.lastIndexOf(u'/') + 1) + u'.';
}

// Whether `name` is the prefix followed by the six characters mkostemp puts
// in place of "XXXXXX" (letters and digits).
bool isAuxiliaryName(const QString& name, const QString& prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

QString OwnerOnlyFile::parentFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.first(slash);
}

void OwnerOnlyFile::createFolders(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat status { };
    if (::stat(name.constData(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            FileSystemError::raise(QStringLiteral("The folder %1 could not be created").arg(quoted(folder)), ENOTDIR);
        return;
    }
    if (errno != ENOENT)
        FileSystemError::raise(QStringLiteral("The folder %1 could not be examined").arg(quoted(folder)), errno);
    createFolders(parentFolder(folder));
    // The mode is given to mkdir, so the folder is never open to others; the
    // umask can only take permissions away, and chmod then makes it exact.
    if (::mkdir(name.constData(), ownerOnlyFolder) != 0) {
        const int error = errno;
        // Made meanwhile by someone else: accepted like any existing folder.
        if (error == EEXIST && ::stat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return;
        FileSystemError::raise(QStringLiteral("The folder %1 could not be created").arg(quoted(folder)), error);
    }
    if (::chmod(name.constData(), ownerOnlyFolder) != 0)
        FileSystemError::raise(
            QStringLiteral("The permissions of the folder %1 could not be set").arg(quoted(folder)), errno);
}

OwnerOnlyFile::Created OwnerOnlyFile::createUnique(const QString& folder, const QString& prefix)
{
    // mkostemp creates the file exclusively with mode 0600 (less the umask).
    QByteArray name = QFile::encodeName(folder + u'/' + prefix + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        FileSystemError::raise(
            QStringLiteral("A file could not be created in the folder %1").arg(quoted(folder)), errno);
    if (::fchmod(fd, ownerOnlyFile) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.constData());
        FileSystemError::raise(
            QStringLiteral("A file could not be created in the folder %1").arg(quoted(folder)), error);
    }
    return Created { fd, QFile::decodeName(name) };
}

int OwnerOnlyFile::removeLeftovers(const QString& path)
{
    const QString folder = parentFolder(path);
    const QString prefix = auxiliaryPrefix(path);
    const QByteArray folderName = QFile::encodeName(folder);
    const Descriptor folderFd(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return 0;
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (!listing)
        return 0;
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        if (isAuxiliaryName(QFile::decodeName(entry->d_name), prefix))
            candidates.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);

    int removed = 0;
    for (const QByteArray& name : std::as_const(candidates)) {
        // Never follows a link, never blocks on a pipe.
        const Descriptor fd(
            ::openat(folderFd.get(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0)
            continue;
        struct stat status { };
        if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // A writer still at work holds its lock until its rename.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the same file under that name: removed.
        struct stat named { };
        if (::fstatat(folderFd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_ino != status.st_ino || named.st_dev != status.st_dev)
            continue;
        if (::unlinkat(folderFd.get(), name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

void OwnerOnlyFile::replaceAtomically(const QString& path, const QByteArray& data)
{
    const QString folder = parentFolder(path);
    removeLeftovers(path);
    const Created created = createUnique(folder, auxiliaryPrefix(path));
    Descriptor fd(created.descriptor);
    // Held until the rename (through a second descriptor, as the first is
    // closed before it), so that another process's clean-up leaves it alone.
    ::flock(fd.get(), LOCK_EX);
    const Descriptor lock(::dup(fd.get()));
    const QByteArray auxiliary = QFile::encodeName(created.path);
    const auto failAndRemove = [&](int error) {
        fd.close();
        ::unlink(auxiliary.constData());
        FileSystemError::raise(QStringLiteral("The file %1 could not be written").arg(quoted(path)), error);
    };
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t count = ::write(fd.get(), data.constData() + written, size_t(data.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failAndRemove(errno);
        }
        written += count;
    }
    if (::fsync(fd.get()) != 0)
        failAndRemove(errno);
    if (fd.close() != 0) {
        const int error = errno;
        ::unlink(auxiliary.constData());
        FileSystemError::raise(QStringLiteral("The file %1 could not be written").arg(quoted(path)), error);
    }
    const QByteArray name = QFile::encodeName(path);
    if (::rename(auxiliary.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(auxiliary.constData());
        FileSystemError::raise(QStringLiteral("The file %1 could not be replaced").arg(quoted(path)), error);
    }
    syncFolder(folder);
    if (::chmod(name.constData(), ownerOnlyFile) != 0)
        FileSystemError::raise(
            QStringLiteral("The permissions of the file %1 could not be set").arg(quoted(path)), errno);
}
