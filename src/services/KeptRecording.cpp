#include "services/KeptRecording.h"

#include "platform/files/PosixFolderFiles.h"
#include "services/FolderClaim.h"

#include <QDir>

namespace {

const QString recordNoteName = QStringLiteral("record");
const QString notRecoverableNoteName = QStringLiteral("not-recoverable");

std::optional<KeptRecording::RecordNote> parseRecordNote(const std::optional<QByteArray>& text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = QString::fromUtf8(*text).trimmed().split(u' ');
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != u"saved"))
        return std::nullopt;
    const QUuid id = QUuid::fromString(parts[0]);
    if (id.isNull() || (parts[1] != u"complete" && parts[1] != u"incomplete"))
        return std::nullopt;
    return KeptRecording::RecordNote { id, parts[1] == u"complete", parts.size() == 3 };
}

std::optional<QString> asText(const std::optional<QByteArray>& text)
{
    return text ? std::optional<QString>(QString::fromUtf8(*text)) : std::nullopt;
}

} // namespace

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
        released = m_claim && m_claim->remove();
        // Still a dictation's folder: a later start must not take its record,
        // once deleted by the user, for one that the run lost.
        if (!released && m_claim && !m_claim->isBeingRemoved() && !m_record.isNull())
            writeRecordNote(true);
    } else if (!m_record.isNull()) {
        released = writeRecordNote(true);
    }
    if (m_claim)
        m_location = m_claim->path();
    m_claim.reset();
    return released;
}

QString KeptRecording::location() const
{
    if (m_claim)
        return m_claim->path();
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
