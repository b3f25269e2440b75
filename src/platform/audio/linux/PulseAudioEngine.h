#pragma once

#include "platform/audio/AudioEngine.h"

#include <memory>
#include <mutex>
#include <vector>

// The microphone through PulseAudio (or PipeWire's PulseAudio server): the
// default source, recorded as mono 32-bit float at 16 kHz (the server
// converts), in blocks of the tap's frame count handed to the tap on the
// client library's mainloop thread (the capture thread). With no server or no
// source, inputFormat() answers 0 Hz / 0 channels.
class PulseAudioEngine final : public AudioEngine {
    Q_OBJECT
public:
    static constexpr double sampleRate = 16000;
    static constexpr int channelCount = 1;

    explicit PulseAudioEngine(QObject* parent = nullptr);
    ~PulseAudioEngine() override;

    AudioFormat inputFormat() override;
    void installTap(qint64 frameCount, TapBlock block) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    bool isRunning() const override;

private:
    class Capture;
    friend class Capture;
    // On the capture thread: one block of samples is ready.
    void deliver(const float* samples, qint64 frames);
    void reportFailure(const QString& description);

    std::unique_ptr<Capture> m_capture;
    mutable std::mutex m_tapMutex; // held across each tap call
    TapBlock m_tap;
    qint64 m_tapFrames = 2048;
};
