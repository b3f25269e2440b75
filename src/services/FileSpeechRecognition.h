#pragma once

#include "core/CancellationToken.h"
#include "core/TranscribedWord.h"
#include "core/TranscriptAssembly.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class SpeechRecognitionTask;
class SpeechRecognizer;
struct SpeechRecognitionResult;

// The recognition of one audio file (a chunk of the final pass). It always
// answers: the timed words it collected and, when the recognition did not end
// with a final result, why. It never throws.
//
// Threading: main thread. The recogniser's result handler runs on any thread;
// it only converts the result and posts it here, where the recognition's token
// drops whatever arrives after the recognition finished. Keep the object alive
// (a shared_ptr) until recognize() has returned.
class FileSpeechRecognition : public QObject {
    Q_OBJECT
public:
    struct Result {
        // In spoken order; seconds from the start of the recognised file.
        QList<TranscribedWord> words;
        // None when the recognition ended with a final result.
        std::optional<QString> error;
    };

    static constexpr std::chrono::seconds deadline { 120 };

    explicit FileSpeechRecognition(Clock& clock, QObject* parent = nullptr);
    ~FileSpeechRecognition() override;

    // Recognises the file at `path`. Answers at once, with no words and
    // "Transcription cancelled.", when `cancellation` is already cancelled;
    // a later cancellation finishes the recognition like cancel(). One
    // recognition at a time per object.
    QCoro::Task<Result> recognize(QString path, std::shared_ptr<SpeechRecognizer> recognizer,
        QStringList contextualStrings, CancellationToken cancellation = {});

    // Finishes the running recognition with "Transcription cancelled."; with
    // none running it only renews the token.
    void cancel();

    // The timed words of one result: one word per segment, its text running
    // from the segment's place in the formatted text up to the next segment's
    // (so punctuation after a word belongs to it), trimmed. Any thread.
    static QList<TranscribedWord> words(const SpeechRecognitionResult& result);

signals:
    // The running recognition finished (its result is ready).
    void finished();

private:
    void deliver(QUuid token, std::optional<QList<TranscribedWord>> words, bool isFinal, std::optional<QString> error);
    void finish(std::optional<QString> error);
    QCoro::Task<void> runDeadline(QUuid token, CancellationToken cancellation);

    Clock& m_clock;
    std::unique_ptr<SpeechRecognitionTask> m_task;
    std::optional<CancellationSource> m_deadline;
    bool m_waiting = false;
    std::optional<Result> m_result;
    TranscriptAssembly m_assembly;
    QUuid m_operationID;
};
