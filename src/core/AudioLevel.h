#pragma once

#include <QList>

#include <optional>

// The input level that the recording indicator shows.
namespace AudioLevel {

// The level of one block of interleaved samples (`channelCount` values a
// frame; a trailing partial frame does not count): the rms of channel 0 on a
// scale linear in decibels from -60 dB (0) to full scale (1). 0 for a block
// without a whole frame or holding a sample that is not finite. Any thread.
double measure(const QList<float>& interleaved, int channelCount);

// The level of a stream fed in blocks of any size, measured over spans of
// `spanFrames` frames or more: a block that brings the span to that length
// ends it, and its level (as `measure` gives it for the span's samples) is
// the answer. A meter belongs to one thread at a time.
class Meter {
public:
    explicit Meter(qint64 spanFrames);

    std::optional<double> add(const QList<float>& interleaved, int channelCount);

private:
    qint64 m_spanFrames;
    qint64 m_frames = 0;
    float m_sum = 0;
};

} // namespace AudioLevel
