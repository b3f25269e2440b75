#pragma once

#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxRuntime.h"
#include "platform/speech/SpeechRecognizer.h"

#include <atomic>
#include <memory>
#include <mutex>

class PocketSphinxLookahead;
class SpeechAudioBufferRecognitionRequest;
class SpeechFileRecognitionRequest;

// A recognition running on a worker thread with a decoder of its own: a
// live request is decoded as its buffers arrive (partial results whenever the
// hypothesis changes, a final one after endAudio()); a file request is read
// and decoded whole (one final result, partial ones only when asked for).
//
// A live request whose buffers are also written to a recording that the
// work ahead (PocketSphinxLookahead) follows takes no decoder: its words are
// those the work ahead hears in the recording from where the request's audio
// starts there (SpeechAudioBufferRecognitionRequest::recordingStart()), with
// their times counted from that point; the buffers are only counted. Its
// partial results come as the work ahead hears more, its final one once the
// work ahead has read as far as the request's audio went; an error when the
// work ahead ends before the request does.
class PocketSphinxRecognitionTask final : public SpeechRecognitionTask {
public:
    // Starts the worker. `lookahead`: the work ahead on the recording a live
    // request's buffers are written to, if it is to be followed.
    PocketSphinxRecognitionTask(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<SpeechRecognitionRequest> request,
        SpeechRecognizer::ResultHandler handler, std::shared_ptr<PocketSphinxLookahead> lookahead = nullptr);
    ~PocketSphinxRecognitionTask() override;

    void cancel() override;
    bool isCancelled() const override;

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);
    static void runLive(State& state, SpeechAudioBufferRecognitionRequest& request, PocketSphinxDecoder& decoder);
    static void runFollowing(
        State& state, SpeechAudioBufferRecognitionRequest& request, const PocketSphinxLookahead& lookahead);
    static void runFile(State& state, const SpeechFileRecognitionRequest& request, PocketSphinxDecoder& decoder);

    std::shared_ptr<State> m_state;
};
