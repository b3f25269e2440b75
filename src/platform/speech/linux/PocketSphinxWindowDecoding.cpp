/*
 * Decodes the listed windows of one recording on several workers and hands each result to a
 * waiting reader. Workers started by startWorkers() each borrow a decoder from the pool and claim
 * the next index from `left` through the atomic counter. Each decodes that window, using a
 * twice-searching decoder when the pool offers one and the window qualifies. It stores the
 * stretches by window under the mutex and wakes every waiter. take() blocks until its window's
 * result arrives, a failure is recorded, or no worker is left.
 */
#include "platform/speech/linux/PocketSphinxWindowDecoding.h"

#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"
#include "platform/speech/linux/PocketSphinxWindows.h"

void PocketSphinxWindowDecoding::startWorkers(int count, const std::function<void(std::function<void()>)>& start)
{
    // Every worker is counted before the first starts: one that ends at once
    // (no decoder to be had) must not keep the others from starting.
    const int planned = std::max(count, 0);
    {
        std::lock_guard lock(m_mutex);
        m_workers = planned;
    }
    for (int worker = 0; worker < planned; ++worker)
        start([this] { work(); });
}

std::span<const int16_t> PocketSphinxWindowDecoding::span(qsizetype window) const
{
    // bounds[window] is the start and the next bound the end, so window + 1 must be a valid index:
    // with bounds {0, 16000, 40000}, window 1 is subspan(16000, 24000).
    return std::span(samples).subspan(size_t(bounds[window]), size_t(bounds[window + 1] - bounds[window]));
}

bool PocketSphinxWindowDecoding::searchedAgain(qsizetype window) const
{
    // Passes the window's length and the number of samples that follow it up to the recording's
    // end.
    return PocketSphinxWindows::searchedAgain(bounds[window + 1] - bounds[window], bounds.last() - bounds[window + 1]);
}

std::optional<PocketSphinxWindowDecoding::Stretches> PocketSphinxWindowDecoding::searchTwice(qsizetype window) const
{
    PocketSphinxDecoderPool* const twice = decoders ? decoders->secondSearches() : nullptr;
    auto searcher = twice ? twice->acquire() : nullptr;
    if (!searcher)
        return std::nullopt;
    std::optional<Stretches> stretches
        = PocketSphinxSpeechAnalyzer::decodeWindow(*searcher, span(window), bounds[window], voiceBefore);
    twice->release(std::move(searcher));
    return stretches;
}

void PocketSphinxWindowDecoding::work()
{
    std::unique_ptr<PocketSphinxDecoder> decoder = decoders->acquire();
    std::optional<QString> failed;
    while (decoder && !failed) {
        // The atomic fetch-and-add hands each index of `left` to exactly one worker.
        const size_t claimed = m_next++;
        if (claimed >= left.size() || stopped())
            break;
        const qsizetype window = left[claimed];
        // When searchTwice() gets no searcher it answers none, and that window is recorded as a
        // failure like a failed decode.
        std::optional<Stretches> stretches = decoders->secondSearches() && searchedAgain(window)
            ? searchTwice(window)
            : PocketSphinxSpeechAnalyzer::decodeWindow(*decoder, span(window), bounds[window], voiceBefore);
        std::lock_guard lock(m_mutex);
        if (stretches)
            results[size_t(window)] = std::move(stretches);
        else
            m_failure = failed = QStringLiteral("Speech recognition failed while decoding the audio.");
        m_changed.notify_all();
    }
    decoders->release(std::move(decoder));
    std::lock_guard lock(m_mutex);
    // A worker that got no decoder never enters the loop; if every worker ended so while windows
    // remain, nothing else explains it, so a load failure is recorded.
    if (--m_workers == 0 && !m_failure && m_next < left.size() && !stopped())
        m_failure = QStringLiteral("The speech recognition model could not be loaded.");
    m_changed.notify_all();
}

std::optional<PocketSphinxWindowDecoding::Stretches> PocketSphinxWindowDecoding::take(qsizetype window)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return results[size_t(window)] || m_failure || m_workers == 0; });
    // Moves the result out and empties the slot; with a failure or no worker left and no result,
    // this answers none.
    return std::exchange(results[size_t(window)], std::nullopt);
}

std::optional<QString> PocketSphinxWindowDecoding::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}
