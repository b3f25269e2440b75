#include "LocalRepository.h"

#include "DecodingError.h"
#include "FileSystemError.h"
#include "JsonSyntax.h"
#include "JsonWriter.h"
#include "OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString& path)
{
    return u'\u201C' + path + u'\u201D';
}

// Throws when a folder on the way to the missing `path` is a symbolic link to
// nothing (a folder on a drive that is not mounted): the library is then out
// of reach, not missing.
void checkFoldersLeadSomewhere(const QString& path)
{
    for (QString folder = OwnerOnlyFile::parentFolder(path);; folder = OwnerOnlyFile::parentFolder(folder)) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat status { };
        if (::lstat(name.constData(), &status) == 0) {
            if (S_ISLNK(status.st_mode) && ::stat(name.constData(), &status) != 0) {
                throw FileSystemError(
                    QStringLiteral("The folder %1 of the library is a symbolic link to something that does not exist.")
                        .arg(quoted(folder)),
                    errno);
            }
            return;
        }
        if (errno != ENOENT)
            FileSystemError::raise(QStringLiteral("The folder %1 could not be examined").arg(quoted(folder)), errno);
        if (folder == OwnerOnlyFile::parentFolder(folder))
            return;
    }
}

// The whole content of the file at `path`, or nothing when nothing at all is
// there. Anything else that is not a readable regular file fails: a dangling
// symbolic link, a folder, a path that cannot be examined.
std::optional<QByteArray> readIfPresent(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT) {
            checkFoldersLeadSomewhere(path);
            return std::nullopt;
        }
        FileSystemError::raise(QStringLiteral("The library file %1 could not be examined").arg(quoted(path)), errno);
    }
    const bool isLink = S_ISLNK(status.st_mode);
    // Non-blocking, so that a pipe in the file's place cannot hang the load.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (isLink && error == ENOENT) {
            throw FileSystemError(
                QStringLiteral("The library file %1 is a symbolic link to something that does not exist.")
                    .arg(quoted(path)),
                error);
        }
        FileSystemError::raise(QStringLiteral("The library file %1 could not be opened").arg(quoted(path)), error);
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &status) != 0)
        FileSystemError::raise(QStringLiteral("The library file %1 could not be examined").arg(quoted(path)), errno);
    if (S_ISDIR(status.st_mode))
        throw FileSystemError(QStringLiteral("The library file %1 is a folder, not a file.").arg(quoted(path)), EISDIR);
    if (!S_ISREG(status.st_mode))
        throw FileSystemError(QStringLiteral("The library file %1 is not a regular file.").arg(quoted(path)), 0);

    QByteArray data;
    data.resize(qsizetype(status.st_size) + 1); // one byte more sees the end of the file
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size())
            data.resize(data.size() * 2);
        const ssize_t count = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            FileSystemError::raise(QStringLiteral("The library file %1 could not be read").arg(quoted(path)), errno);
        }
        if (count == 0)
            break;
        filled += count;
    }
    data.truncate(filled);
    return data;
}

// Where a save writes: the library file, or the file a symbolic link in its
// place leads to, so that saving keeps the link that loading follows. A link
// that leads nowhere fails rather than being replaced.
QString saveTarget(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved) {
        FileSystemError::raise(
            QStringLiteral("The library file %1 is a symbolic link that cannot be followed").arg(quoted(path)), errno);
    }
    const QString target = QFile::decodeName(resolved);
    ::free(resolved);
    return target;
}

QString localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        throw FileSystemError(
            QStringLiteral("The library location %1 is not a local file.").arg(quoted(url.toString())), 0);
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

LocalRepository::RepositoryError::RepositoryError(Kind kind, qint64 version, QString description)
    : TovalyError(std::move(description))
    , m_kind(kind)
    , m_version(version)
{
}

LocalRepository::RepositoryError LocalRepository::RepositoryError::unsupportedVersion(qint64 version)
{
    return RepositoryError(Kind::unsupportedVersion, version,
        QStringLiteral("Library version %1 is unsupported. Your existing library was left untouched.").arg(version));
}

LocalRepository::LocalRepository(QUrl fileURL)
    : m_fileURL(std::move(fileURL))
{
}

LocalRepository LocalRepository::applicationDefault()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty())
        throw LocationError(QStringLiteral("The folder for your data could not be found."));
    try {
        OwnerOnlyFile::createFolders(QDir::cleanPath(dataFolder));
    } catch (const FileSystemError& error) {
        throw LocationError(error.description());
    }
    return LocalRepository(QUrl::fromLocalFile(QDir::cleanPath(dataFolder) + QStringLiteral("/Tovaly/library.json")));
}

AppSnapshot LocalRepository::load() const
{
    const std::optional<QByteArray> content = readIfPresent(localPath(m_fileURL));
    if (!content)
        return AppSnapshot {};
    if (content->isEmpty())
        throw DecodingError(QString(), QStringLiteral("the file is empty"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw DecodingError(QString(),
            QStringLiteral("it is not valid JSON (%1 at byte %2)")
                .arg(parseError.errorString())
                .arg(parseError.offset));
    }
    // Qt's parser is lenient in places; what it let through is checked here.
    if (const std::optional<JsonSyntax::Problem> problem = JsonSyntax::firstProblem(*content)) {
        throw DecodingError(
            QString(), QStringLiteral("it is not valid JSON (%1 at byte %2)").arg(problem->what).arg(problem->offset));
    }
    if (!document.isObject())
        throw DecodingError(QString(), QStringLiteral("its top level is not an object"));

    // Qt's parser loses a raw U+FEFF at the start of a string; the document
    // is read again with each of them escaped, so that every text comes back
    // exactly as it was saved.
    QJsonObject root = document.object();
    if (content->indexOf("\xEF\xBB\xBF", 1) >= 0) {
        const QJsonDocument escaped
            = QJsonDocument::fromJson(JsonSyntax::escapingZeroWidthNoBreakSpaces(*content), &parseError);
        if (parseError.error != QJsonParseError::NoError || !escaped.isObject())
            throw DecodingError(QString(), QStringLiteral("it is not valid JSON (a U+FEFF outside a string)"));
        root = escaped.object();
    }

    AppSnapshot snapshot = AppSnapshot::fromJson(root);
    // Checked after decoding: a file of another version that lacks a key
    // fails with the decoding error.
    if (snapshot.schemaVersion != 1 && snapshot.schemaVersion != 2)
        throw RepositoryError::unsupportedVersion(snapshot.schemaVersion);
    // Upgraded in memory only; the file changes at the next save.
    snapshot.schemaVersion = AppSnapshot::currentSchemaVersion;
    snapshot.vocabulary = VocabularyEntry::consolidated(std::move(snapshot.vocabulary));
    return snapshot;
}

void LocalRepository::save(const AppSnapshot& snapshot) const
{
    const QString path = localPath(m_fileURL);
    // Encoded first: a snapshot that cannot be written leaves no trace.
    JsonWriter writer;
    snapshot.writeJson(writer);
    const QByteArray data = writer.finish();
    OwnerOnlyFile::createFolders(OwnerOnlyFile::parentFolder(path));
    OwnerOnlyFile::replaceAtomically(saveTarget(path), data);
}
