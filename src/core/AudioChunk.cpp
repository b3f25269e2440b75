#include "AudioChunk.h"

#include <algorithm>
#include <cmath>
#include <limits>

QList<AudioChunk> AudioChunk::plan(double duration, double coreDuration, double overlap)
{
    // Written so that NaN fails every test.
    if (!(std::isfinite(duration) && duration > 0 && coreDuration > 0 && overlap >= 0))
        return {};

    // The count is checked as a double before it becomes an integer: a tiny
    // core duration can make it infinite or larger than any list.
    const double count = std::ceil(duration / coreDuration);
    constexpr double firstBeyondInt64 = 9223372036854775808.0; // 2^63
    constexpr qint64 mostChunks = std::numeric_limits<qsizetype>::max() / qsizetype(sizeof(AudioChunk));
    if (!(count < firstBeyondInt64) || static_cast<qint64>(count) > mostChunks)
        return {};

    const auto chunkCount = static_cast<qint64>(count);
    QList<AudioChunk> chunks;
    chunks.reserve(chunkCount);
    for (qint64 i = 0; i < chunkCount; ++i) {
        const double coreStart = static_cast<double>(i) * coreDuration;
        // Rounding in the product can put the last core start on the end of
        // the recording; such a piece would hold no audio of its own.
        if (coreStart >= duration)
            break;
        const double coreEnd = std::min(duration, coreStart + coreDuration);
        chunks.append(AudioChunk {
            i, std::max(0.0, coreStart - overlap), std::min(duration, coreEnd + overlap), coreStart, coreEnd });
    }
    return chunks;
}
