/*
 * Holds the claim on a dictation's recovery folder until its text is safe, and reads and writes
 * the folder's three notes. The record note is one line, "<id> complete|incomplete" with " saved"
 * added once the text is on disk. The progress note is a header line followed by a line per word.
 * The not-recoverable note is the reason text. noteRecord stores the record id that release()
 * later marks as saved. release() drops the claim, after which writeRecordNote and
 * noteNotRecoverable answer false, while location() keeps answering from the path saved at
 * release.
 */
#include "services/KeptRecording.h"

#include "platform/files/PosixFolderFiles.h"
#include "services/FolderClaim.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <sys/stat.h>

namespace {

const QString recordNoteName = QStringLiteral("record");
const QString notRecoverableNoteName = QStringLiteral("not-recoverable");
const QString progressNoteName = QStringLiteral("progress");
// A progress note's words of 9 hours of speech take some hundreds of kB.
constexpr qsizetype longestProgressNote = 32 << 20;

// Needs two or three space-separated words after trimming, e.g. "<id> complete saved" gives
// complete and saved both true; an id that does not parse, or any other middle word, gives none.
std::optional<KeptRecording::RecordNote> parseRecordNote(const std::optional<QByteArray>& text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = QString::fromUtf8(*text).trimmed().split(u' ');
    // A third word other than "saved", or a fourth word, makes the whole note unreadable rather
    // than partly read.
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != u"saved"))
        return std::nullopt;
    const QUuid id = QUuid::fromString(parts[0]);
    if (id.isNull() || (parts[1] != u"complete" && parts[1] != u"incomplete"))
        return std::nullopt;
    return KeptRecording::RecordNote { id, parts[1] == u"complete", parts.size() == 3 };
}

// A double that reads back as the same value.
QByteArray exactly(double value)
{
    // Seventeen significant digits read back as the same double, so times written to a progress
    // note compare equal after reading.
    return QByteArray::number(value, 'g', 17);
}

std::optional<double> finiteNumber(QByteArrayView text)
{
    bool ok = false;
    const double value = text.toByteArray().toDouble(&ok);
    // Text that does not read as a number, and infinities or NaN, give none, so every time in a
    // parsed note is an ordinary number.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<qint64> wholeNumber(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toByteArray().toLongLong(&ok);
    // Negative values are refused, so size, stamp, place and count are never below zero.
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

// "1 <size> <changed> <place> <seconds> <words>", then a line a word:
// "<start> <duration> <text>". Anything else, or fewer or more words than
// said (a note cut short), is no note.
std::optional<KeptRecording::ProgressNote> parseProgressNote(const std::optional<QByteArray>& text)
{
    // A fully written note ends in a newline; one cut off mid-line lacks it. Splitting then leaves
    // an empty last item, which removeLast drops, e.g. "<header>\n" gives just the header line.
    if (!text || !text->endsWith('\n'))
        return std::nullopt;
    QList<QByteArray> lines = text->split('\n');
    lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> head = lines.takeFirst().split(' ');
    if (head.size() != 6 || head[0] != "1")
        return std::nullopt;
    const std::optional<qint64> size = wholeNumber(head[1]), changed = wholeNumber(head[2]),
                                place = wholeNumber(head[3]), count = wholeNumber(head[5]);
    const std::optional<double> seconds = finiteNumber(head[4]);
    // A place of 0 is refused because nothing can resume from it, and the count must match the
    // word lines, which catches a note cut off at a line boundary.
    if (!size || !changed || !place || !count || !seconds || *place == 0 || *seconds < 0 || *count != lines.size())
        return std::nullopt;
    KeptRecording::ProgressNote note { *size, *changed, *place, *seconds, {} };
    note.words.reserve(lines.size());
    for (const QByteArray& line : std::as_const(lines)) {
        const qsizetype first = line.indexOf(' ');
        // Only the first two spaces split, so a word's text may hold spaces: "1.5 0.25 New York"
        // gives start 1.5, duration 0.25, text "New York".
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        // A line with fewer than two spaces, or with nothing after the second, spoils the whole
        // note.
        if (second < 0 || second + 1 == line.size())
            return std::nullopt;
        const std::optional<double> start = finiteNumber(line.first(first));
        const std::optional<double> duration = finiteNumber(line.sliced(first + 1, second - first - 1));
        if (!start || !duration)
            return std::nullopt;
        note.words.append(TranscribedWord { QString::fromUtf8(line.sliced(second + 1)), *start, *duration });
    }
    return note;
}

std::optional<QString> asText(const std::optional<QByteArray>& text)
{
    return text ? std::optional<QString>(QString::fromUtf8(*text)) : std::nullopt;
}

} // namespace

