#pragma once

#include "platform/speech/SpeechAnalyzer.h"
#include "platform/speech/linux/PocketSphinxDecoderPool.h"
#include "platform/speech/linux/PocketSphinxRuntime.h"

#include <QFuture>
#include <memory>

// A whole-file pass with PocketSphinx on a worker thread. The file is cut
// into windows of a few seconds at pauses (windowCuts()), each window is
// decoded as one utterance, and its words are grouped into stretches of
// speech wherever a pause of at least 0.4 seconds (silence or noise) lies
// between two words. Each stretch is one final result with its time range.
// The windows are decoded by a few decoders side by side.
class PocketSphinxSpeechAnalyzer final : public SpeechAnalyzer {
    Q_OBJECT
public:
    PocketSphinxSpeechAnalyzer(
        std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders);
    ~PocketSphinxSpeechAnalyzer() override;

    QCoro::Task<void> start(const QString& path) override;
    QCoro::Task<void> cancelAndFinishNow() override;

    static constexpr double maximumWindowSeconds = 30.0;
    static constexpr double minimumWindowSeconds = 2.0;
    static constexpr double pauseSeconds = 0.4;

    // Where to cut 16 kHz samples into windows: at the first pause once a
    // window is `minimumSeconds` long (the middle of at least 0.3 quiet
    // seconds, cut only once the speech resumes after it), or else, in a
    // window that would outgrow `maximumSeconds`, in the quietest 0.3 seconds
    // of its last third. Answers the start of every window after the first.
    // A cut depends only on the samples before it and its window's end, so
    // the cuts of a recording being written are the first cuts of the
    // finished one.
    static QList<qint64> windowCuts(std::span<const int16_t> samples, double maximumSeconds = maximumWindowSeconds,
        double minimumSeconds = minimumWindowSeconds);

    // Decodes one window of a recording, `start` samples into it, as one
    // utterance: its stretches with their times in the recording, or none
    // when the decoder failed.
    static std::optional<QList<PocketSphinxDecoder::Stretch>> decodeWindow(
        PocketSphinxDecoder& decoder, std::span<const int16_t> window, qint64 start);

private:
    struct Shared;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_worker;
    bool m_started = false;
};
