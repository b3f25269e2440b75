#pragma once

#include "Models.h"
#include "TovalyError.h"

#include <QUrl>

// The handle of the library file. It keeps nothing but the file's location:
// every load reads the whole file and every save writes the whole file. Loads
// and saves are synchronous; the store calls them on the main thread.
class LocalRepository {
public:
    // The file holds a library of a version this program cannot read.
    class RepositoryError : public TovalyError {
    public:
        enum class Kind { unsupportedVersion };

        static RepositoryError unsupportedVersion(qint64 version);

        Kind kind() const noexcept { return m_kind; }
        // The version found in the file.
        qint64 version() const noexcept { return m_version; }

    private:
        RepositoryError(Kind kind, qint64 version, QString description);
        Kind m_kind;
        qint64 m_version;
    };

    // The folder for the user's data cannot be found or created.
    class LocationError : public TovalyError {
    public:
        using TovalyError::TovalyError;
    };

    // A repository for the library file at `fileURL` (a local file URL). Does nothing else.
    explicit LocalRepository(QUrl fileURL);

    // The library in the user's data folder: $XDG_DATA_HOME/Tovaly/library.json
    // (usually ~/.local/share/Tovaly/library.json). Creates the data folder
    // itself (owner-only) if it is missing, but not the "Tovaly" folder.
    // Throws LocationError.
    static LocalRepository applicationDefault();

    QUrl fileURL() const { return m_fileURL; }
    QString filePath() const { return m_fileURL.toLocalFile(); }

    // Reads the library. Answers the empty library (AppSnapshot {}) only when
    // nothing at all is at the file's path; a dangling symbolic link (of the
    // file or of a folder above it), a folder, or a path that cannot be
    // examined fails, so that the next save cannot replace a library that was
    // merely out of reach. Versions 1 and 2 are
    // read; the answer has version 2 and its dictionary consolidated. Never
    // writes. Throws FileSystemError, DecodingError or RepositoryError.
    AppSnapshot load() const;

    // Writes the snapshot as given (its schemaVersion included): creates the
    // missing folders owner-only (0700), writes an owner-only (0600) auxiliary
    // file in the same folder, and renames it over the library file, so that a
    // reader sees the whole old file or the whole new one. A symbolic link in
    // the file's place is kept and the file it leads to is replaced. Throws
    // EncodingError (nothing written) or FileSystemError (the old file remains,
    // unless only the final permission change failed).
    void save(const AppSnapshot& snapshot) const;

private:
    QUrl m_fileURL;
};
