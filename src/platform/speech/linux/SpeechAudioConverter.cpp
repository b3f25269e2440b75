#include "platform/speech/linux/SpeechAudioConverter.h"

#include <algorithm>
#include <cmath>

namespace {

int16_t toInt16(float sample)
{
    // Rounded to the nearest, ties to even, as std::lrint() rounds by
    // default, without its call: adding and taking away 1.5 * 2^23 leaves no
    // fraction to a float of less than 2^22.
    constexpr float rounder = 12582912.0f;
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return int16_t((scaled + rounder) - rounder);
}

} // namespace

void SpeechAudioConverter::reset(const AudioFormat& format)
{
    m_format = format;
    m_step = format.sampleRate / outputRate;
    m_position = 0.0;
    m_previous = 0.0f;
    m_havePrevious = false;
    // Averaging over about one output period removes most of what would fold
    // back below 8 kHz; at the output rate (or below) there is nothing to remove.
    const size_t taps = m_step > 1.0 ? size_t(std::ceil(m_step)) : 1;
    m_window.assign(taps, 0.0f);
    m_windowIndex = 0;
    m_windowSum = 0.0;
}

void SpeechAudioConverter::convert(const AudioPCMBuffer& buffer, std::vector<int16_t>& out)
{
    const AudioFormat& format = buffer.format();
    if (!format.isUsable() || buffer.isEmpty())
        return;
    if (!(format == m_format))
        reset(format);
    const int channels = format.channelCount;
    const qint64 frames = buffer.frameLength();
    const float* samples = buffer.samples().constData();

    // A sample that is not a number is silence, and one beyond full scale
    // is clipped where it comes in: neither can throw off the running
    // average below for the samples after it.
    auto mono = [&](qint64 frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel) {
            const float sample = samples[frame * channels + channel];
            sum += std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        }
        return sum / float(channels);
    };

    if (format.sampleRate == outputRate) {
        // Grown as push_back() grows it (reserving the exact size would copy
        // the whole recording again for every buffer added to it).
        const size_t before = out.size();
        out.resize(before + size_t(frames));
        for (qint64 frame = 0; frame < frames; ++frame)
            out[before + size_t(frame)] = toInt16(mono(frame));
        return;
    }

    // Linear interpolation between consecutive (filtered) input samples.
    // m_position is measured from m_previous, which sits at index -1 of this buffer.
    for (qint64 frame = 0; frame < frames; ++frame) {
        float input = mono(frame);
        if (m_window.size() > 1) {
            m_windowSum += input - m_window[m_windowIndex];
            m_window[m_windowIndex] = input;
            m_windowIndex = (m_windowIndex + 1) % m_window.size();
            input = float(m_windowSum / double(m_window.size()));
        }
        if (!m_havePrevious) {
            m_previous = input;
            m_havePrevious = true;
            out.push_back(toInt16(input));
            m_position = m_step;
            continue;
        }
        // Emit every output sample that lies between m_previous (0) and input (1).
        while (m_position <= 1.0) {
            out.push_back(toInt16(float(m_previous + (input - m_previous) * m_position)));
            m_position += m_step;
        }
        m_position -= 1.0;
        m_previous = input;
    }
}
