#pragma once

#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

// One window of a recording decoded as its samples arrive, so that when the
// window ends only the samples not yet given and the decoder's finishing are
// left. The window's decoded part (PocketSphinxWindows::decodedPart(): all of
// it but the digital silence beyond 0.3 seconds at either end) is given to
// the decoder as it arrives, in pieces of 0.05 seconds counted from the
// part's start, each piece with the cepstral mean of the part before it and
// of the voice heard before the window (PocketSphinxDecoder::startWindow(),
// hear()): a piece is given sample by sample as it is known, so that only
// what was not recorded yet waits when the key comes up, and the first piece
// is decoded as soon as it is known. (The mean of the part up to each
// piece's end made a piece wait for its last sample: at release, a tenth of
// a second of a hissing microphone was left to decode, 30 to 130 ms. The
// word errors are the same.) The decoder is thus given the same pieces, each
// normalised alike, however the samples arrived: a window decoded as it was
// recorded decodes exactly as the same window decoded at once. Not
// thread-safe.
class PocketSphinxWindowFeed {
public:
    using Stretches = QList<PocketSphinxDecoder::Stretch>;

    static constexpr qsizetype pieceSamples = 800;
    static constexpr double shortestVoiceCarried = 1.0;

    // A window that starts `start` samples into the recording, whose voice
    // before it was heard `earlier` in the recording (see
    // PocketSphinxDecoder::startWindow()), if it was.
    explicit PocketSphinxWindowFeed(qint64 start, PocketSphinxDecoder::CepstralMean earlier = {})
        : m_start(start)
        , m_earlier(std::move(earlier))
    {
    }

    // The voice of a window of a recording, `window`, that the windows after
    // it hear as earlier: the mean cepstrum of its decoded part. None when it
    // holds less than shortestVoiceCarried seconds of voice that is kept as
    // speech (VoiceActivity::speechSeconds()): a beep, a hum, a cough, a
    // "hmm" or music between two pauses holds no words, and the speech after
    // it would be heard through its sound (a beep before "go forward ten
    // meters" made "meters" "years"; five seconds of music, "eggs" "pants").
    static PocketSphinxDecoder::CepstralMean voiceOf(
        const PocketSphinxModel& model, std::span<const int16_t> window);
    // The voice the next window of a recording starts from once a window
    // whose voice is `voice` follows what was heard `earlier`: the voice of
    // the window just before it that held any sound. (The mean over all the
    // windows before it made one word in 900 more wrong.)
    static PocketSphinxDecoder::CepstralMean followedBy(
        PocketSphinxDecoder::CepstralMean earlier, const PocketSphinxDecoder::CepstralMean& voice);

    qint64 start() const { return m_start; }
    // How many samples of the window the decoding so far depends on,
    // counted from the window's start.
    qsizetype samplesUsed() const { return qsizetype(m_seen.size()); }
    // Whether the decoder has begun the window.
    bool started() const { return m_started; }
    const PocketSphinxDecoder::CepstralMean& earlier() const { return m_earlier; }
    // Whether every sample heard in `window` (the window's samples so far)
    // has been given to the decoder: only the finishing is left, unless more
    // is heard.
    bool caughtUpWith(std::span<const int16_t> window) const;

    // Gives the decoder what `window` (the window's samples so far, from its
    // start; each call's the previous call's and more) surely holds of the
    // decoded part, up to a piece at a time, until `stop` answers true. False when
    // the decoder failed.
    bool advance(PocketSphinxDecoder& decoder, std::span<const int16_t> window,
        const std::function<bool()>& stop = nullptr);
    // Whether `window` (complete, or the samples so far) begins with the
    // samples given so far, and its decoded part where theirs did, so that
    // finish() may end the decoding with it.
    bool continuesWith(std::span<const int16_t> window) const;
    // Decodes the rest of the complete `window`: its stretches in which a
    // voice is heard (VoiceActivity over the window), with their times in the
    // recording, or none when the decoder failed or `stop` answered true
    // (asked before each piece), leaving the window unfinished.
    std::optional<Stretches> finish(PocketSphinxDecoder& decoder, std::span<const int16_t> window,
        const std::function<bool()>& stop = nullptr);

private:
    qint64 m_start;
    PocketSphinxDecoder::CepstralMean m_earlier;
    std::optional<qsizetype> m_partStart; // known once a sample is heard
    bool m_started = false;
    qsizetype m_fed = 0; // from the part's start
    qsizetype m_heardLength = 0; // the samples the cepstral mean is taken over now, from the part's start
    std::vector<int16_t> m_seen; // the window's samples up to the end of what was fed or looked at
};
