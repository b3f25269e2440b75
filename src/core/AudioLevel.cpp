/*
 * Turns interleaved float samples into a 0-to-1 level from channel 0 only. sumOfSquares sums
 * squared samples over whole frames, and levelOf turns a sum and a frame count into rms on a
 * decibel scale. measure rates one block. Meter keeps adding sums and frames until its span is
 * reached, then reports and starts over.
 */
#include "AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace {

// The sum of the squares of channel 0 over the block's whole frames.
float sumOfSquares(const QList<float>& interleaved, int channelCount, qsizetype frames)
{
    float sum = 0;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const float sample = interleaved[frame * channelCount];
        sum += sample * sample;
    }
    return sum;
}

double levelOf(float sum, qint64 frames)
{
    if (frames == 0 || !std::isfinite(sum))
        return 0;
    const double rms = std::sqrt(static_cast<double>(sum) / static_cast<double>(frames));
    // The 0.0001 floor keeps log10 away from zero. For example, rms 0.01 is -40 dB, and (-40 + 60)
    // / 60 gives 0.333; anything below -60 dB clamps to 0.
    const double level = (20 * std::log10(std::max(rms, 0.0001)) + 60) / 60;
    return std::clamp(level, 0.0, 1.0);
}

} // namespace

double AudioLevel::measure(const QList<float>& interleaved, int channelCount)
{
    if (channelCount <= 0)
        return 0;
    const qsizetype frames = interleaved.size() / channelCount;
    return levelOf(sumOfSquares(interleaved, channelCount, frames), frames);
}

AudioLevel::Meter::Meter(qint64 spanFrames)
    : m_spanFrames(std::max<qint64>(spanFrames, 1))
{
}

std::optional<double> AudioLevel::Meter::add(const QList<float>& interleaved, int channelCount)
{
    if (channelCount <= 0)
        return std::nullopt;
    const qsizetype frames = interleaved.size() / channelCount;
    m_sum += sumOfSquares(interleaved, channelCount, frames);
    m_frames += frames;
    if (m_frames < m_spanFrames)
        return std::nullopt;
    const double level = levelOf(m_sum, m_frames);
    // The whole block that completes the span counts toward it, and nothing carries over to the
    // next span.
    m_sum = 0;
    m_frames = 0;
    return level;
}
