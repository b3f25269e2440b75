#include "platform/speech/linux/PocketSphinxDecoderPool.h"

#include <algorithm>
#include <malloc.h>

using namespace std::chrono_literals;

namespace {

constexpr auto longestWait = 20s;

} // namespace

PocketSphinxDecoderPool::PocketSphinxDecoderPool(PocketSphinxModel model, int maxLoaded, int restingIdle)
    : m_model(std::move(model))
    , m_maxLoaded(std::max(1, maxLoaded))
    , m_restingIdle(std::clamp(restingIdle, 0, m_maxLoaded))
{
}

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoderPool::acquire()
{
    {
        std::unique_lock lock(m_mutex);
        ++m_activity;
        // A decoder that prepare() is loading is waited for rather than
        // loading another beside it. Should no decoder come back for a long
        // time (its holders all waiting on something), one more is loaded
        // beyond the limit rather than have the task wait for ever.
        m_returned.wait_for(lock, longestWait, [this] {
            const bool preparing = m_loaded > m_inUse + int(m_idle.size());
            return !m_idle.empty() || (m_loaded < m_maxLoaded && !preparing);
        });
        ++m_inUse;
        if (!m_idle.empty()) {
            auto decoder = std::move(m_idle.back());
            m_idle.pop_back();
            return decoder;
        }
        ++m_loaded; // this one, loaded outside the lock
    }
    auto decoder = load();
    if (!decoder) {
        std::lock_guard lock(m_mutex);
        --m_inUse;
    }
    return decoder;
}

PocketSphinxDecoder::CepstralMean PocketSphinxDecoderPool::voiceHeard() const
{
    std::lock_guard lock(m_mutex);
    return m_voice;
}

void PocketSphinxDecoderPool::hearVoice(const PocketSphinxDecoder::CepstralMean& recording)
{
    if (recording.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    const int earlier = m_voice.mean.size() == recording.mean.size()
        ? std::clamp(PocketSphinxDecoder::framesHeardBefore - recording.frames, 0, m_voice.frames)
        : 0;
    PocketSphinxDecoder::CepstralMean voice { recording.mean, recording.frames + earlier };
    for (size_t i = 0; i < voice.mean.size() && earlier > 0; ++i)
        voice.mean[i] = (recording.mean[i] * float(recording.frames) + m_voice.mean[i] * float(earlier))
            / float(voice.frames);
    m_voice = std::move(voice);
}

QString PocketSphinxDecoderPool::dictionaryPath()
{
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
    auto decoder = PocketSphinxDecoder::create(m_model, dictionaryPath());
    if (!decoder) {
        {
            std::lock_guard lock(m_mutex);
            --m_loaded;
        }
        m_returned.notify_all();
    }
    return decoder;
}

void PocketSphinxDecoderPool::release(std::unique_ptr<PocketSphinxDecoder> decoder)
{
    if (!decoder)
        return;
    if (decoder->inUtterance())
        decoder->endUtterance();
    {
        std::lock_guard lock(m_mutex);
        ++m_activity;
        --m_inUse;
        m_idle.push_back(std::move(decoder));
    }
    m_returned.notify_all();
}

void PocketSphinxDecoderPool::prepare(int spare)
{
    {
        std::lock_guard lock(m_mutex);
        // Idle, or being loaded for no task in particular.
        if (m_loaded - m_inUse >= spare || m_loaded >= m_maxLoaded)
            return;
        ++m_loaded;
    }
    auto decoder = load();
    if (!decoder)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(decoder));
    }
    m_returned.notify_all();
}

bool PocketSphinxDecoderPool::rest()
{
    std::vector<std::unique_ptr<PocketSphinxDecoder>> surplus;
    {
        std::lock_guard lock(m_mutex);
        while (m_inUse == 0 && int(m_idle.size()) > m_restingIdle) {
            surplus.push_back(std::move(m_idle.back()));
            m_idle.pop_back();
            --m_loaded;
        }
    }
    if (surplus.empty())
        return false;
    // Freed outside the lock. A model loaded on a worker thread lies in that
    // thread's malloc arena, which keeps freed memory for itself; trimming
    // gives it back to the system.
    surplus.clear();
    malloc_trim(0);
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
    return m_inUse == 0 && m_loaded <= m_restingIdle;
}

std::uint64_t PocketSphinxDecoderPool::activity() const
{
    std::lock_guard lock(m_mutex);
    return m_activity;
}
