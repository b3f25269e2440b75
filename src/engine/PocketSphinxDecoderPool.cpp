#include "engine/PocketSphinxDecoderPool.h"

#include "engine/PocketSphinxWindows.h"

#include <algorithm>
#include <malloc.h>

using namespace std::chrono_literals;

namespace {

constexpr auto longestWait = 20s;

} // namespace

PocketSphinxDecoderPool::PocketSphinxDecoderPool(
    PocketSphinxModel model, int maxLoaded, int restingIdle, double grownSeconds)
    : m_model(std::move(model))
    , m_maxLoaded(std::max(1, maxLoaded))
    , m_restingIdle(std::clamp(restingIdle, 0, m_maxLoaded))
    , m_grownSeconds(grownSeconds)
    , m_longestWait(longestWait)
{
    m_secondSearches.reset(new PocketSphinxDecoderPool(*this));
}

PocketSphinxDecoderPool::PocketSphinxDecoderPool(PocketSphinxDecoderPool& first)
    : m_model(first.m_model)
    , m_maxLoaded(1)
    , m_restingIdle(0)
    , m_grownSeconds(first.m_grownSeconds)
    , m_longestWait(first.m_longestWait)
    , m_twice(true)
    , m_dictionaryOf(&first)
{
}

bool PocketSphinxDecoderPool::grown(const PocketSphinxDecoder& decoder) const
{
    return decoder.longestUtteranceSeconds() >= m_grownSeconds;
}

void PocketSphinxDecoderPool::Lease::end()
{
    if (PocketSphinxDecoderPool* lender = std::exchange(m_pool, nullptr); lender && m_decoder)
        lender->unload(std::move(m_decoder));
}

PocketSphinxDecoderPool::Lease PocketSphinxDecoderPool::acquire()
{
    {
        std::unique_lock lock(m_mutex);
        ++m_activity;
        // A decoder that prepare() is loading is waited for rather than
        // loading another beside it. Should no decoder come back for a long
        // time while none handed out searches (its holders all waiting on
        // something), one more is loaded beyond the limit rather than have
        // the task wait for ever; never while they search, however long.
        const auto available = [this] {
            const bool preparing = m_loaded > m_inUse + int(m_idle.size());
            return !m_idle.empty() || (m_loaded < m_maxLoaded && !preparing);
        };
        std::optional<std::uint64_t> searched = searchesOfLent();
        while (!m_returned.wait_for(lock, m_longestWait, available)) {
            const std::optional<std::uint64_t> now = searchesOfLent();
            if (now && now == searched)
                break;
            searched = now;
        }
        ++m_inUse;
        if (!m_idle.empty()) {
            // The least grown, and of those the one handed back last.
            const auto least = std::min_element(m_idle.rbegin(), m_idle.rend(), [](const auto& a, const auto& b) {
                return a->longestUtteranceSeconds() < b->longestUtteranceSeconds();
            });
            auto decoder = std::move(*least);
            m_idle.erase(std::next(least).base());
            m_lent.push_back(decoder.get());
            return Lease(this, std::move(decoder));
        }
        ++m_loaded; // this one, loaded outside the lock
    }
    auto decoder = load();
    std::lock_guard lock(m_mutex);
    if (decoder)
        m_lent.push_back(decoder.get());
    else
        --m_inUse;
    return Lease(this, std::move(decoder));
}

void PocketSphinxDecoderPool::setLongestWait(std::chrono::milliseconds wait)
{
    std::lock_guard lock(m_mutex);
    m_longestWait = wait;
}

std::optional<std::uint64_t> PocketSphinxDecoderPool::searchesOfLent() const
{
    std::uint64_t searches = 0;
    for (const PocketSphinxDecoder* decoder : m_lent) {
        const std::uint64_t count = decoder->searches();
        if (count % 2 != 0)
            return std::nullopt;
        searches += count;
    }
    return searches;
}

QString PocketSphinxDecoderPool::dictionaryPath()
{
    if (m_dictionaryOf)
        return m_dictionaryOf->dictionaryPath();
    std::call_once(m_lexiconMade, [this] {
        if (!m_model.isInstalled())
            return;
        m_lexicon = PocketSphinxLexicon::forModel(m_model);
        // The language model read for its words is freed; its memory goes back.
        malloc_trim(0);
    });
    return m_lexicon ? m_lexicon->path() : QString();
}

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoderPool::load()
{
    const QString dictionary = dictionaryPath();
    std::unique_ptr<PocketSphinxDecoder> decoder = PocketSphinxDecoder::create(
        m_model, dictionary, m_twice, PocketSphinxWindows::maximumWindowSeconds);
    if (!decoder) {
        {
            std::lock_guard lock(m_mutex);
            --m_loaded;
        }
        m_returned.notify_all();
    }
    return decoder;
}

void PocketSphinxDecoderPool::release(Lease lease)
{
    if (PocketSphinxDecoderPool* lender = std::exchange(lease.m_pool, nullptr))
        lender->takeBack(std::move(lease.m_decoder));
}

