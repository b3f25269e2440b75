/*
 * Builds a buffer and drops a trailing partial frame: 7 stereo samples keep 6 (three frames), and
 * zero channels keep none.
 */
#include "platform/audio/AudioPCMBuffer.h"

AudioPCMBuffer::AudioPCMBuffer(AudioFormat format, QList<float> samples)
    : m_format(format)
    , m_samples(std::move(samples))
{
    m_frameLength = m_format.channelCount > 0 ? m_samples.size() / m_format.channelCount : 0;
    if (m_frameLength * m_format.channelCount != m_samples.size())
        m_samples.resize(m_frameLength * m_format.channelCount);
}
