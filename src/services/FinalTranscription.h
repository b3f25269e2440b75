#pragma once

#include "core/AudioChunk.h"
#include "core/CancellationToken.h"
#include "platform/Platform.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioRecording;
class FileSpeechRecognition;
class SpeechRecognizer;

// The final pass of a dictation: once the capture has stopped, the whole
// recording is transcribed again, by the whole-file recognition where there
// is one, else (or when that fails or looks truncated against the live
// text) piece by piece: each piece cut from the recording beside it,
// recognised on its own and merged. It only works the text out; the
// transcriber publishes it.
//
// Threading: main thread; the pieces are cut on a worker.
class FinalTranscription : public QObject {
    Q_OBJECT
public:
    // The stopped dictation.
    struct Input {
        std::shared_ptr<AudioRecording> recording;
        std::shared_ptr<SpeechRecognizer> recognizer;
        // The whole-file pass's work on the recording while it was written.
        std::shared_ptr<WholeFileTranscription::Preparation> preparation;
        // Seconds of audio in the recording.
        double duration = 0;
        // Why the capture ended early, if it did.
        std::optional<QString> captureError;
        QString liveText;
        QStringList contextualStrings;
    };
    struct Outcome {
        QString text;
        // Why the text may be incomplete, each a sentence; empty when it is
        // confirmed complete.
        QStringList problems;
    };

    // `platform` must outlive the pass.
    explicit FinalTranscription(const Platform& platform, QObject* parent = nullptr);
    ~FinalTranscription() override;

    // Transcribes the recording. Answers none when `cancellation` was
    // cancelled (or this object went away) first; then it has reported
    // nothing more since. A piece file that was recognised is deleted; one
    // that a cancel cut short stays for the caller to deal with.
    QCoro::Task<std::optional<Outcome>> run(Input input, CancellationToken cancellation);

    // Cancels the recognition of the piece in progress, if any.
    void cancelRecognition();
    // Deletes a dictation's folder; when a piece is being cut into it (the cut
    // stops at its next step once cancelled), once the cut has ended.
    void removeFolder(const QString& directory);

signals:
    // The text so far: the whole-file recognition's updates, then the pieces
    // merged so far.
    void transcriptChanged(const QString& text);
    void processingMessageChanged(const QString& message);

private:
    struct CutResult {
        QString path;
        std::optional<QString> error;
    };

    QCoro::Task<CutResult> cutChunk(
        std::shared_ptr<AudioRecording> recording, AudioChunk chunk, CancellationToken cancellation);

    const Platform m_platform;
    // The piece recognition in progress.
    std::shared_ptr<FileSpeechRecognition> m_fileRecognition;
    // The piece cut in progress (or the last one), so that deleting the
    // dictation's folder can wait for it.
    QFuture<CutResult> m_runningCut;
};
