/*
 * Holds one scripted task's request and handler and delivers each push to the handler under a
 * recursive mutex. The same mutex guards the cancelled, ended and delivery-count fields, so a
 * cancel() from another thread waits until a delivery in progress has returned.
 */
#include "ScriptedSpeechTask.h"

#include <thread>

ScriptedSpeechTask::ScriptedSpeechTask(QString localeIdentifier, std::shared_ptr<SpeechRecognitionRequest> request,
    SpeechRecognizer::ResultHandler handler, bool deliverOnWorkerThread)
    : m_locale(std::move(localeIdentifier))
    , m_request(std::move(request))
    , m_handler(std::move(handler))
    , m_deliverOnWorkerThread(deliverOnWorkerThread)
{
}

std::shared_ptr<SpeechAudioBufferRecognitionRequest> ScriptedSpeechTask::bufferRequest() const
{
    return std::dynamic_pointer_cast<SpeechAudioBufferRecognitionRequest>(m_request);
}

QString ScriptedSpeechTask::filePath() const
{
    const auto* file = dynamic_cast<const SpeechFileRecognitionRequest*>(m_request.get());
    return file ? file->path() : QString();
}

bool ScriptedSpeechTask::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool ScriptedSpeechTask::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

int ScriptedSpeechTask::deliveries() const
{
    std::lock_guard lock(m_mutex);
    return m_deliveries;
}

bool ScriptedSpeechTask::pushPartial(const QList<SpeechTranscription::Word>& words)
{
    return push(SpeechRecognitionResult { SpeechTranscription::fromWords(words), false }, std::nullopt);
}

bool ScriptedSpeechTask::pushFinal(const QList<SpeechTranscription::Word>& words)
{
    return push(SpeechRecognitionResult { SpeechTranscription::fromWords(words), true }, std::nullopt);
}

bool ScriptedSpeechTask::pushError(const QString& description)
{
    return push(std::nullopt, description);
}

bool ScriptedSpeechTask::push(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error)
{
    auto deliver = [&] {
        // Held across the handler call: cancel() waits for a delivery in progress.
        std::lock_guard lock(m_mutex);
        // Once cancelled or ended nothing more reaches the handler; a second pushFinal after the
        // first answers false and leaves deliveries() at 1.
        if (m_cancelled || m_ended)
            return false;
        ++m_deliveries;
        // Set before the handler runs: after a final result or an error, a push made from inside
        // the handler on the same thread re-enters the recursive mutex and is refused.
        if ((result && result->isFinal) || error)
            m_ended = true;
        m_handler(result, error);
        return true;
    };
    if (!m_deliverOnWorkerThread)
        return deliver();
    bool delivered = false;
    // Joined at once, so the locals captured by reference stay alive and the push returns only
    // after the handler has run.
    std::thread worker([&] { delivered = deliver(); });
    worker.join();
    return delivered;
}

void ScriptedSpeechTask::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
}
