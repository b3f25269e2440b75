#include "AudioLevel.h"

#include <algorithm>
#include <cmath>

double AudioLevel::measure(const QList<float>& interleaved, int channelCount)
{
    if (channelCount <= 0)
        return 0;
    const qsizetype frames = interleaved.size() / channelCount;
    if (frames == 0)
        return 0;
    float sum = 0;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const float sample = interleaved[frame * channelCount];
        sum += sample * sample;
    }
    if (!std::isfinite(sum))
        return 0;
    const double rms = std::sqrt(static_cast<double>(sum) / static_cast<double>(frames));
    const double level = (20 * std::log10(std::max(rms, 0.0001)) + 60) / 60;
    return std::clamp(level, 0.0, 1.0);
}
