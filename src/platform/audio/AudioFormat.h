#pragma once

// The shape of audio samples: frames per second and interleaved channels.
// Samples are always 32-bit floats. A format of 0 Hz or 0 channels means
// that there is no usable audio (no input device, no sound server).
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isUsable() const { return sampleRate > 0 && channelCount > 0; }

    // The formats a recording is made in: what a microphone can deliver.
    // A file that claims another holds no recording of ours.
    static constexpr double lowestRecordingRate = 1000;
    static constexpr double highestRecordingRate = 1'000'000;
    static constexpr int mostRecordingChannels = 64;
    bool isRecordable() const
    {
        return sampleRate >= lowestRecordingRate && sampleRate <= highestRecordingRate && channelCount >= 1
            && channelCount <= mostRecordingChannels;
    }
    bool operator==(const AudioFormat&) const = default;
};
