/*
 * Claims a folder in the recovery area by opening it through the area's descriptor and taking a
 * non-blocking exclusive flock on it; the claim then reads, writes and removes only through those
 * two descriptors. A note is looked up first in the area's shared notes file, and the folder's own
 * file is read only when that file has no entry for the folder. Writing tries the folder first and
 * falls back to the shared file, which is rewritten whole under an exclusive lock on the area.
 * Removal renames the folder to the removing prefix before deleting its tree, and removeLeftovers
 * deletes renamed folders that no running copy holds.
 */
#include "services/FolderClaim.h"

#include "platform/Logging.h"
#include "platform/files/PosixFolderFiles.h"

#include <QDir>
#include <QMap>
#include <algorithm>
#include <cerrno>
#include <sys/file.h>

const QString FolderClaim::removingPrefix = QStringLiteral("removing-");

namespace {

const QString notesFileName = QStringLiteral("notes");
const QString notesTempName = QStringLiteral(".notes.new");

// The recovery area's notes file: one line a note, "<folder> <note> <text>".
using Notes = QMap<std::pair<QString, QString>, QByteArray>;

Notes readNotes(FolderFiles& files, int root)
{
    Notes notes;
    // At most 1 MiB (1 << 20 bytes) of the notes file is read; when read answers none, there are
    // no notes.
    const std::optional<QByteArray> text = files.read(root, notesFileName, 1 << 20);
    if (!text)
        return notes;
    for (const QByteArray& line : text->split('\n')) {
        // A line needs two spaces: "a b c d" gives folder "a", note "b" and text "c d". A line
        // with fewer spaces, such as the empty one after the last newline, is skipped.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (second < 0)
            continue;
        // Each text keeps a trailing newline so that entries can be joined straight back into the
        // file; a later line with the same folder and note replaces an earlier one.
        notes.insert({ QString::fromUtf8(line.first(first)), QString::fromUtf8(line.sliced(first + 1, second - first - 1)) },
            line.sliced(second + 1) + '\n');
    }
    return notes;
}

bool hasNotes(const Notes& notes, const QString& folder)
{
    for (auto it = notes.keyBegin(); it != notes.keyEnd(); ++it) {
        if (it->first == folder)
            return true;
    }
    return false;
}

// Replaces the folder's `note` in the notes file, dropping the notes of
// folders that are gone. Other copies of the application wait meanwhile.
bool writeToNotes(FolderFiles& files, int root, const QString& folder, const QString& note, QByteArray text)
{
    // This lock blocks and serialises the read, change and rewrite across copies of the
    // application; without it, two writers could each drop the other's note.
    if (::flock(root, LOCK_EX) != 0)
        return false;
    Notes notes = readNotes(files, root);
    // Newlines become spaces and the text is trimmed, so each note stays on one line.
    notes.insert({ folder, note }, text.replace('\n', ' ').trimmed() + '\n');
    QByteArray written;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        // This is where the notes of folders that no longer exist in the area are dropped.
        if (files.kind(root, it.key().first) != FolderFiles::Kind::folder)
            continue;
        written += it.key().first.toUtf8() + ' ' + it.key().second.toUtf8() + ' ' + it.value();
    }
    files.remove(root, notesTempName); // what a crash left
    // The file is written under a temporary name and then renamed over the notes file, so a reader
    // sees either the old file or the new one whole.
    bool done = files.create(root, notesTempName, written) == 0;
    if (done)
        done = files.rename(root, notesTempName, notesFileName) == 0;
    ::flock(root, LOCK_UN);
    return done;
}

// Removes `name` in `parent` with everything in it; nothing is followed.
bool removeTree(FolderFiles& files, int parent, const QString& name)
{
    const int folder = files.openFolderIn(parent, name);
    if (folder >= 0) {
        // Subfolders are emptied depth first before they are removed; an entry that is a link is
        // removed as an entry and is never descended into.
        for (const FolderFiles::Entry& entry : files.entries(folder)) {
            if (entry.kind == FolderFiles::Kind::folder)
                removeTree(files, folder, entry.name);
            else
                files.remove(folder, entry.name);
        }
        files.close(folder);
    }
    const int error = files.remove(parent, name);
    // An entry that is already gone counts as removed.
    return error == 0 || error == ENOENT;
}

QString nameOf(const QString& path)
{
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/recovery/d1" gives "/recovery"; both "/d1" and "d1" without a slash give "/".
    return slash <= 0 ? QStringLiteral("/") : path.first(slash);
}

} // namespace

std::shared_ptr<FolderClaim> FolderClaim::tryClaim(FolderFiles& files, const QString& root, const QString& name)
{
    const int rootDescriptor = files.openFolder(root);
    if (rootDescriptor < 0)
        return nullptr;
    const int descriptor = files.openFolderIn(rootDescriptor, name);
    // Because of LOCK_NB, a folder that another process holds fails at once instead of waiting.
    if (descriptor < 0 || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        files.close(descriptor);
        files.close(rootDescriptor);
        return nullptr;
    }
    // From here the claim owns both descriptors and closes them when it is destroyed.
    return std::make_shared<FolderClaim>(files, root, rootDescriptor, name, descriptor);
}

