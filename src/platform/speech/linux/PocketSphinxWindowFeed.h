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
// part's start, each piece with the cepstral mean of the part before it
// (PocketSphinxDecoder::startWindow(), hear()): a piece is given sample by
// sample as it is known, so that only what was not recorded yet waits when
// the key comes up. (The mean of the part up to each piece's end made a piece
// wait for its last sample: at release, a tenth of a second of a hissing
// microphone was left to decode, 30 to 130 ms. The word errors are the same.)
// The mean starts from the voice heard before, when there is one (the
// model's own starting voice, see PocketSphinxDecoderPool::voiceHeard()):
// then the first piece is decoded as soon as it is known. Without it a mean over a tenth of
// a second is no mean: the first piece waits until the part's first two
// seconds are known (or the whole part, once digital silence beyond what a
// window keeps has ended it), and the mean is at least that opening's (an
// opening of one second made one word in sixty more wrong). The decoder is
// thus given the same pieces, each normalised alike, however the samples
// arrived: a window decoded as it was recorded decodes exactly as the same
// window decoded at once. Not thread-safe.
class PocketSphinxWindowFeed {
public:
    using Stretches = QList<PocketSphinxDecoder::Stretch>;

    static constexpr qsizetype pieceSamples = 800;
    static constexpr qsizetype openingSamples = 32000;

    // A window that starts `start` samples into the recording, in a voice
    // heard `before`, if it was.
    explicit PocketSphinxWindowFeed(qint64 start, PocketSphinxDecoder::CepstralMean before = {})
        : m_start(start)
        , m_before(std::move(before))
        , m_openingLength(m_before.isEmpty() ? openingSamples : 0)
    {
    }

    qint64 start() const { return m_start; }
    // How many samples of the window the decoding so far depends on,
    // counted from the window's start.
    qsizetype samplesUsed() const { return qsizetype(m_seen.size()); }
    // Whether the decoder has been given the window's opening.
    bool started() const { return m_started; }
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
    // samples given so far and opens as they did, so that finish() may end
    // the decoding with it.
    bool continuesWith(std::span<const int16_t> window) const;
    // Decodes the rest of the complete `window`: its stretches in which a
    // voice is heard (VoiceActivity over the window), with their times in the
    // recording, or none when the decoder failed or `stop` answered true
    // (asked before each piece), leaving the window unfinished.
    std::optional<Stretches> finish(PocketSphinxDecoder& decoder, std::span<const int16_t> window,
        const std::function<bool()>& stop = nullptr);

private:
    bool feed(PocketSphinxDecoder& decoder, std::span<const int16_t> window, bool complete,
        const std::function<bool()>& stop);

    qint64 m_start;
    PocketSphinxDecoder::CepstralMean m_before;
    qsizetype m_openingLength; // the opening the first piece waits for
    std::optional<qsizetype> m_partStart; // known once a sample is heard
    bool m_started = false;
    qsizetype m_fed = 0; // from the part's start
    qsizetype m_opening = 0; // the samples the first cepstral mean was taken over, from the part's start
    qsizetype m_heardLength = 0; // the samples the cepstral mean is taken over now, from the part's start
    std::vector<int16_t> m_seen; // the window's samples up to the end of what was fed or looked at
};
