#pragma once

#include "platform/audio/AudioPCMBuffer.h"

#include <cstdint>
#include <vector>

// Turns float audio of any rate and channel count into what the recogniser
// decodes: 16 kHz mono 16-bit samples. Streaming: buffers are converted one
// after another with the resampler's state carried over, so feeding a
// recording in pieces gives the same samples as feeding it whole. The format
// is taken from the first buffer; a later buffer in another format starts
// the conversion afresh. One thread at a time.
class SpeechAudioConverter {
public:
    static constexpr int outputRate = 16000;

    // Appends the converted samples of `buffer` to `out`.
    void convert(const AudioPCMBuffer& buffer, std::vector<int16_t>& out);

private:
    void reset(const AudioFormat& format);

    AudioFormat m_format;
    // Resampling: the position of the next output sample in input samples,
    // counted from m_previous (the last input sample of the buffer before).
    double m_step = 1.0;
    double m_position = 0.0;
    float m_previous = 0.0f;
    bool m_havePrevious = false;
    // Low-pass before downsampling: a moving average over the last inputs.
    std::vector<float> m_window;
    size_t m_windowIndex = 0;
    double m_windowSum = 0.0;
};