void PocketSphinxDecoderPool::discard(Lease lease)
{
    if (PocketSphinxDecoderPool* lender = std::exchange(lease.m_pool, nullptr))
        lender->unload(std::move(lease.m_decoder));
}

void PocketSphinxDecoderPool::takeBack(std::unique_ptr<PocketSphinxDecoder> decoder)
{
    if (!decoder)
        return;
    if (decoder->inUtterance()) {
        // An utterance handed back unfinished (its task was cancelled) is not
        // wanted. Ending it would search it all again, which takes a second
        // for 30 seconds of audio and grows the decoder further: a grown
        // decoder is freed as it is instead, and a task that needs one more
        // loads a new one in less time.
        if (grown(*decoder)) {
            unload(std::move(decoder));
            return;
        }
        decoder->endUtterance();
    }
    {
        std::lock_guard lock(m_mutex);
        ++m_activity;
        --m_inUse;
        std::erase(m_lent, decoder.get());
        m_idle.push_back(std::move(decoder));
    }
    m_returned.notify_all();
}

void PocketSphinxDecoderPool::unload(std::unique_ptr<PocketSphinxDecoder> decoder)
{
    if (!decoder)
        return;
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_lent, decoder.get());
    }
    decoder.reset();
    {
        std::lock_guard lock(m_mutex);
        ++m_activity;
        --m_inUse;
        --m_loaded;
    }
    m_returned.notify_all();
    // Its memory goes back to the system now, not when the next one is
    // loaded beside it.
    malloc_trim(0);
}

void PocketSphinxDecoderPool::prepare(int spare)
{
    std::unique_ptr<PocketSphinxDecoder> replaced;
    bool loading = false;
    {
        std::lock_guard lock(m_mutex);
        // A grown idle decoder is replaced by a new one, unless it is the only
        // one loaded (a task may be about to take it).
        const auto most = std::max_element(m_idle.begin(), m_idle.end(), [](const auto& a, const auto& b) {
            return a->longestUtteranceSeconds() < b->longestUtteranceSeconds();
        });
        if (most != m_idle.end() && grown(**most) && m_loaded > 1) {
            replaced = std::move(*most);
            m_idle.erase(most);
            --m_loaded;
        }
        // Idle, or being loaded for no task in particular.
        loading = m_loaded - m_inUse < spare && m_loaded < m_maxLoaded;
        if (loading)
            ++m_loaded;
    }
    if (replaced) {
        replaced.reset();
        malloc_trim(0);
    }
    if (!loading)
        return;
    auto decoder = load();
    if (!decoder)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(decoder));
    }
    m_returned.notify_all();
}

bool PocketSphinxDecoderPool::rest(bool renewGrown)
{
    {
        // The second-search decoder waits between the windows of a long
        // dictation, idle for longer than the looks for an unused pool: freed
        // then, it would be loaded again for the next window, with each load's
        // time and memory.
        std::lock_guard lock(m_mutex);
        if (m_inUse > 0)
            return false;
    }
    const bool secondFreed = m_secondSearches && m_secondSearches->rest(renewGrown);
    std::vector<std::unique_ptr<PocketSphinxDecoder>> surplus;
    int replacements = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_inUse > 0)
            return false;
        // The least grown are kept.
        std::stable_sort(m_idle.begin(), m_idle.end(), [](const auto& a, const auto& b) {
            return a->longestUtteranceSeconds() > b->longestUtteranceSeconds();
        });
        int grownFreed = 0;
        while (!m_idle.empty()
            && (int(m_idle.size()) > m_restingIdle || (renewGrown && grown(*m_idle.front())))) {
            grownFreed += grown(*m_idle.front()) ? 1 : 0;
            surplus.push_back(std::move(m_idle.front()));
            m_idle.erase(m_idle.begin());
            --m_loaded;
        }
        // Counted as loading at once, so that a task asking meanwhile waits
        // for them rather than loading one more.
        replacements = std::min(grownFreed, m_restingIdle - m_loaded);
        m_loaded += std::max(replacements, 0);
    }
    if (surplus.empty())
        return secondFreed;
    // Freed outside the lock. A model loaded on a worker thread lies in that
    // thread's malloc arena, which keeps freed memory for itself; trimming
    // gives it back to the system.
    surplus.clear();
    malloc_trim(0);
    for (int i = 0; i < replacements; ++i) {
        if (auto decoder = load()) {
            {
                std::lock_guard lock(m_mutex);
                m_idle.push_back(std::move(decoder));
            }
            m_returned.notify_all();
        }
    }
    return true;
}

int PocketSphinxDecoderPool::idleCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_idle.size());
}

int PocketSphinxDecoderPool::loadedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

bool PocketSphinxDecoderPool::isResting() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse == 0 && m_loaded <= m_restingIdle
        && std::none_of(m_idle.begin(), m_idle.end(), [this](const auto& decoder) { return grown(*decoder); })
        && (!m_secondSearches || m_secondSearches->isResting());
}

std::uint64_t PocketSphinxDecoderPool::activity() const
{
    const std::uint64_t second = m_secondSearches ? m_secondSearches->activity() : 0;
    std::lock_guard lock(m_mutex);
    return m_activity + second;
}
