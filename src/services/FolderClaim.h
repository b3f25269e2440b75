#pragma once

#include "platform/files/FolderFiles.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// A claim on a dictation's folder in the recovery area: an exclusive lock on
// the folder that lasts as long as the object. A dictation's recording claims
// its folder from the moment the folder exists until its text is safe, so a
// second copy of the application that starts meanwhile leaves it alone
// instead of recovering a recording that is still being made or saved. The
// system drops the claim of a process that ends, however it ends.
//
// The claim holds the folder open and does everything inside it through that
// descriptor, never following a symbolic link: a link in the recovery area
// is never claimed, and one inside a claimed folder is neither read nor
// written through.
//
// Its small notes (see KeptRecording) live in the folder. A folder that
// cannot take a note (its permissions do not let this user write there) has
// its notes kept for it in the recovery area's own "notes" file instead; once
// a folder has a note there, all its notes go there.
class FolderClaim {
public:
    // The names a folder being removed goes by; see remove().
    static const QString removingPrefix;

    // Claims the folder `name` of the recovery area at `root`; answers null
    // when someone else holds it or it is not a folder there.
    static std::shared_ptr<FolderClaim> tryClaim(FolderFiles& files, const QString& root, const QString& name);
    // The same for the folder at `path`, whose parent is the recovery area.
    static std::shared_ptr<FolderClaim> tryClaim(FolderFiles& files, const QString& path);
    static std::shared_ptr<FolderClaim> tryClaim(const QString& path);

    FolderClaim(FolderFiles& files, QString root, int rootDescriptor, QString name, int descriptor);
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim();

    // Where the folder is now.
    QString path() const;
    // What `name` in the folder is.
    FolderFiles::Kind kindOf(const QString& name) const;
    // Whether anything directly in the folder is a symbolic link.
    bool holdsLink() const;

    std::optional<QByteArray> readNote(const QString& note) const;
    // Replaces the note atomically, in the folder or else in the area's notes
    // file; answers whether it was written.
    bool writeNote(const QString& note, const QByteArray& text);
    // A note that lives in the folder alone, for one that may be long: its
    // first `limit` bytes, or none when the folder holds none. Written
    // atomically; not written when the folder takes no notes.
    std::optional<QByteArray> readFolderNote(const QString& note, qsizetype limit) const;
    bool writeFolderNote(const QString& note, const QByteArray& text);
    // A note of the folder at `path`, read without claiming it.
    static std::optional<QByteArray> readNoteAt(FolderFiles& files, const QString& path, const QString& note);

    // Removes the folder with everything in it. It is first renamed, in one
    // step, to a name that recovery passes over, so that a crash at any
    // moment leaves either the whole folder or one that is no longer a
    // dictation's; the next start clears such leftovers
    // (removeLeftovers()). Answers whether the folder is gone.
    bool remove();
    // Whether remove() has taken the folder out of the dictations already.
    bool isBeingRemoved() const { return m_name != m_originalName; }
    // Clears the leftovers of removals that a crash cut short, and answers
    // how many went; one that a running copy still holds stays.
    static int removeLeftovers(FolderFiles& files, const QString& root);

private:
    FolderFiles& m_files;
    QString m_root;
    int m_rootDescriptor;
    QString m_name;
    QString m_originalName;
    int m_descriptor;
};