std::shared_ptr<FolderClaim> FolderClaim::tryClaim(FolderFiles& files, const QString& path)
{
    return tryClaim(files, parentOf(path), nameOf(path));
}

std::shared_ptr<FolderClaim> FolderClaim::tryClaim(const QString& path)
{
    return tryClaim(PosixFolderFiles::shared(), path);
}

FolderClaim::FolderClaim(FolderFiles& files, QString root, int rootDescriptor, QString name, int descriptor)
    : m_files(files)
    , m_root(std::move(root))
    , m_rootDescriptor(rootDescriptor)
    , m_name(std::move(name))
    , m_originalName(m_name)
    , m_descriptor(descriptor)
{
}

FolderClaim::~FolderClaim()
{
    m_files.close(m_descriptor);
    m_files.close(m_rootDescriptor);
}

QString FolderClaim::path() const
{
    return QDir(m_root).filePath(m_name);
}

FolderFiles::Kind FolderClaim::kindOf(const QString& name) const
{
    return m_files.kind(m_descriptor, name);
}

bool FolderClaim::holdsLink() const
{
    const QList<FolderFiles::Entry> entries = m_files.entries(m_descriptor);
    return std::any_of(entries.cbegin(), entries.cend(),
        [](const FolderFiles::Entry& entry) { return entry.kind == FolderFiles::Kind::link; });
}

std::optional<QByteArray> FolderClaim::readNote(const QString& note) const
{
    const Notes notes = readNotes(m_files, m_rootDescriptor);
    // The lookup uses the original name, so notes are still found after remove() has renamed the
    // folder.
    if (const auto kept = notes.constFind({ m_originalName, note }); kept != notes.cend())
        return *kept;
    // Once the folder has any note in the shared file, a copy of that note inside the folder is
    // never read.
    if (hasNotes(notes, m_originalName))
        return std::nullopt;
    return m_files.read(m_descriptor, note, 4096);
}

std::optional<QByteArray> FolderClaim::readFolderNote(const QString& note, qsizetype limit) const
{
    return m_files.read(m_descriptor, note, limit);
}

bool FolderClaim::writeFolderNote(const QString& note, const QByteArray& text)
{
    // The note "state" is written as ".state.new" and then renamed into place.
    const QString temp = u'.' + note + QStringLiteral(".new");
    m_files.remove(m_descriptor, temp); // what a crash left
    if (m_files.create(m_descriptor, temp, text) == 0) {
        if (m_files.rename(m_descriptor, temp, note) == 0)
            return true;
        m_files.remove(m_descriptor, temp);
    }
    return false;
}

bool FolderClaim::writeNote(const QString& note, const QByteArray& text)
{
    // While the shared file holds a note for this folder, every later note goes there too, which
    // matches the order of lookup in readNote.
    if (!hasNotes(readNotes(m_files, m_rootDescriptor), m_originalName)) {
        if (writeFolderNote(note, text))
            return true;
        qCInfo(tovalyRecovery).noquote() << "The folder" << path() << "takes no notes; they are kept in"
                                         << QDir(m_root).filePath(notesFileName);
    }
    return writeToNotes(m_files, m_rootDescriptor, m_originalName, note, text);
}

std::optional<QByteArray> FolderClaim::readNoteAt(FolderFiles& files, const QString& path, const QString& note)
{
    const int root = files.openFolder(parentOf(path));
    if (root < 0)
        return std::nullopt;
    const QString name = nameOf(path);
    std::optional<QByteArray> text;
    const Notes notes = readNotes(files, root);
    if (const auto kept = notes.constFind({ name, note }); kept != notes.cend()) {
        text = *kept;
    } else if (!hasNotes(notes, name)) {
        const int folder = files.openFolderIn(root, name);
        if (folder >= 0)
            text = files.read(folder, note, 4096);
        files.close(folder);
    }
    files.close(root);
    return text;
}

bool FolderClaim::remove()
{
    // The rename happens only once; if removeTree fails, a later call goes on with the already
    // renamed folder.
    if (m_name == m_originalName) {
        const QString removing = removingPrefix + m_name;
        if (m_files.rename(m_rootDescriptor, m_name, removing) != 0)
            return false;
        m_name = removing;
    }
    return removeTree(m_files, m_rootDescriptor, m_name);
}

int FolderClaim::removeLeftovers(FolderFiles& files, const QString& root)
{
    const int rootDescriptor = files.openFolder(root);
    if (rootDescriptor < 0)
        return 0;
    int removed = 0;
    for (const FolderFiles::Entry& entry : files.entries(rootDescriptor)) {
        if (entry.kind != FolderFiles::Kind::folder || !entry.name.startsWith(removingPrefix))
            continue;
        // Held: a running copy is removing it now.
        const std::shared_ptr<FolderClaim> claim = tryClaim(files, root, entry.name);
        if (!claim)
            continue;
        if (removeTree(files, rootDescriptor, entry.name))
            ++removed;
        else
            qCInfo(tovalyRecovery).noquote() << "Could not remove" << claim->path();
    }
    files.close(rootDescriptor);
    return removed;
}
