/*
 * Runs one recognition request on a pool thread. The constructor hands run() a shared State, and
 * run() picks one of three paths: following the work ahead for a live request whose lookahead
 * still runs, decoding a live request's buffers as they arrive, or reading and decoding a file.
 * The last two lease a decoder from the pool and give it back afterwards. Every result and error
 * goes through State::deliver(), which shares the `delivery` mutex with cancel(), so the handler
 * is not called again once cancel() has returned or once a final result or an error has gone out.
 */
#include "engine/PocketSphinxRecognitionTask.h"
#include "platform/ThreadHandOff.h"

#include "engine/PocketSphinxLookahead.h"
#include "engine/PocketSphinxWindows.h"
#include "engine/VoiceActivity.h"
#include "platform/audio/AudioFileError.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechFileRecognitionRequest.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace {

// Latin-1 texts, turned into a QString with fromLatin1() at each use.
const char* const modelFailure = "The speech recognition model could not be loaded.";
const char* const decoderFailure = "Speech recognition failed while decoding the audio.";

} // namespace

// Owned jointly by the task object and the worker's closure, so the worker keeps it alive after
// the task is destroyed.
struct PocketSphinxRecognitionTask::State {
    std::shared_ptr<PocketSphinxRuntime> runtime;
    std::shared_ptr<PocketSphinxDecoderPool> decoders;
    std::shared_ptr<SpeechRecognitionRequest> request;
    SpeechRecognizer::ResultHandler handler;
    std::shared_ptr<PocketSphinxLookahead> lookahead;

    // Atomic because cancel() sets it on the caller's thread while the worker reads it without
    // holding `delivery`.
    std::atomic<bool> cancelled { false };
    // Held across each handler call, so that cancel() can wait for a call in
    // progress; recursive so that a handler may cancel its own task.
    std::recursive_mutex delivery;
    bool closed = false; // no handler call any more (under `delivery`)

    // A stop comes from either this task's cancel or the whole service going away.
    bool shouldStop() const { return cancelled.load() || runtime->stopping.load(); }

    // Calls the handler unless the task was cancelled or has already ended.
    void deliver(const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error)
    {
        std::lock_guard lock(delivery);
        if (closed || cancelled)
            return;
        // A final result or an error is the last call: closing here drops anything a loop still
        // running tries to deliver later.
        if ((result && result->isFinal) || error)
            closed = true;
        handler(result, error);
    }
};

PocketSphinxRecognitionTask::PocketSphinxRecognitionTask(std::shared_ptr<PocketSphinxRuntime> runtime,
    std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<SpeechRecognitionRequest> request,
    SpeechRecognizer::ResultHandler handler, std::shared_ptr<PocketSphinxLookahead> lookahead)
    : m_state(std::make_shared<State>())
{
    m_state->runtime = std::move(runtime);
    m_state->decoders = std::move(decoders);
    m_state->request = std::move(request);
    m_state->handler = std::move(handler);
    m_state->lookahead = std::move(lookahead);
    // The closure captures the shared_ptr by value, which is what lets State outlive the task
    // object on the worker.
    ThreadHandOff::start(*m_state->runtime->threads, [state = m_state] { run(state); });
}

PocketSphinxRecognitionTask::~PocketSphinxRecognitionTask()
{
    // cancel() blocks until a handler call in progress ends, so the handler never runs once the
    // destructor has returned.
    cancel();
}

void PocketSphinxRecognitionTask::cancel()
{
    m_state->cancelled = true;
    if (auto live = std::dynamic_pointer_cast<SpeechAudioBufferRecognitionRequest>(m_state->request))
        live->wakeConsumer();
    // Waits for a handler call in progress on the worker.
    std::lock_guard lock(m_state->delivery);
    m_state->closed = true;
}

bool PocketSphinxRecognitionTask::isCancelled() const
{
    return m_state->cancelled;
}

