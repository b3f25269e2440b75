#pragma once

#include "platform/audio/AudioFormat.h"

#include <QList>

// A block of audio: interleaved 32-bit float samples in a format. Copying is
// cheap (the samples are shared) and a buffer may be handed between threads;
// it is never changed once made.
class AudioPCMBuffer {
public:
    AudioPCMBuffer() = default;
    // `samples` holds frameLength * channelCount values, frame after frame;
    // a trailing partial frame is ignored.
    AudioPCMBuffer(AudioFormat format, QList<float> samples);

    const AudioFormat& format() const { return m_format; }
    // The number of valid frames.
    qint64 frameLength() const { return m_frameLength; }
    bool isEmpty() const { return m_frameLength == 0; }
    const QList<float>& samples() const { return m_samples; }
    // The sample of one channel in one frame; both must be in range.
    float sample(qint64 frame, int channel) const { return m_samples[frame * m_format.channelCount + channel]; }

private:
    AudioFormat m_format;
    QList<float> m_samples;
    qint64 m_frameLength = 0;
};
