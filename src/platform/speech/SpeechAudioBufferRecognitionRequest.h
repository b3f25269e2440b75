#pragma once

#include "platform/audio/AudioPCMBuffer.h"
#include "platform/speech/SpeechRecognitionRequest.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QList>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Recognition of audio handed over a buffer at a time while it is captured.
// Shared (std::shared_ptr) between whoever feeds it and the recognition task
// that consumes it.
//
// Threading: every member is safe on any thread. append() runs on the
// capture thread; the recogniser consumes on its worker.
class SpeechAudioBufferRecognitionRequest final : public SpeechRecognitionRequest {
public:
    SpeechAudioBufferRecognitionRequest() = default;

    // What is being done ahead on the recording that the buffers are also
    // written to, if anything (WholeFileTranscription::prepareForRecording()):
    // a recogniser may take the text from that work rather than decode the
    // same audio a second time. Looked at on the main thread when the task
    // starts; never keeps the preparation alive.
    std::weak_ptr<WholeFileTranscription::Preparation> preparation;

    // Where the audio appended from now on lies in that recording: seconds
    // from its start (0 unless set). Set by whoever feeds the request, before
    // its first buffer.
    void setRecordingStart(double seconds);
    double recordingStart() const;

    // Queues a buffer for the recogniser. Ignored after endAudio().
    void append(const AudioPCMBuffer& buffer);
    // No more audio will come: the task ends with a final result once it has
    // recognised what it was given.
    void endAudio();

    // The consumer's side (recognisers and test doubles).
    struct Pending {
        QList<AudioPCMBuffer> buffers;
        bool ended = false;
    };
    // Takes every queued buffer without waiting.
    Pending takeAudio();
    // Waits until audio is queued, the audio ends, wakeConsumer() is called or
    // the timeout passes, then takes what is queued.
    Pending waitForAudio(std::chrono::milliseconds timeout);
    // Ends a waitForAudio() in progress (or the next one) at once.
    void wakeConsumer();
    // Frames appended so far, and whether endAudio() was called.
    qint64 framesAppended() const;
    bool isAudioEnded() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<AudioPCMBuffer> m_queue;
    qint64 m_framesAppended = 0;
    double m_recordingStart = 0;
    bool m_ended = false;
    bool m_woken = false;
};
