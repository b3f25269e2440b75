#include "services/RecordingRecovery.h"

#include "core/CancellationError.h"
#include "core/TovalyError.h"
#include "platform/Clock.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioFiles.h"
#include "services/FolderClaim.h"
#include "services/LongFormFileRecognition.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// When the recording was last written to, in whole seconds as the library
// holds it.
QDateTime recordedAt(const QString& url)
{
    const QDateTime written = QFileInfo(url).lastModified().toUTC();
    return written.isValid() ? QDateTime::fromSecsSinceEpoch(written.toSecsSinceEpoch(), Qt::UTC) : written;
}

} // namespace

QStringList RecordingRecovery::dictationFolders(const QString& recoveryRoot)
{
    const QDir root(recoveryRoot);
    struct Folder {
        QString path;
        QDateTime written;
    };
    QList<Folder> folders;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (QUuid::fromString(name).isNull() || name.size() != 36)
            continue;
        const QString path = root.filePath(name);
        folders.append({ path, recordedAt(KeptRecording::recordingIn(path)) });
    }
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return a.written < b.written || (a.written == b.written && a.path < b.path);
    });
    QStringList paths;
    for (const Folder& folder : std::as_const(folders))
        paths << folder.path;
    return paths;
}

QCoro::Task<RecordingRecovery::Outcome> RecordingRecovery::recover(Platform platform, QStringList folders,
    QString localeIdentifier, QSet<QUuid> savedRecords, CancellationToken cancellation)
{
    Outcome outcome;
    for (const QString& folder : std::as_const(folders)) {
        if (cancellation.isCancelled())
            break;
        const QString url = KeptRecording::recordingIn(folder);
        // Held by a running copy of the application: its dictation, not ours.
        const std::shared_ptr<FolderClaim> claim = FolderClaim::tryClaim(folder);
        if (!claim)
            continue;
        if (KeptRecording::notRecoverableReason(folder)) {
            if (QFileInfo::exists(url))
                outcome.unrecoverable << url;
            continue;
        }
        if (const auto note = KeptRecording::recordNote(folder); note && savedRecords.contains(note->id)) {
            // Its text reached the library before the run ended.
            KeptRecording(folder, url, note->complete, claim).release();
            continue;
        }
        if (!QFileInfo(url).isFile())
            continue;

        const auto giveUp = [&](const QString& reason) {
            KeptRecording::noteNotRecoverable(folder, reason);
            outcome.unrecoverable << url;
        };
        double duration = 0;
        try {
            const std::unique_ptr<AudioFileReader> file = platform.audioFiles->openFile(url);
            const double rate = file->processingFormat().sampleRate;
            duration = rate > 0 ? double(file->length()) / rate : 0;
        } catch (const std::exception& error) {
            giveUp(QStringLiteral("The recording could not be read: ") + describeError(error));
            continue;
        }
        if (!platform.wholeFileTranscription)
            continue;

        std::optional<LongFormFileRecognition::Transcript> transcript;
        try {
            auto pass = LongFormFileRecognition::recognizeIfInstalled(
                *platform.wholeFileTranscription, *platform.clock, url, localeIdentifier, duration,
                [](const QString&) {}, cancellation);
            transcript = co_await pass;
        } catch (const std::exception& error) {
            if (cancellation.isCancelled())
                break;
            giveUp(QStringLiteral("The recording could not be transcribed: ") + describeError(error));
            continue;
        }
        if (cancellation.isCancelled())
            break;
        if (!transcript)
            continue; // the pass is not possible now; a later start tries again
        if (transcript->text.trimmed().isEmpty()) {
            giveUp(QStringLiteral("No speech was found in the recording."));
            continue;
        }
        outcome.recovered.push_back(
            Recovered { transcript->text, recordedAt(url), duration,
                // Speech whose words were lost keeps its audio for the user.
                std::make_unique<KeptRecording>(folder, url, !transcript->voiceWithoutText, claim) });
    }
    co_return outcome;
}
