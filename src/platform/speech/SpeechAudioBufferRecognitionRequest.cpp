/*
 * A mutex-guarded queue with a condition variable. Producers append or end the audio under the
 * lock and notify after releasing it, while the consumer takes the whole queue in one swap, either
 * by polling or by waiting.
 */
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"

void SpeechAudioBufferRecognitionRequest::append(const AudioPCMBuffer& buffer)
{
    {
        std::lock_guard lock(m_mutex);
        // Buffers that come after the end are neither queued nor counted in framesAppended.
        if (m_ended)
            return;
        m_queue.append(buffer);
        m_framesAppended += buffer.frameLength();
    }
    m_changed.notify_all();
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

SpeechAudioBufferRecognitionRequest::Pending SpeechAudioBufferRecognitionRequest::takeAudio()
{
    std::lock_guard lock(m_mutex);
    // Clearing the flag here means a wakeConsumer() made before this take no longer cuts short the
    // next wait.
    m_woken = false;
    return { std::exchange(m_queue, {}), m_ended };
}

SpeechAudioBufferRecognitionRequest::Pending SpeechAudioBufferRecognitionRequest::waitForAudio(
    std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate guards against spurious wakeups; on timeout the queue is still taken, and it
    // may be empty.
    m_changed.wait_for(lock, timeout, [this] { return !m_queue.isEmpty() || m_ended || m_woken; });
    m_woken = false;
    return { std::exchange(m_queue, {}), m_ended };
}

void SpeechAudioBufferRecognitionRequest::wakeConsumer()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

qint64 SpeechAudioBufferRecognitionRequest::framesAppended() const
{
    std::lock_guard lock(m_mutex);
    return m_framesAppended;
}

bool SpeechAudioBufferRecognitionRequest::isAudioEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

void SpeechAudioBufferRecognitionRequest::setRecordingStart(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_recordingStart = seconds;
}

double SpeechAudioBufferRecognitionRequest::recordingStart() const
{
    std::lock_guard lock(m_mutex);
    return m_recordingStart;
}