void PocketSphinxRecognitionTask::run(const std::shared_ptr<State>& state)
{
    // A task cancelled before its thread started, or one whose service is stopping, delivers
    // nothing at all.
    if (state->shouldStop())
        return;
    auto* live = dynamic_cast<SpeechAudioBufferRecognitionRequest*>(state->request.get());
    // Only a lookahead that still runs is followed, since one that has ended will hear nothing
    // more. Otherwise the live request is decoded with a decoder of its own.
    if (live && state->lookahead && state->lookahead->isRunning()) {
        runFollowing(*state, *live, *state->lookahead);
        return;
    }
    PocketSphinxDecoderPool::Lease decoder = state->decoders->acquire();
    // An empty lease is reported as the model failing to load.
    if (!decoder) {
        state->deliver(std::nullopt, QString::fromLatin1(modelFailure));
        return;
    }
    if (live)
        runLive(*state, *live, *decoder);
    else if (auto* file = dynamic_cast<SpeechFileRecognitionRequest*>(state->request.get()))
        runFile(*state, *file, *decoder);
    else
        state->deliver(std::nullopt, QStringLiteral("This kind of recognition request is not supported."));
    // Each run function returns here rather than releasing the decoder itself, so it goes back to
    // the pool after errors and cancels too.
    state->decoders->release(std::move(decoder));
}

void PocketSphinxRecognitionTask::runLive(
    State& state, SpeechAudioBufferRecognitionRequest& request, PocketSphinxDecoder& decoder)
{
    // One utterance spans the whole live request.
    if (!decoder.startUtterance()) {
        state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
        return;
    }
    SpeechAudioConverter converter;
    std::vector<int16_t> samples;
    QList<SpeechTranscription::Word> delivered;
    const bool partials = request.shouldReportPartialResults;
    for (;;) {
        // A short wait, so that a service going away is noticed even without audio.
        const auto pending = request.waitForAudio(100ms);
        if (state.shouldStop())
            return;
        // A buffer at a time, so that a cancel stops the work at once even
        // when much audio has queued up behind a slow decoder.
        bool heard = false;
        for (const AudioPCMBuffer& buffer : pending.buffers) {
            if (state.shouldStop())
                return;
            // Cleared for each buffer, so process() gets only this buffer's samples. A buffer that
            // converts to no samples is skipped and does not count as heard.
            samples.clear();
            converter.convert(buffer, samples);
            if (samples.empty())
                continue;
            if (!decoder.process(samples)) {
                state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
                return;
            }
            heard = true;
        }
        // No partial on the batch that ends the audio, since the final result follows at once.
        if (heard && partials && !pending.ended) {
            const auto words = decoder.words();
            // Words are compared by text only, so a word whose time shifts but whose text stays
            // the same sends no new partial.
            const bool changed = words.size() != delivered.size()
                || !std::equal(words.begin(), words.end(), delivered.begin(),
                    [](const auto& a, const auto& b) { return a.text == b.text; });
            // deliver() drops results after a cancel but not when the service is stopping; this
            // check covers that case.
            if (changed && !state.shouldStop()) {
                delivered = words;
                state.deliver(SpeechRecognitionResult { SpeechTranscription::fromWords(words), false }, std::nullopt);
            }
        }
        if (pending.ended) {
            if (!decoder.endUtterance()) {
                state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
                return;
            }
            state.deliver(
                SpeechRecognitionResult { SpeechTranscription::fromWords(decoder.words()), true }, std::nullopt);
            return;
        }
    }
}

