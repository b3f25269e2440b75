/*
 * Serves one locale by giving each request a new PocketSphinxRecognitionTask that shares this
 * recognizer's runtime and decoder pool. The recognizer is available only when the pool's model
 * files are on disk.
 */
#include "platform/speech/linux/PocketSphinxRecognizer.h"

#include "platform/speech/linux/PocketSphinxRecognitionTask.h"

PocketSphinxRecognizer::PocketSphinxRecognizer(QString localeIdentifier, std::shared_ptr<PocketSphinxRuntime> runtime,
    std::shared_ptr<PocketSphinxDecoderPool> decoders)
    : m_locale(std::move(localeIdentifier))
    , m_runtime(std::move(runtime))
    , m_decoders(std::move(decoders))
{
}

bool PocketSphinxRecognizer::isAvailable() const
{
    return m_decoders->model().isInstalled();
}

std::unique_ptr<SpeechRecognitionTask> PocketSphinxRecognizer::recognitionTask(
    std::shared_ptr<SpeechRecognitionRequest> request, ResultHandler handler)
{
    // The task starts its worker as it is constructed.
    return std::make_unique<PocketSphinxRecognitionTask>(m_runtime, m_decoders, std::move(request), std::move(handler));
}
