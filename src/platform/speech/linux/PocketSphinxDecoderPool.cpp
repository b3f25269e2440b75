#include "platform/speech/linux/PocketSphinxDecoderPool.h"

#include <malloc.h>

PocketSphinxDecoderPool::PocketSphinxDecoderPool(PocketSphinxModel model, int maxIdle)
    : m_model(std::move(model))
    , m_maxIdle(maxIdle)
{
}

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoderPool::acquire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto decoder = std::move(m_idle.back());
            m_idle.pop_back();
            return decoder;
        }
    }
    return PocketSphinxDecoder::create(m_model);
}

void PocketSphinxDecoderPool::release(std::unique_ptr<PocketSphinxDecoder> decoder)
{
    if (!decoder)
        return;
    if (decoder->inUtterance())
        decoder->endUtterance();
    {
        std::lock_guard lock(m_mutex);
        if (int(m_idle.size()) < m_maxIdle) {
            m_idle.push_back(std::move(decoder));
            return;
        }
    }
    // A surplus decoder is freed outside the lock. Its model was loaded on a
    // worker thread, into that thread's malloc arena, which keeps the freed
    // memory for itself; trimming gives it back to the system.
    decoder.reset();
    malloc_trim(0);
}

void PocketSphinxDecoderPool::prepare()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty())
            return;
    }
    release(PocketSphinxDecoder::create(m_model));
}

int PocketSphinxDecoderPool::idleCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_idle.size());
}
