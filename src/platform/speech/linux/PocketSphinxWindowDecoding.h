#pragma once

#include "platform/speech/linux/PocketSphinxDecoderPool.h"

#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// The windows of a recording that are left to decode, shared by the decoding
// workers (each with a decoder of its own from the pool, which lends at most
// two at once, so a third worker waits for one; each takes the next window
// left) and the whole-file pass, which takes the results over in order.
struct PocketSphinxWindowDecoding {
    using Stretches = QList<PocketSphinxDecoder::Stretch>;

    std::vector<int16_t> samples;
    QList<qint64> bounds; // the start of every window, then the end
    std::vector<qsizetype> left; // the windows to decode, in order
    std::function<bool()> stopped = [] { return false; };
    std::shared_ptr<PocketSphinxDecoderPool> decoders;
    PocketSphinxDecoder::CepstralMean voiceBefore; // see PocketSphinxWindowFeed
    std::vector<std::optional<Stretches>> results; // by window; those known already filled in

    // The samples of `window`.
    std::span<const int16_t> span(qsizetype window) const;
    // Whether `window` is searched a second time (PocketSphinxWindows::searchedAgain()).
    bool searchedAgain(qsizetype window) const;
    // Decodes `window` with a decoder that searches twice; none when there
    // is none to be had or it failed.
    std::optional<Stretches> searchTwice(qsizetype window) const;

    // Starts `count` workers, each through `start`, which runs
    // the work it is given on some thread, maybe at once on this one.
    void startWorkers(int count, const std::function<void(std::function<void()>)>& start);
    // Waits for the stretches of `window`; none when the work stopped or failed.
    std::optional<Stretches> take(qsizetype window);
    // Why the work failed, if it did.
    std::optional<QString> failure() const;

private:
    void work();

    std::atomic<size_t> m_next { 0 };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QString> m_failure;
    int m_workers = 0; // still decoding
};
