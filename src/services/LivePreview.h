#pragma once

#include "core/CancellationToken.h"
#include "core/TranscribedWord.h"
#include "core/TranscriptAssembly.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioRecording;
class Clock;
class SpeechRecognitionTask;
class SpeechRecognizer;

// The live text of a dictation while it records: a recognition request fed
// by the recording's tap gives partial results, and is renewed every 30
// seconds (and shortly after the recogniser ends a segment of its own), the
// text of the segments before staying in front of the current one.
//
// Threading: main thread; the recogniser's result handlers (any thread) only
// post to it, and a segment token drops what arrives late.
class LivePreview : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds segmentLength { 30000 };
    static constexpr std::chrono::milliseconds restartDelay { 300 };

    // `clock` must outlive the preview.
    explicit LivePreview(Clock& clock, QObject* parent = nullptr);
    // Cancels the recognition and the renewal; leaves the recording's live
    // request as it is.
    ~LivePreview() override;

    // Forgets the text and begins a segment on `capture` with `recognizer`;
    // `contextualStrings` are the recognition hints. `preparation`: the work
    // ahead on the recording, if any, which every segment's request names so
    // that the recogniser may take its text from there.
    void start(std::shared_ptr<SpeechRecognizer> recognizer, std::shared_ptr<AudioRecording> capture,
        QStringList contextualStrings, std::weak_ptr<WholeFileTranscription::Preparation> preparation = {});
    // Detaches the request from the recording, cancels the recognition and
    // the renewal, and lets go of the recording and the recogniser. The text
    // stays. Harmless when repeated or idle.
    void stop();

    // The text of the segments so far.
    QString text() const;

signals:
    // After every result that brought words.
    void textChanged(const QString& text);

private:
    void startSegment();
    void endSegment();
    void scheduleRestart(std::chrono::milliseconds delay);
    QCoro::Task<void> runRestart(std::chrono::milliseconds delay, QUuid segment, CancellationToken cancellation);
    void receiveResult(QUuid segment, std::optional<QList<TranscribedWord>> words, bool ended);

    Clock& m_clock;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::shared_ptr<AudioRecording> m_capture;
    QStringList m_contextualStrings;
    std::weak_ptr<WholeFileTranscription::Preparation> m_preparation;

    std::unique_ptr<SpeechRecognitionTask> m_task;
    std::optional<CancellationSource> m_rotation;
    QUuid m_segmentID;
    bool m_segmentEnded = false;
    TranscriptAssembly m_assembly;
    QStringList m_committed;
};
