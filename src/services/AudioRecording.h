#pragma once

#include "core/AudioChunk.h"
#include "core/CancellationToken.h"
#include "core/TovalyError.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/files/PosixFolderFiles.h"

#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

class AudioFileWriter;
class FolderClaim;
class AudioFiles;
class SpeechAudioBufferRecognitionRequest;

// The audio file of one dictation. It makes the dictation's own folder in the
// recovery area, writes every microphone buffer to "recording.caf" while the
// user speaks, counts the frames written, hands each written buffer on to the
// live recognition request when one is attached, and remembers the first
// failure. After capture, writeChunk() cuts a time range of the recording into
// a chunk file for the final transcription.
//
// Layout: <root>/<UUID>/recording.caf, and during the final pass
// <root>/<UUID>/chunk-<index>.caf; folders 0700, files 0600 from the moment
// they exist. Deleting the folder is the transcriber's decision; nothing here
// deletes anything once it was made.
//
// Threading: append() runs on the capture thread, setLiveRequest() and close()
// on the main thread; one lock serialises them, so once setLiveRequest() or
// close() has returned, the old request gets no further buffer and no write is
// in progress. directory(), url() and the sample rate never change and are read
// without the lock. writeChunk() touches no instance and runs on a worker.
class AudioRecording {
public:
    // Failures of chunk cutting that are the recording's own making.
    class RecordingError : public TovalyError {
    public:
        enum class Case {
            allocationFailed, // the chunk's read buffer cannot be made
            unexpectedEnd, // a read gives no frames before the chunk's end
        };

        explicit RecordingError(Case kind);
        Case kind() const { return m_kind; }
        bool operator==(const RecordingError& other) const { return m_kind == other.m_kind; }

    private:
        Case m_kind;
    };

    // What append() answers: the recorded duration (seconds) and the first
    // failure's text, if any.
    struct Status {
        double duration = 0;
        std::optional<QString> failure;
    };

    // The frames copied per step when cutting a chunk.
    static constexpr qint64 chunkCopyFrames = 4096;

    // Makes a new session folder directly inside `baseDirectory` (made with
    // the missing folders above it when needed) and opens "recording.caf" in
    // it for samples in `format`. `format` must be usable (the caller refuses
    // a rate of 0 or no channel). Throws the file system's or the audio
    // files' error unchanged; on failure, the folder and file made so far are
    // removed again.
    AudioRecording(const AudioFormat& format, const QString& baseDirectory, AudioFiles& files,
        FolderFiles& folders = PosixFolderFiles::shared());
    ~AudioRecording();
    AudioRecording(const AudioRecording&) = delete;
    AudioRecording& operator=(const AudioRecording&) = delete;

    // "Tovaly/Recovery" inside the user's data folder ($XDG_DATA_HOME), the
    // root the app gives the transcriber.
    static QString defaultRecoveryRoot();

    // The session folder, and its "recording.caf" (file paths).
    const QString& directory() const { return m_directory; }
    const QString& url() const { return m_url; }
    // The claim on the session folder, taken when the folder was made; whoever
    // keeps the recording after this object keeps the claim with it.
    const std::shared_ptr<FolderClaim>& claim() const { return m_claim; }

    // Attaches the live request that receives every buffer written from now
    // on, and tells it where in the recording they begin (the duration
    // written so far); replaces (does not end) the previous one; null
    // detaches it.
    void setLiveRequest(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request);

    // Writes one captured buffer, counts it and hands it to the live request.
    // Once closed or failed it writes nothing. Never throws.
    Status append(const AudioPCMBuffer& buffer);

    // Records that the capture failed outside a write (the input went away),
    // unless a failure is already recorded: from now on nothing is written and
    // every append answers the failure. The text is "Audio capture failed: "
    // followed by `description`.
    Status recordFailure(const QString& description);
    // The first failure's text, if any.
    std::optional<QString> failure() const;

    // Detaches the live request (without ending it) and closes the file;
    // later appends write nothing. Harmless when repeated.
    void close();

    // Copies the range [chunk.start, chunk.end] of the recording at `from`
    // into a new file "chunk-<index>.caf" in `directory` and answers its path.
    // The range is clamped to the recording; one that starts at or after the
    // recording's end gives a file without audio. Throws the audio files'
    // errors unchanged, or RecordingError; a file made before the failure is
    // left in place, possibly partly written. When `cancellation` is
    // cancelled, the copy stops at its next step, the partial file is removed
    // and CancellationError is thrown.
    static QString writeChunk(AudioFiles& files, const QString& from, const AudioChunk& chunk, const QString& directory,
        CancellationToken cancellation = {});
    // The chunk file's path for a chunk index.
    static QString chunkPath(const QString& directory, qint64 index);

private:
    Status statusLocked() const;

    QString m_directory;
    std::shared_ptr<FolderClaim> m_claim;
    QString m_url;
    double m_sampleRate = 0;

    mutable QMutex m_lock;
    std::unique_ptr<AudioFileWriter> m_file;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> m_liveRequest;
    qint64 m_frames = 0;
    std::optional<QString> m_failure;
};
