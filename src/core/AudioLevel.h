#pragma once

#include <QList>

// The input level that the recording indicator shows.
namespace AudioLevel {

// The level of one block of interleaved samples (`channelCount` values a
// frame; a trailing partial frame does not count): the rms of channel 0 on a
// scale linear in decibels from -60 dB (0) to full scale (1). 0 for a block
// without a whole frame or holding a sample that is not finite. Any thread.
double measure(const QList<float>& interleaved, int channelCount);

} // namespace AudioLevel
