#pragma once

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <QObject>
#include <functional>

// The microphone: the default audio input, tapped in blocks of samples.
//
// Threading: every member function is called on the main thread. The tap
// block runs on the capture thread, one call at a time, with buffers in
// inputFormat(); it must not touch main-thread state (post to the main thread
// instead). stop() and removeTap() return only after the last call of the
// block has returned, so whatever the block uses may be released afterwards.
// streamFailed() is emitted on the main thread.
class AudioEngine : public QObject {
    Q_OBJECT
public:
    using TapBlock = std::function<void(const AudioPCMBuffer& buffer)>;

    using QObject::QObject;
    ~AudioEngine() override = default;

    // The format of the input's samples. 0 Hz / 0 channels when there is no
    // input (no sound server, no source).
    virtual AudioFormat inputFormat() = 0;

    // Sets the one tap, replacing any earlier one; while the engine runs, the
    // block receives the captured audio as it arrives, in blocks of at most
    // `frameCount` frames.
    virtual void installTap(qint64 frameCount, TapBlock block) = 0;
    // Removes the tap; no call of the old block follows the return.
    virtual void removeTap() = 0;

    // Starts capturing. Throws AudioEngineError when the input cannot be
    // opened. Starting a running engine does nothing.
    virtual void start() = 0;
    // Stops capturing; harmless when stopped. Returns after the last tap call.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // The input failed or went away while capturing. The engine has stopped
    // by then: no further tap call comes until the next start().
    void streamFailed(const QString& description);
};
