#pragma once

#include "platform/speech/SpeechAnalyzer.h"
#include "platform/speech/linux/PocketSphinxDecoderPool.h"
#include "platform/speech/linux/PocketSphinxRuntime.h"

#include <QFuture>
#include <memory>

// A whole-file pass with PocketSphinx on a worker thread. The file is cut
// into windows of at most 30 seconds at their quietest moment, each window is
// decoded as one utterance, and its words are grouped into stretches of
// speech wherever a pause of at least 0.4 seconds (silence or noise) lies
// between two words. Each stretch is one final result with its time range.
class PocketSphinxSpeechAnalyzer final : public SpeechAnalyzer {
    Q_OBJECT
public:
    PocketSphinxSpeechAnalyzer(
        std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders);
    ~PocketSphinxSpeechAnalyzer() override;

    QCoro::Task<void> start(const QString& path) override;
    QCoro::Task<void> cancelAndFinishNow() override;

    static constexpr double maximumWindowSeconds = 30.0;
    static constexpr double pauseSeconds = 0.4;

    // Where to cut 16 kHz samples into windows of at most `maximumSeconds`:
    // each cut lies in the quietest 0.3 seconds of the last third of its
    // window. Answers the start of every window after the first.
    static QList<qint64> windowCuts(std::span<const int16_t> samples, double maximumSeconds);

private:
    struct Shared;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_worker;
    bool m_started = false;
};
