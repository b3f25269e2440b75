#pragma once

#include <QByteArray>
#include <QString>

// Files and folders that only their owner may read, from the moment they
// exist: folders are made 0700 and files 0600 by the call that creates them,
// so there is no moment in which another user could open them. Every failure
// throws a FileSystemError.
namespace OwnerOnlyFile {

// A new, empty file, open for writing.
struct Created {
    int descriptor = -1;
    QString path;
};

// Creates `folder` and the missing folders above it, each 0700. Folders
// that exist already are accepted as they are, permissions included.
void createFolders(const QString& folder);

// Creates a new file in `folder` named `prefix` plus six random
// characters, with mode 0600 whatever the umask. The caller closes the
// descriptor.
Created createUnique(const QString& folder, const QString& prefix);

// Replaces the file at `path` with `data` atomically: writes an auxiliary
// file made by createUnique in the same folder, flushes it to the disk and
// renames it over `path`, so that a reader sees the whole old file or the
// whole new one; then sets the file's mode to 0600. The folder must exist.
// On failure the auxiliary file is removed and the old file remains
// (unless only the final mode change failed).
//
// A process killed in the middle of a replacement leaves its auxiliary
// file behind, a whole copy of the data. Each replacement first removes
// such leftovers of earlier replacements of the same `path`: regular files
// in its folder named like its own auxiliary file that no process is
// writing (a writer holds a lock on its auxiliary file until the rename).
void replaceAtomically(const QString& path, const QByteArray& data);

// Removes the leftovers of interrupted replacements of `path` described
// above and answers how many went. Failures are ignored.
int removeLeftovers(const QString& path);

// The folder part of `path` ("." for a bare name, "/" for a file at the root).
QString parentFolder(const QString& path);

} // namespace OwnerOnlyFile
