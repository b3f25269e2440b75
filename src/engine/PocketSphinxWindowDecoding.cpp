/*
 * Splits the windows left to decode among worker threads. Each worker claims the next window
 * through an atomic counter and waits for that window's samples from provide(). It then decodes
 * them with a pool decoder, or with a second-search decoder when searchedAgain() picks the window,
 * and stores the stretches in results. The pass calls startWorkers(), provide() for each window,
 * endProvision() once no more come, and take() for each result in order. One mutex guards the
 * samples, the failure and the worker count, and one condition variable wakes both the workers
 * waiting for samples and take() waiting for results.
 */
#include "engine/PocketSphinxWindowDecoding.h"

#include "engine/PocketSphinxSpeechAnalyzer.h"
#include "engine/PocketSphinxWindows.h"

void PocketSphinxWindowDecoding::startWorkers(int count, const std::function<void(std::function<void()>)>& start)
{
    // Every worker is counted before the first starts: one that ends at once
    // (no decoder to be had) must not keep the others from starting.
    const int planned = std::max(count, 0);
    {
        std::lock_guard lock(m_mutex);
        // take() treats a count of zero as all work ended, so with no workers planned it returns
        // at once.
        m_workers = planned;
    }
    for (int worker = 0; worker < planned; ++worker)
        start([this] { work(); });
}

bool PocketSphinxWindowDecoding::searchedAgain(qsizetype window) const
{
    // For example, with bounds {0, 48000, 160000}, window 0 is asked about as a window of 48000
    // samples followed by 112000 more. `window` must be below bounds.size() - 1.
    return PocketSphinxWindows::searchedAgain(bounds[window + 1] - bounds[window], bounds.last() - bounds[window + 1]);
}

std::optional<PocketSphinxWindowDecoding::Stretches> PocketSphinxWindowDecoding::decodeWithSecondSearch(
    qsizetype window, std::span<const int16_t> samples, const PocketSphinxDecoder::CepstralMean& earlier) const
{
    PocketSphinxDecoderPool* const twice = decoders ? decoders->secondSearches() : nullptr;
    PocketSphinxDecoderPool::Lease searcher = twice ? twice->acquire() : PocketSphinxDecoderPool::Lease();
    // Having no second-search pool, or getting no decoder from it, gives none here, and work()
    // then reports a decoding failure.
    if (!searcher)
        return std::nullopt;
    std::optional<Stretches> stretches
        = PocketSphinxSpeechAnalyzer::decodeWindow(*searcher, samples, bounds[window], earlier);
    twice->release(std::move(searcher));
    return stretches;
}

bool PocketSphinxWindowDecoding::decodedWithSecondSearch(qsizetype window) const
{
    return decoders->secondSearches() && searchedAgain(window);
}

void PocketSphinxWindowDecoding::provide(
    qsizetype window, std::vector<int16_t> samples, PocketSphinxDecoder::CepstralMean earlier)
{
    {
        std::lock_guard lock(m_mutex);
        m_samples[window] = std::make_shared<const Provided>(Provided { std::move(samples), std::move(earlier) });
    }
    m_changed.notify_all();
}

void PocketSphinxWindowDecoding::endProvision()
{
    {
        std::lock_guard lock(m_mutex);
        m_provisionEnded = true;
    }
    m_changed.notify_all();
}

PocketSphinxWindowDecoding::Samples PocketSphinxWindowDecoding::samplesOf(qsizetype window)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_samples.contains(window) || m_provisionEnded || stopped(); });
    const auto found = m_samples.find(window);
    return found == m_samples.end() ? nullptr : found->second;
}

bool PocketSphinxWindowDecoding::hasSamples(qsizetype window) const
{
    std::lock_guard lock(m_mutex);
    return m_samples.contains(window);
}

void PocketSphinxWindowDecoding::work()
{
    PocketSphinxDecoderPool::Lease decoder;
    std::optional<QString> failed;
    while (!failed) {
        // The fetch-and-increment hands each index of left to exactly one worker, and a claim past
        // the end ends that worker.
        const size_t claimed = m_next++;
        if (claimed >= left.size() || stopped())
            break;
        const qsizetype window = left[claimed];
        // No decoder is held while the samples are awaited, nor while a
        // decoder that searches twice is (the pool would see one that does
        // not search).
        const bool twice = decodedWithSecondSearch(window);
        if (decoder && (twice || !hasSamples(window)))
            decoders->release(std::move(decoder));
        const Samples samples = samplesOf(window);
        // Samples are missing only once provision ended without this window or the work stopped.
        if (!samples)
            break;
        if (!decoder && !twice)
            decoder = decoders->acquire();
        std::optional<Stretches> stretches;
        if (twice)
            stretches = decodeWithSecondSearch(window, samples->samples, samples->earlier);
        else if (decoder)
            stretches = PocketSphinxSpeechAnalyzer::decodeWindow(
                *decoder, samples->samples, bounds[window], samples->earlier);
        std::lock_guard lock(m_mutex);
        if (stretches)
            results[size_t(window)] = std::move(stretches);
        else if (!decoder && !twice)
            m_failure = failed = QStringLiteral("The speech recognition model could not be loaded.");
        else
            m_failure = failed = QStringLiteral("Speech recognition failed while decoding the audio.");
        m_changed.notify_all();
    }
    // Decrementing under the lock and notifying lets take() return none once the last worker ends
    // without the awaited window's result.
    decoders->release(std::move(decoder));
    std::lock_guard lock(m_mutex);
    --m_workers;
    m_changed.notify_all();
}

std::optional<PocketSphinxWindowDecoding::Stretches> PocketSphinxWindowDecoding::take(qsizetype window)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return results[size_t(window)] || m_failure || m_workers == 0; });
    // Dropping the samples once the result is taken keeps only the windows given and not yet taken
    // held, and the exchange empties the result slot.
    m_samples.erase(window);
    return std::exchange(results[size_t(window)], std::nullopt);
}

std::optional<QString> PocketSphinxWindowDecoding::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}
