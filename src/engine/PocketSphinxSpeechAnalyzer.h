#pragma once

#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxRuntime.h"
#include "platform/speech/SpeechAnalyzer.h"

#include <QFuture>
#include <memory>

class PocketSphinxLookahead;

// A whole-file pass with PocketSphinx on a worker thread. The file is cut
// into windows of a few seconds at pauses (PocketSphinxWindows), each window
// is decoded as one utterance, and its words are grouped into stretches of
// speech wherever a pause of at least 0.4 seconds (silence or noise) lies
// between two words. Each stretch is one final result with its time range.
// A long window followed by enough of the recording is decoded
// by a decoder that searches twice (PocketSphinxWindows::searchedAgain()).
// Windows decoded while the recording was being written (by the
// PocketSphinxLookahead it is made with, when that follows the file
// analysed) are reused; the rest are decoded by a few decoders side by
// side (by one, beside the one that searches twice, without that work:
// a recording that an earlier run left). Asked to resume (resumeAt()) where
// a window of the recording starts, it decodes the windows from there on
// only (not with work ahead). Each window's decoding starts from the voice
// heard earlier in the same recording (PocketSphinxWindowFeed), whatever
// was decoded before. What a window's decoder made of sound that holds no
// voice (VoiceActivity) is no result. How far the results given reach is
// reported with SpeechAnalyzer::reachSeconds(), at the start of the window
// after them. Once the results have ended, the stretches of speech in which
// results lie are reported with SpeechAnalyzer::hearVoice(), for the caller
// to see that it lost none of their words.
class PocketSphinxSpeechAnalyzer final : public SpeechAnalyzer {
    Q_OBJECT
public:
    PocketSphinxSpeechAnalyzer(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<PocketSphinxLookahead> lookahead = nullptr);
    ~PocketSphinxSpeechAnalyzer() override;

    QCoro::Task<void> start(const QString& path) override;
    QCoro::Task<void> cancelAndFinishNow() override;

    // Decodes one window of a recording, `start` samples into it, as one
    // utterance (without the digital silence beyond 0.3 seconds at either
    // end), the way it is decoded as it arrives (PocketSphinxWindowFeed)
    // after the voice heard `earlier` in the recording: its stretches with
    // their times in the recording, or none when the decoder failed.
    static std::optional<QList<PocketSphinxDecoder::Stretch>> decodeWindow(PocketSphinxDecoder& decoder,
        std::span<const int16_t> window, qint64 start, const PocketSphinxDecoder::CepstralMean& earlier = {});

    // A stretch of voice (VoiceActivity::voicedParts(), split at pauses)
    // that holds this much voice, this much of it pitched, is speech. A cough
    // or a slam is noise without a pitch.
    static constexpr double shortestVoiceSeconds = 0.5;
    static constexpr double shortestPitchedSeconds = 0.2;
    // Where a window of a recording, `start` samples into it, holds speech,
    // in seconds into the recording: its stretches of voice that are speech
    // as above.
    static QList<SpeechAnalyzerVoice> voiceIn(std::span<const int16_t> window, qint64 start);
    // The stretches of speech of `voice` in which one of `stretches` (where
    // the results lie, start and end seconds; both in the recording's order) lies: what is reported
    // (SpeechAnalyzer::voiceHeard()). A hum or a tune may be pitched like
    // speech, but where the decoding found no words of the user's there are
    // none to lose.
    static QList<SpeechAnalyzerVoice> voiceWithWords(
        const QList<SpeechAnalyzerVoice>& voice, const QList<std::pair<double, double>>& stretches);

    // How many windows of the file were decoded while it was being written
    // and reused (known once a result has come or the results have ended).
    int windowsReused() const { return m_windowsReused; }

private:
    struct Shared;
    class Pass; // the worker's, from start()
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    std::shared_ptr<PocketSphinxLookahead> m_lookahead; // until the start
    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_worker;
    bool m_started = false;
    int m_windowsReused = 0;
};
