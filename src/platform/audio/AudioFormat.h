#pragma once

// The shape of audio samples: frames per second and interleaved channels.
// Samples are always 32-bit floats. A format of 0 Hz or 0 channels means
// that there is no usable audio (no input device, no sound server).
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isUsable() const { return sampleRate > 0 && channelCount > 0; }
    bool operator==(const AudioFormat&) const = default;
};
