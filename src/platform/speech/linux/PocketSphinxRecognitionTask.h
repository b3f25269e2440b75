#pragma once

#include "platform/speech/SpeechRecognizer.h"
#include "platform/speech/linux/PocketSphinxDecoderPool.h"
#include "platform/speech/linux/PocketSphinxRuntime.h"

#include <atomic>
#include <memory>
#include <mutex>

class SpeechAudioBufferRecognitionRequest;
class SpeechFileRecognitionRequest;

// A recognition running on a worker thread with a decoder of its own: a
// live request is decoded as its buffers arrive (partial results whenever the
// hypothesis changes, a final one after endAudio()); a file request is read
// and decoded whole (one final result, partial ones only when asked for).
class PocketSphinxRecognitionTask final : public SpeechRecognitionTask {
public:
    // Starts the worker.
    PocketSphinxRecognitionTask(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<SpeechRecognitionRequest> request,
        SpeechRecognizer::ResultHandler handler);
    ~PocketSphinxRecognitionTask() override;

    void cancel() override;
    bool isCancelled() const override;

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);
    static void runLive(State& state, SpeechAudioBufferRecognitionRequest& request, PocketSphinxDecoder& decoder);
    static void runFile(State& state, const SpeechFileRecognitionRequest& request, PocketSphinxDecoder& decoder);

    std::shared_ptr<State> m_state;
};
