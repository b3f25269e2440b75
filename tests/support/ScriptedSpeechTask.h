#pragma once

#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechFileRecognitionRequest.h"
#include "platform/speech/SpeechRecognizer.h"

#include <memory>
#include <mutex>

// One recognition task started on a ScriptedSpeechRecognition's recogniser,
// as the test sees it. It outlives the task object the caller holds, so a
// test can look at it after the caller cancelled or dropped the task.
//
// The push functions call the task's result handler at once, on the calling
// thread (or on a short-lived worker thread, joined before they return, when
// the recognition delivers on worker threads). They respect the recogniser's
// contract: nothing is delivered after cancel() or after a final result or an
// error; such a push answers false.
class ScriptedSpeechTask {
public:
    ScriptedSpeechTask(QString localeIdentifier, std::shared_ptr<SpeechRecognitionRequest> request,
        SpeechRecognizer::ResultHandler handler, bool deliverOnWorkerThread);

    const QString& localeIdentifier() const { return m_locale; }
    const std::shared_ptr<SpeechRecognitionRequest>& request() const { return m_request; }
    // The live request, or null for a file request.
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> bufferRequest() const;
    // The file's path for a file request, else empty.
    QString filePath() const;
    bool isFileRequest() const { return !filePath().isEmpty(); }

    bool isCancelled() const;
    // A final result or an error was delivered.
    bool hasEnded() const;
    int deliveries() const;

    bool pushPartial(const QList<SpeechTranscription::Word>& words);
    bool pushFinal(const QList<SpeechTranscription::Word>& words);
    bool pushError(const QString& description);
    // Any delivery: a result, an error, or both.
    bool push(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error);

    // Called by the task object the recogniser handed out.
    void cancel();

private:
    QString m_locale;
    std::shared_ptr<SpeechRecognitionRequest> m_request;
    SpeechRecognizer::ResultHandler m_handler;
    bool m_deliverOnWorkerThread;
    mutable std::recursive_mutex m_mutex;
    bool m_cancelled = false;
    bool m_ended = false;
    int m_deliveries = 0;
};
