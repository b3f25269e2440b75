/*
 * Records what the code under test asks of the analyser and otherwise does nothing; results reach
 * it only through the base class's delivery functions that the test drives.
 */
#include "ScriptedSpeechAnalyzer.h"

#include "platform/speech/SpeechRecognitionError.h"

ScriptedSpeechAnalyzer::ScriptedSpeechAnalyzer(
    QString locale, std::optional<QString> startError, const WholeFileTranscription::Preparation* preparation)
    : m_locale(std::move(locale))
    , m_startError(std::move(startError))
    , m_preparation(preparation)
{
}

QCoro::Task<void> ScriptedSpeechAnalyzer::start(const QString& path)
{
    m_path = path;
    // The path is stored before the throw, so after a failed start startedPath() shows the file
    // asked for while isStarted() stays false.
    if (m_startError)
        throw SpeechRecognitionError(*m_startError);
    m_started = true;
    co_return;
}

QCoro::Task<void> ScriptedSpeechAnalyzer::cancelAndFinishNow()
{
    ++m_cancelCalls;
    finishResults();
    co_return;
}

void ScriptedSpeechAnalyzer::pushResult(const QString& text, double start, double duration, bool isFinal)
{
    deliverResult({ text, start, duration, isFinal });
}