void PocketSphinxRecognitionTask::runFollowing(
    State& state, SpeechAudioBufferRecognitionRequest& request, const PocketSphinxLookahead& lookahead)
{
    // Seconds into the recording where this request's audio begins; the lookahead times its words
    // from the recording's start.
    const double from = request.recordingStart();
    const bool partials = request.shouldReportPartialResults;
    // Summed from frames over rate: 1600 frames at 16000 Hz add 0.1 s. A buffer with no rate is
    // skipped rather than divided by zero.
    double audioSeconds = 0; // the request's audio so far
    bool ended = false;
    std::uint64_t seen = 0;
    QList<SpeechTranscription::Word> delivered;
    for (;;) {
        // A short wait, so that a cancel or a service going away is noticed
        // even while nothing new is heard.
        const PocketSphinxLookahead::Heard heard = lookahead.heard(from, seen, 50ms);
        if (state.shouldStop())
            return;
        // The buffers are in the recording too: here they are only counted.
        const auto pending = request.takeAudio();
        for (const AudioPCMBuffer& buffer : pending.buffers) {
            if (buffer.format().sampleRate > 0)
                audioSeconds += double(buffer.frameLength()) / buffer.format().sampleRate;
        }
        // Latched, because the final result may wait several more turns for the lookahead to catch
        // up.
        ended = ended || pending.ended;
        const bool changed = heard.revision != seen;
        seen = heard.revision;

        QList<SpeechTranscription::Word> words = heard.words;
        for (SpeechTranscription::Word& word : words)
            word.timestamp = std::max(0.0, word.timestamp - from);
        if (ended) {
            // Within a hundredth of a second: resampling may keep the odd sample back.
            const auto end = qint64((from + audioSeconds - 0.01) * SpeechAudioConverter::outputRate);
            // Once the lookahead has ended, the final result is given with whatever it heard, even
            // short of `end`.
            if (heard.running && heard.samplesRead < end)
                continue;
            state.deliver(SpeechRecognitionResult { SpeechTranscription::fromWords(words), true }, std::nullopt);
            return;
        }
        // The lookahead ended before the request did, so nothing more will be heard.
        if (!heard.running) {
            state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
            return;
        }
        const bool differs = words.size() != delivered.size()
            || !std::equal(words.begin(), words.end(), delivered.begin(),
                [](const auto& a, const auto& b) { return a.text == b.text; });
        // `changed` skips the comparison when nothing new arrived; `differs` avoids resending the
        // same text.
        if (partials && changed && differs) {
            delivered = words;
            state.deliver(SpeechRecognitionResult { SpeechTranscription::fromWords(words), false }, std::nullopt);
        }
    }
}

void PocketSphinxRecognitionTask::runFile(
    State& state, const SpeechFileRecognitionRequest& request, PocketSphinxDecoder& decoder)
{
    std::unique_ptr<AudioFileReader> reader;
    try {
        // A file that cannot be opened becomes an error result with the reader's own description.
        reader = state.runtime->audioFiles->openFile(request.path());
    } catch (const AudioFileError& error) {
        state.deliver(std::nullopt, error.description());
        return;
    }
    const bool partials = request.shouldReportPartialResults;
    // Without partials no utterance is started, because decodeWhole() takes the samples in one go.
    if (partials && !decoder.startUtterance()) {
        state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
        return;
    }
    // With partial results the file is decoded as it is read; without, it is
    // read whole and decoded in one go, which is more accurate.
    SpeechAudioConverter converter;
    std::vector<int16_t> samples;
    // One second of frames at the file's rate, for example 44100, and at least 1 so a zero rate
    // still reads.
    const qint64 blockFrames = std::max<qint64>(1, qint64(reader->processingFormat().sampleRate)); // 1 s
    for (;;) {
        if (state.shouldStop())
            return;
        AudioPCMBuffer buffer;
        try {
            buffer = reader->read(blockFrames);
        } catch (const AudioFileError& error) {
            state.deliver(std::nullopt, error.description());
            return;
        }
        if (buffer.isEmpty())
            break;
        // Not cleared here, so `samples` collects the whole file for decodeWhole().
        if (!partials) {
            converter.convert(buffer, samples);
            continue;
        }
        samples.clear();
        converter.convert(buffer, samples);
        if (!decoder.process(samples)) {
            state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
            return;
        }
        // Unlike the live path, a partial goes out after every block, even when the words are
        // unchanged.
        state.deliver(SpeechRecognitionResult { SpeechTranscription::fromWords(decoder.words()), false }, std::nullopt);
    }
    // A cancel during the last read skips the final decode.
    if (state.shouldStop())
        return;
    const bool decoded = partials ? decoder.endUtterance() : decoder.decodeWhole(samples);
    if (!decoded) {
        state.deliver(std::nullopt, QString::fromLatin1(decoderFailure));
        return;
    }
    QList<SpeechTranscription::Word> words = decoder.words();
    // A file read whole is there to measure: what the decoder made of
    // sound that holds no voice is dropped.
    if (!partials) {
        // Keeps only the words that fall within voiced stretches of the samples, using the
        // decoder's stretches split at the windows' pause length.
        words = VoiceActivity::wordsWithin(
            words, VoiceActivity(samples, true).voicedStretches(decoder.stretches(PocketSphinxWindows::pauseSeconds), 0));
    }
    state.deliver(SpeechRecognitionResult { SpeechTranscription::fromWords(words), true }, std::nullopt);
}
