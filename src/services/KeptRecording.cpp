#include "services/KeptRecording.h"

#include "core/OwnerOnlyFile.h"
#include "core/TovalyError.h"

#include <QDir>
#include <QFile>

namespace {

const QString recordNoteName = QStringLiteral("record");
const QString notRecoverableNoteName = QStringLiteral("not-recoverable");

bool writeNote(const QString& directory, const QString& name, const QString& text)
{
    try {
        OwnerOnlyFile::replaceAtomically(directory + u'/' + name, text.toUtf8());
        return true;
    } catch (const TovalyError&) {
        return false;
    }
}

std::optional<QString> readNote(const QString& directory, const QString& name)
{
    QFile file(directory + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A note is a line or two; anything larger is not one of ours.
    return QString::fromUtf8(file.read(4096));
}

} // namespace

KeptRecording::KeptRecording(QString directory, QString url, bool complete)
    : m_directory(std::move(directory))
    , m_url(std::move(url))
    , m_complete(complete)
{
}

bool KeptRecording::noteRecord(const QUuid& id) const
{
    return writeNote(m_directory, recordNoteName,
        id.toString(QUuid::WithoutBraces)
            + (m_complete ? QStringLiteral(" complete\n") : QStringLiteral(" incomplete\n")));
}

bool KeptRecording::release()
{
    if (!m_complete)
        return true;
    return QDir(m_directory).removeRecursively();
}

std::optional<KeptRecording::RecordNote> KeptRecording::recordNote(const QString& directory)
{
    const std::optional<QString> text = readNote(directory, recordNoteName);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->trimmed().split(u' ');
    if (parts.size() != 2)
        return std::nullopt;
    const QUuid id = QUuid::fromString(parts[0]);
    if (id.isNull() || (parts[1] != u"complete" && parts[1] != u"incomplete"))
        return std::nullopt;
    return RecordNote { id, parts[1] == u"complete" };
}

std::optional<QString> KeptRecording::notRecoverableReason(const QString& directory)
{
    return readNote(directory, notRecoverableNoteName);
}

bool KeptRecording::noteNotRecoverable(const QString& directory, const QString& reason)
{
    return writeNote(directory, notRecoverableNoteName, reason + u'\n');
}

QString KeptRecording::recordingIn(const QString& directory)
{
    return directory + QStringLiteral("/recording.caf");
}
