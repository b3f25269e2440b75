#pragma once

#include "engine/PocketSphinxDecoderPool.h"

#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// The windows of a recording that are left to decode, shared by the decoding
// workers (each takes the next window left, and a decoder of the pool once
// the window's samples are there: a worker waiting for samples holds none,
// so that the pass, which gives them, may take one itself) and the
// whole-file pass, which gives the windows' samples in order, a few windows
// ahead of the one whose result it takes over next, so that a recording of
// any length is decoded holding only a few windows at once.
struct PocketSphinxWindowDecoding {
    using Stretches = QList<PocketSphinxDecoder::Stretch>;

    QList<qint64> bounds; // the start of every window, then the end
    std::vector<qsizetype> left; // the windows to decode, in order
    std::function<bool()> stopped = [] { return false; };
    std::shared_ptr<PocketSphinxDecoderPool> decoders;
    std::vector<std::optional<Stretches>> results; // by window; those known already filled in

    // Whether `window` is searched a second time (PocketSphinxWindows::searchedAgain()).
    bool searchedAgain(qsizetype window) const;
    // Decodes the `window`th window, `samples`, after the voice heard
    // `earlier` in the recording (see PocketSphinxWindowFeed), with a decoder
    // that searches twice; none when there is none to be had or it failed.
    std::optional<Stretches> decodeWithSecondSearch(qsizetype window, std::span<const int16_t> samples,
        const PocketSphinxDecoder::CepstralMean& earlier) const;

    // Gives the workers the samples of a window left to decode, and the
    // voice heard earlier in the recording; kept until its result is taken.
    void provide(qsizetype window, std::vector<int16_t> samples, PocketSphinxDecoder::CepstralMean earlier = {});
    // No more samples come: a worker waiting for a window's samples ends.
    void endProvision();
    // Starts `count` workers, each through `start`, which runs
    // the work it is given on some thread, maybe at once on this one.
    void startWorkers(int count, const std::function<void(std::function<void()>)>& start);
    // Waits for the stretches of `window`; none when the work stopped or failed.
    std::optional<Stretches> take(qsizetype window);
    // Why the work failed, if it did.
    std::optional<QString> failure() const;

private:
    struct Provided {
        std::vector<int16_t> samples;
        PocketSphinxDecoder::CepstralMean earlier;
    };
    using Samples = std::shared_ptr<const Provided>;

    void work();
    // Whether `window` is decoded by a decoder that searches twice, without
    // one of the pool's.
    bool decodedWithSecondSearch(qsizetype window) const;
    // Waits for the samples of `window`; none once no more come or the work stopped.
    Samples samplesOf(qsizetype window);
    bool hasSamples(qsizetype window) const;

    std::atomic<size_t> m_next { 0 };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<qsizetype, Samples> m_samples; // of the windows given and not taken
    bool m_provisionEnded = false;
    std::optional<QString> m_failure;
    int m_workers = 0; // still decoding
};
