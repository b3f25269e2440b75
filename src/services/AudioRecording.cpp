/*
 * Records one dictation and cuts chunks from it afterwards. The constructor makes a uniquely named
 * owner-only folder, claims it and opens the recording file in it. append() writes each buffer
 * under the lock, counts its frames and forwards it to the live request; the first failure stops
 * all later writes. close() takes the writer and request away. writeChunk() reopens a finished
 * recording and copies a clamped frame range into a chunk file in bounded reads, checking
 * cancellation before each.
 */
#include "services/AudioRecording.h"

#include "core/CancellationError.h"
#include "core/FileSystemError.h"
#include "core/OwnerOnlyFile.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "services/FolderClaim.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace {

const QString recordingFileName = QStringLiteral("recording.caf");
// Put before every recorded failure text, both write errors and recordFailure() descriptions.
const QString failurePrefix = QStringLiteral("Audio capture failed: ");

// Makes the session folder, owner-only from the start; chmod makes the mode
// exact whatever the umask took away.
void makeSessionFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // mkdir fails on an existing path, so a name collision raises rather than reusing someone
    // else's folder.
    if (::mkdir(name.constData(), 0700) != 0)
        FileSystemError::raise(QStringLiteral("The recording folder “%1” could not be created").arg(path), errno);
    if (::chmod(name.constData(), 0700) != 0) {
        // errno is saved first because rmdir may overwrite it.
        const int error = errno;
        ::rmdir(name.constData());
        FileSystemError::raise(QStringLiteral("The recording folder “%1” could not be protected").arg(path), error);
    }
}

// A frame position for a time in seconds, within [0, length].
qint64 framePosition(double frame, qint64 length)
{
    // Non-positive and NaN times give frame 0; for example 2.5 s at 16000 Hz is 40000, which a
    // 30000-frame file clamps to 30000.
    if (!(frame > 0)) // also NaN
        return 0;
    // A start at or past the end clamps to the same frame as the end, so the copy loop never runs
    // and the chunk holds no audio.
    if (frame >= static_cast<double>(length))
        return length;
    return static_cast<qint64>(frame);
}

} // namespace

AudioRecording::RecordingError::RecordingError(Case kind)
    : TovalyError(
        QStringLiteral("The complete audio chunk could not be read. The original recording was kept for recovery."))
    , m_kind(kind)
{
}

AudioRecording::AudioRecording(
    const AudioFormat& format, const QString& baseDirectory, AudioFiles& files, FolderFiles& folders)
{
    OwnerOnlyFile::createFolders(baseDirectory);
    m_directory = QDir(baseDirectory).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    makeSessionFolder(m_directory);
    // Claimed before the recording exists: no other copy of the application
    // takes it for one left behind.
    m_claim = FolderClaim::tryClaim(folders, m_directory);
    m_url = QDir(m_directory).filePath(recordingFileName);
    m_sampleRate = format.sampleRate;
    try {
        m_file = files.createFile(m_url, format);
    } catch (...) {
        // Leave nothing behind: the folder is ours alone and holds at most a
        // file the failed creation made.
        QDir(m_directory).removeRecursively();
        throw;
    }
}

AudioRecording::~AudioRecording() = default;

QString AudioRecording::defaultRecoveryRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tovaly/Recovery"));
}

void AudioRecording::setLiveRequest(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request)
{
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> released;
    {
        QMutexLocker locker(&m_lock);
        // Its first buffer is the next one written.
        if (request)
            request->setRecordingStart(statusLocked().duration);
        // The old request lands in `released`, which outlives the lock scope, so it is let go of
        // only after the mutex is unlocked.
        released = std::exchange(m_liveRequest, std::move(request));
    }
    // The old request is only let go of, never told that its audio ended.
}

AudioRecording::Status AudioRecording::append(const AudioPCMBuffer& buffer)
{
    QMutexLocker locker(&m_lock);
    // A null writer means close() already ran.
    if (!m_file || m_failure)
        return statusLocked();
    try {
        m_file->write(buffer);
    } catch (const std::exception& error) {
        // A failed write is neither counted nor forwarded, so duration only covers frames actually
        // written.
        m_failure = failurePrefix + describeError(error);
        return statusLocked();
    }
    m_frames += buffer.frameLength();
    if (m_liveRequest)
        m_liveRequest->append(buffer);
    return statusLocked();
}

AudioRecording::Status AudioRecording::recordFailure(const QString& description)
{
    QMutexLocker locker(&m_lock);
    if (!m_failure)
        m_failure = failurePrefix + description;
    return statusLocked();
}

std::optional<QString> AudioRecording::failure() const
{
    QMutexLocker locker(&m_lock);
    return m_failure;
}

void AudioRecording::close()
{
    std::unique_ptr<AudioFileWriter> file;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    QMutexLocker locker(&m_lock);
    // The locker, declared last, unlocks first, so the request is let go of after the lock is
    // released.
    request = std::move(m_liveRequest);
    file = std::move(m_file);
    // The file, by contrast, is closed explicitly while the lock is still held.
    file.reset(); // closed under the lock: no write is in progress
}

AudioRecording::Status AudioRecording::statusLocked() const
{
    // Duration is frames over rate: 48000 frames at 48000 Hz give 1.0 s; a zero rate gives 0.
    return { m_sampleRate > 0 ? static_cast<double>(m_frames) / m_sampleRate : 0.0, m_failure };
}

QString AudioRecording::chunkPath(const QString& directory, qint64 index)
{
    // Index 3 gives "chunk-3.caf".
    return QDir(directory).filePath(QStringLiteral("chunk-%1.caf").arg(index));
}

QString AudioRecording::writeChunk(AudioFiles& files, const QString& from, const AudioChunk& chunk,
    const QString& directory, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        throw CancellationError();
    const std::unique_ptr<AudioFileReader> source = files.openFile(from);
    const AudioFormat format = source->processingFormat();
    const qint64 length = source->length();
    // Floor at the start and ceil at the end so the frames cover the whole range: 1.25 s to
    // 2.50001 s at 16000 Hz gives 20000 to 40001.
    const qint64 startFrame = framePosition(std::floor(chunk.start * format.sampleRate), length);
    const qint64 endFrame = framePosition(std::ceil(chunk.end * format.sampleRate), length);

    const QString path = chunkPath(directory, chunk.index);
    std::unique_ptr<AudioFileWriter> target = files.createFile(path, format);
    source->setFramePosition(startFrame);
    while (source->framePosition() < endFrame) {
        if (cancellation.isCancelled()) {
            // The writer is closed before its file is removed.
            target.reset();
            QFile::remove(path);
            throw CancellationError();
        }
        AudioPCMBuffer buffer;
        try {
            // Each read is at most chunkCopyFrames and never runs past endFrame.
            buffer = source->read(std::min(chunkCopyFrames, endFrame - source->framePosition()));
        } catch (const std::bad_alloc&) {
            // Only allocation failure is translated; other read errors propagate unchanged.
            throw RecordingError(RecordingError::Case::allocationFailed);
        }
        if (buffer.isEmpty())
            throw RecordingError(RecordingError::Case::unexpectedEnd);
        target->write(buffer);
    }
    return path;
}
