#pragma once

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFileReader.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// A microphone for tests that plays given samples (or a file) into the tap.
//
// By default nothing is captured by itself: deliver() hands the next blocks
// to the tap, on the calling thread, or on a capture thread (joined before
// deliver() returns) after setDeliverOnCaptureThread(true). With
// setRealTime(true), start() instead starts a capture thread that delivers a
// block every block's duration until the audio runs out or stop().
// Once the audio runs out, blocks of silence follow when setSilenceAfterEnd
// is on; otherwise nothing more is delivered.
class FileFedAudioEngine final : public AudioEngine {
    Q_OBJECT
public:
    FileFedAudioEngine();
    ~FileFedAudioEngine() override;

    AudioFormat inputFormat() override;
    void installTap(qint64 frameCount, TapBlock block) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    bool isRunning() const override;

    // The input's format (16 kHz mono at first). Samples given later are in it.
    void setFormat(AudioFormat format);
    // The audio to play: interleaved samples in the current format.
    void setSamples(QList<float> samples);
    // The audio to play, read from a file; the format becomes the file's.
    void setSource(AudioFileReader& reader);
    void setSilenceAfterEnd(bool enabled);
    // The next start() throws AudioEngineError with this text (until cleared).
    void setStartError(std::optional<QString> description) { m_startError = std::move(description); }
    void setDeliverOnCaptureThread(bool enabled) { m_onCaptureThread = enabled; }
    void setRealTime(bool enabled) { m_realTime = enabled; }
    // Blocks of at most this many frames, as a sound server's fragments come
    // (0, the default: the size the tap asked for).
    void setBlockFrames(qint64 frames) { m_blockFrames = frames; }

    // Hands up to `blocks` blocks to the tap while running with a tap; answers
    // how many were handed over.
    int deliver(int blocks = 1);
    // Delivers until the audio runs out (not with silence after the end).
    int deliverAll();
    // The input fails: the engine stops and streamFailed() is emitted.
    void failStream(const QString& description);

    int startCount() const { return m_starts; }
    int stopCount() const { return m_stops; }
    bool hasTap() const;
    qint64 tapFrameCount() const;
    qint64 framesDelivered() const { return m_framesDelivered; }
    // Frames of the given audio not yet delivered.
    qint64 framesRemaining() const;

private:
    bool deliverOne();
    void stopRealTimeThread();

    AudioFormat m_format { 16000, 1 };
    QList<float> m_samples;
    qint64 m_position = 0; // in frames
    bool m_silenceAfterEnd = false;
    std::optional<QString> m_startError;
    bool m_onCaptureThread = false;
    bool m_realTime = false;
    qint64 m_blockFrames = 0;
    int m_starts = 0;
    int m_stops = 0;
    std::atomic<qint64> m_framesDelivered { 0 };

    // Guards the tap and the audio position; held across each tap call.
    mutable std::recursive_mutex m_mutex;
    TapBlock m_tap;
    qint64 m_tapFrames = 0;
    std::atomic<bool> m_running { false };
    std::thread m_realTimeThread;
    std::atomic<bool> m_stopRealTime { false };
};