// m_claim's initializer reads m_directory, which works only because m_directory is declared before
// m_claim. tryClaim may leave m_claim null, after which writes fail and release() answers false
// when there is anything to write.
KeptRecording::KeptRecording(QString directory, QString url, bool complete, std::shared_ptr<FolderClaim> claim)
    : m_directory(std::move(directory))
    , m_url(std::move(url))
    , m_complete(complete)
    , m_claim(claim ? std::move(claim) : FolderClaim::tryClaim(PosixFolderFiles::shared(), m_directory))
{
}

KeptRecording::~KeptRecording() = default;

bool KeptRecording::noteRecord(const QUuid& id)
{
    // The id is kept even when the write fails, so release() still tries to note it as saved.
    m_record = id;
    return writeRecordNote(false);
}

bool KeptRecording::writeRecordNote(bool saved)
{
    if (!m_claim)
        return false;
    const QString text = m_record.toString(QUuid::WithoutBraces)
        + (m_complete ? QStringLiteral(" complete") : QStringLiteral(" incomplete"))
        + (saved ? QStringLiteral(" saved\n") : QStringLiteral("\n"));
    return m_claim->writeNote(recordNoteName, text.toUtf8());
}

bool KeptRecording::release()
{
    bool released = true;
    if (m_complete) {
        // Success means the folder was removed; a missing claim counts as failure.
        released = m_claim && m_claim->remove();
        // Still a dictation's folder: a later start must not take its record,
        // once deleted by the user, for one that the run lost.
        if (!released && m_claim && !m_claim->isBeingRemoved() && !m_record.isNull())
            writeRecordNote(true);
    } else if (!m_record.isNull()) {
        // An incomplete recording with no record noted has nothing to write and counts as
        // released.
        released = writeRecordNote(true);
    }
    // The path is taken before the claim goes, because a removal that could not finish may have
    // left the folder under another name.
    if (m_claim)
        m_location = m_claim->path();
    m_claim.reset();
    return released;
}

QString KeptRecording::location() const
{
    if (m_claim)
        return m_claim->path();
    // Before any release, or when no claim was ever held, the saved path is empty and the
    // constructor's directory is answered.
    return m_location.isEmpty() ? m_directory : m_location;
}

std::optional<KeptRecording::RecordNote> KeptRecording::recordNote(const QString& directory)
{
    return parseRecordNote(FolderClaim::readNoteAt(PosixFolderFiles::shared(), directory, recordNoteName));
}

std::optional<KeptRecording::RecordNote> KeptRecording::recordNote(const FolderClaim& claim)
{
    return parseRecordNote(claim.readNote(recordNoteName));
}

std::optional<QString> KeptRecording::notRecoverableReason(const QString& directory)
{
    return asText(FolderClaim::readNoteAt(PosixFolderFiles::shared(), directory, notRecoverableNoteName));
}

std::optional<QString> KeptRecording::notRecoverableReason(const FolderClaim& claim)
{
    return asText(claim.readNote(notRecoverableNoteName));
}

std::optional<KeptRecording::ProgressNote> KeptRecording::progressNote(const FolderClaim& claim)
{
    // The progress note is read from the folder itself, with the size limit, so an oversized note
    // yields none.
    return parseProgressNote(claim.readFolderNote(progressNoteName, longestProgressNote));
}

bool KeptRecording::noteProgress(
    FolderClaim& claim, const ProgressNote& progress, std::span<const TranscribedWord> words)
{
    QByteArray text = "1 " + QByteArray::number(progress.size) + ' ' + QByteArray::number(progress.changed) + ' '
        + QByteArray::number(progress.place) + ' ' + exactly(progress.seconds) + ' '
        + QByteArray::number(qsizetype(words.size())) + '\n';
    for (const TranscribedWord& word : words) {
        const QByteArray said = word.text.toUtf8();
        // An empty text or a line break would make the note unreadable, so the whole note is
        // refused and nothing is written.
        if (said.isEmpty() || said.contains('\n'))
            return false;
        text += exactly(word.start) + ' ' + exactly(word.duration) + ' ' + said + '\n';
    }
    // A note over the limit is not written, and any older note stays as it was.
    return qsizetype(text.size()) <= longestProgressNote && claim.writeFolderNote(progressNoteName, text);
}

std::optional<std::pair<qint64, qint64>> KeptRecording::stampOf(const QString& url)
{
    struct stat status {};
    // lstat does not follow links, so a link, a directory or a missing file gives none.
    if (::lstat(QFile::encodeName(url).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Nanoseconds since the epoch: 1 s and 5 ns gives 1000000005.
    return std::pair { qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec };
}

bool KeptRecording::noteNotRecoverable(FolderClaim& claim, const QString& reason)
{
    return claim.writeNote(notRecoverableNoteName, (reason + u'\n').toUtf8());
}

bool KeptRecording::noteNotRecoverable(const QString& reason)
{
    return m_claim && noteNotRecoverable(*m_claim, reason);
}

QString KeptRecording::recordingIn(const QString& directory)
{
    return directory + QStringLiteral("/recording.caf");
}
