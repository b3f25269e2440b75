#include "services/RecordingRecovery.h"

#include "core/CancellationError.h"
#include "core/TovalyError.h"
#include "platform/Clock.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioFiles.h"
#include "services/FolderClaim.h"
#include "services/LongFormFileRecognition.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace {

const QString recordingName = QStringLiteral("recording.caf");
// How much further a recovery gets between two notes of its progress, in
// seconds of the recording.
constexpr double progressNoteSeconds = 60;

// When the recording was last written to, in whole seconds as the library
// holds it. A link is not followed.
QDateTime recordedAt(const QString& url)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(url).constData(), &status) != 0)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
}

} // namespace

QStringList RecordingRecovery::dictationFolders(const QString& recoveryRoot, FolderFiles& files)
{
    FolderClaim::removeLeftovers(files, recoveryRoot);
    const int root = files.openFolder(recoveryRoot);
    if (root < 0)
        return {};
    struct Folder {
        QString path;
        QDateTime written;
    };
    QList<Folder> folders;
    for (const FolderFiles::Entry& entry : files.entries(root)) {
        if (QUuid::fromString(entry.name).isNull() || entry.name.size() != 36)
            continue;
        const QString path = QDir(recoveryRoot).filePath(entry.name);
        if (entry.kind == FolderFiles::Kind::link) {
            qCInfo(tovalyRecovery).noquote() << path << "is a symbolic link: left alone";
            continue;
        }
        if (entry.kind != FolderFiles::Kind::folder)
            continue;
        folders.append({ path, recordedAt(KeptRecording::recordingIn(path)) });
    }
    files.close(root);
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return a.written < b.written || (a.written == b.written && a.path < b.path);
    });
    QStringList paths;
    for (const Folder& folder : std::as_const(folders))
        paths << folder.path;
    return paths;
}

QCoro::Task<RecordingRecovery::Outcome> RecordingRecovery::recover(Platform platform, QStringList folders,
    QString localeIdentifier, QSet<QUuid> savedRecords, QSet<QUuid> deletedFolders, CancellationToken cancellation,
    Progress onProgress)
{
    FolderFiles& files = folderFilesOf(platform);
    Outcome outcome;
    for (const QString& folder : std::as_const(folders)) {
        if (cancellation.isCancelled())
            break;
        const QString url = KeptRecording::recordingIn(folder);
        // Held by a running copy of the application: its dictation, not ours.
        const std::shared_ptr<FolderClaim> claim = FolderClaim::tryClaim(files, folder);
        if (!claim)
            continue;
        if (claim->holdsLink()) {
            qCInfo(tovalyRecovery).noquote() << folder << "holds a symbolic link: left alone";
            continue;
        }
        const bool hasRecording = claim->kindOf(recordingName) == FolderFiles::Kind::file;
        if (KeptRecording::notRecoverableReason(*claim)) {
            if (hasRecording)
                outcome.unrecoverable << url;
            continue;
        }
        std::optional<KeptRecording::RecordNote> note = KeptRecording::recordNote(*claim);
        const bool deleted = deletedFolders.contains(QUuid::fromString(QFileInfo(folder).fileName()));
        if (deleted && !note)
            continue; // its audio stays for the user
        if (note) {
            // A record the user deleted had been saved, noted so or not.
            note->saved = note->saved || deleted;
            const bool inLibrary = savedRecords.contains(note->id);
            if (inLibrary || note->saved) {
                KeptRecording kept(folder, url, note->complete, claim);
                kept.setRecord(note->id);
                if (note->complete || (inLibrary && !note->saved))
                    kept.release(); // removed, or noted as saved
                if (!note->complete && inLibrary && hasRecording)
                    outcome.kept.push_back({ note->id, url });
                continue;
            }
            // The run ended before the save that was to hold its text.
        }
        if (!hasRecording)
            continue;

        const auto giveUp = [&](const QString& reason) {
            KeptRecording::noteNotRecoverable(*claim, reason);
            outcome.unrecoverable << url;
        };
        double duration = 0;
        try {
            const std::unique_ptr<AudioFileReader> file = platform.audioFiles->openFile(url);
            const AudioFormat format = file->processingFormat();
            // What no microphone gives is a damaged or foreign file, whose
            // reading could take the memory and time of far more audio.
            if (!format.isRecordable()) {
                giveUp(QStringLiteral("The recording's header gives a rate of %1 Hz and a channel count of %2, "
                                      "which no recording has (%3 to %4 Hz, 1 to %5 channels).")
                           .arg(format.sampleRate, 0, 'f', 0)
                           .arg(format.channelCount)
                           .arg(AudioFormat::lowestRecordingRate)
                           .arg(AudioFormat::highestRecordingRate, 0, 'f', 0)
                           .arg(AudioFormat::mostRecordingChannels));
                continue;
            }
            duration = double(file->length()) / format.sampleRate;
        } catch (const std::exception& error) {
            giveUp(QStringLiteral("The recording could not be read: ") + describeError(error));
            continue;
        }
        if (!platform.wholeFileTranscription)
            continue;

        // Where an earlier start's pass over the same recording had got.
        const std::optional<std::pair<qint64, qint64>> stamp = KeptRecording::stampOf(url);
        std::optional<LongFormFileRecognition::Resumption> resumption;
        double noted = 0; // how far the progress note says the pass got
        bool resumed = false; // asked to resume
        if (std::optional<KeptRecording::ProgressNote> progress = KeptRecording::progressNote(*claim)) {
            if (stamp && progress->size == stamp->first && progress->changed == stamp->second
                && progress->seconds <= duration) {
                resumption = LongFormFileRecognition::Resumption { progress->place, std::move(progress->words) };
                noted = progress->seconds;
                resumed = true;
            } else {
                qCInfo(tovalyRecovery).noquote() << url << "changed since its progress was noted: read from its start";
            }
        }
        if (onProgress)
            onProgress(noted, duration);
        // Every minute of the recording or so the progress is noted, for a
        // start after a quit or a crash to go on from there.
        const auto progressed = [&, duration](const LongFormFileRecognition::Progress& progress) {
            if (onProgress)
                onProgress(progress.seconds, duration);
            if (resumed && !progress.resumed) {
                resumed = false;
                noted = 0; // the pass started again from the beginning
            }
            if (stamp && progress.place > 0 && progress.seconds >= noted + progressNoteSeconds
                && KeptRecording::noteProgress(
                    *claim, { stamp->first, stamp->second, progress.place, progress.seconds, {} }, progress.words))
                noted = progress.seconds;
        };

        std::optional<LongFormFileRecognition::Transcript> transcript;
        try {
            auto pass = LongFormFileRecognition::recognizeIfInstalled(*platform.wholeFileTranscription,
                *platform.clock, url, localeIdentifier, duration, [](const QString&) {}, cancellation, nullptr,
                progressed, std::move(resumption));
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
                std::make_unique<KeptRecording>(folder, url, transcript->voiceWithoutText.isEmpty(), claim) });
    }
    co_return outcome;
}
