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
// Windows decoded while the recording was being written (see
// PocketSphinxLookahead) are reused; the rest are decoded by a few decoders
// side by side. Each window's decoding starts from the voice heard in the
// recordings decoded before (PocketSphinxDecoderPool::voiceHeard()); once
// every result is given, the recording's own becomes the voice heard.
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

    // Where to cut 16 kHz samples into windows: 0.15 seconds into the first
    // pause (at least 0.3 quiet seconds) once a window is `minimumSeconds`
    // long, or else, in a window that would outgrow `maximumSeconds`, in the
    // quietest 0.3 seconds of its last third. Answers the start of every
    // window after the first. A cut depends only on the samples before it and
    // the end of its pause or window, so the cuts of a recording being written
    // are the first cuts of the finished one, and a recording's last words
    // are cut off from its trailing silence as soon as they are followed by
    // a pause.
    static QList<qint64> windowCuts(std::span<const int16_t> samples, double maximumSeconds = maximumWindowSeconds,
        double minimumSeconds = minimumWindowSeconds);

    // How many of the first samples of an open window `length` samples long
    // lie before any cut that later samples can bring (see windowCuts()).
    static qint64 settledLength(qint64 length, double maximumSeconds = maximumWindowSeconds);

    // Decodes one window of a recording, `start` samples into it, as one
    // utterance (without the digital silence beyond 0.3 seconds at either
    // end), the way it is decoded as it arrives (PocketSphinxWindowFeed) in
    // the voice heard before: its stretches with their times in the
    // recording, or none when the decoder failed.
    static std::optional<QList<PocketSphinxDecoder::Stretch>> decodeWindow(PocketSphinxDecoder& decoder,
        std::span<const int16_t> window, qint64 start, const PocketSphinxDecoder::CepstralMean& voiceBefore = {});
    // The part of a window that decodeWindow() decodes: all of it but the
    // digital silence beyond 0.3 seconds at either end (all of it when it is
    // digital silence throughout). What decodeWindow() answers depends only
    // on this part and where it lies in the recording.
    static std::span<const int16_t> decodedPart(std::span<const int16_t> window);

    // How many windows of the file were decoded while it was being written
    // and reused (known once a result has come or the results have ended).
    int windowsReused() const { return m_windowsReused; }

private:
    struct Shared;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    std::shared_ptr<Shared> m_shared;
    QFuture<void> m_worker;
    bool m_started = false;
    int m_windowsReused = 0;
};
