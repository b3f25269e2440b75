/*
 * Serves one locale: each task it hands out gets the shared runtime and this model's decoder pool,
 * plus the work ahead on the recording when a live request's preparation has one running on the
 * same pool.
 */
#include "engine/PocketSphinxRecognizer.h"

#include "engine/PocketSphinxRecognitionTask.h"
#include "engine/PocketSphinxSpeech.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"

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
    // A live request on a recording that the work ahead follows with this
    // model's decoders takes its words from there.
    std::shared_ptr<PocketSphinxLookahead> lookahead;
    if (const auto* live = dynamic_cast<const SpeechAudioBufferRecognitionRequest*>(request.get())) {
        // The preparation is held weakly: once it is gone, or when it is not a lookahead one, the
        // request decodes on its own.
        if (const auto preparation = live->preparation.lock())
            lookahead = PocketSphinxSpeech::lookahead(*preparation);
        // A lookahead on another pool decodes with another model, so its words are not used here.
        if (lookahead && lookahead->decoders() != m_decoders)
            lookahead.reset();
    }
    return std::make_unique<PocketSphinxRecognitionTask>(
        m_runtime, m_decoders, std::move(request), std::move(handler), std::move(lookahead));
}
