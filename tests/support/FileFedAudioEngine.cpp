/*
 * Feeds a fixed buffer of interleaved samples to the installed tap in blocks, either when a test
 * calls deliver() or from a paced real-time thread that start() launches. Every block goes through
 * deliverOne(), which takes the recursive mutex, cuts the next frames at m_position (or builds
 * silence after the end), and calls the tap while still holding the lock. Because of that,
 * removeTap(), the setters and stop() wait for any tap call in progress. Delivery needs start()
 * first and a tap installed with a positive frame count; stop() and failStream() join the
 * real-time thread before they take the lock.
 */
#include "FileFedAudioEngine.h"

#include "platform/audio/AudioEngineError.h"

#include <chrono>

FileFedAudioEngine::FileFedAudioEngine() = default;

FileFedAudioEngine::~FileFedAudioEngine()
{
    // Joins the real-time thread so its lambda, which captures this, never outlives the members it
    // reads.
    stopRealTimeThread();
}

AudioFormat FileFedAudioEngine::inputFormat()
{
    return m_format;
}

void FileFedAudioEngine::installTap(qint64 frameCount, TapBlock block)
{
    std::lock_guard lock(m_mutex);
    m_tap = std::move(block);
    m_tapFrames = frameCount;
}

void FileFedAudioEngine::removeTap()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
    m_tapFrames = 0;
}

void FileFedAudioEngine::start()
{
    // A second start() while running does nothing and is not counted; a start that throws is
    // counted in m_starts but leaves the engine stopped.
    if (m_running)
        return;
    ++m_starts;
    if (m_startError)
        throw AudioEngineError(*m_startError);
    m_running = true;
    if (m_realTime) {
        m_stopRealTime = false;
        m_realTimeThread = std::thread([this] {
            // Deadlines build on one base time, so a late wakeup shortens the next sleep instead
            // of drifting: 1024-frame taps at 16 kHz add 64000 µs per block.
            auto next = std::chrono::steady_clock::now();
            while (!m_stopRealTime) {
                qint64 frames;
                {
                    std::lock_guard lock(m_mutex);
                    // Paces by the tap's size, or 2048 frames without a tap, so the loop keeps
                    // polling until a tap is installed.
                    frames = m_tapFrames > 0 ? m_tapFrames : 2048;
                }
                // Ends the thread only when nothing was delivered, silence is off and the audio is
                // used up; a false return for a missing tap with frames left keeps it polling.
                if (!deliverOne() && !m_silenceAfterEnd && framesRemaining() == 0)
                    break;
                next += std::chrono::microseconds(qint64(frames * 1e6 / m_format.sampleRate));
                std::this_thread::sleep_until(next);
            }
        });
    }
}

void FileFedAudioEngine::stop()
{
    ++m_stops;
    m_running = false;
    // Joined before the lock is taken: the thread's deliverOne() may be waiting for the mutex, so
    // locking first could deadlock against the join.
    stopRealTimeThread();
    // A tap call in progress on another thread finishes before stop() returns.
    std::lock_guard lock(m_mutex);
}

bool FileFedAudioEngine::isRunning() const
{
    return m_running;
}

void FileFedAudioEngine::setFormat(AudioFormat format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
}

void FileFedAudioEngine::setSamples(QList<float> samples)
{
    std::lock_guard lock(m_mutex);
    // Rewinds to the first frame; m_framesDelivered keeps its count.
    m_samples = std::move(samples);
    m_position = 0;
}

void FileFedAudioEngine::setSource(AudioFileReader& reader)
{
    QList<float> samples;
    for (;;) {
        // Reads the whole source up front until an empty buffer ends the loop; the reader is left
        // at its end.
        const AudioPCMBuffer buffer = reader.read(65536);
        if (buffer.isEmpty())
            break;
        samples.append(buffer.samples());
    }
    // Locks only for the swap, so a tap call is not held up while the file is read.
    std::lock_guard lock(m_mutex);
    m_format = reader.processingFormat();
    m_samples = std::move(samples);
    m_position = 0;
}

void FileFedAudioEngine::setSilenceAfterEnd(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_silenceAfterEnd = enabled;
}

bool FileFedAudioEngine::deliverOne()
{
    std::lock_guard lock(m_mutex);
    // The channel check also keeps the divisions below from dividing by zero.
    if (!m_running || !m_tap || m_tapFrames <= 0 || m_format.channelCount <= 0)
        return false;
    const qint64 total = m_samples.size() / m_format.channelCount;
    // Example: a 1024-frame tap with setBlockFrames(256) gives 256-frame blocks; with 0 it gives
    // 1024.
    const qint64 blockFrames = m_blockFrames > 0 ? std::min(m_blockFrames, m_tapFrames) : m_tapFrames;
    // Gives a short last block: with 300 frames left and 1024-frame blocks, 300 go out; after the
    // end this is 0 or less.
    const qint64 frames = std::min(blockFrames, total - m_position);
    QList<float> block;
    if (frames > 0) {
        // Offsets are frames times channel count because the samples are interleaved.
        block = m_samples.mid(m_position * m_format.channelCount, frames * m_format.channelCount);
        m_position += frames;
    } else if (m_silenceAfterEnd) {
        // Silence comes as a full block, and m_position stays where it is.
        block.fill(0.0f, blockFrames * m_format.channelCount);
    } else {
        return false;
    }
    const AudioPCMBuffer buffer(m_format, std::move(block));
    // Counted before the tap runs, so a tap that reads framesDelivered() sees its own block
    // included.
    m_framesDelivered += buffer.frameLength();
    // Called with the mutex held; because the mutex is recursive, the tap may call back into this
    // engine on the same thread.
    m_tap(buffer);
    return true;
}

int FileFedAudioEngine::deliver(int blocks)
{
    int delivered = 0;
    auto run = [&] {
        while (delivered < blocks && deliverOne())
            ++delivered;
    };
    if (m_onCaptureThread) {
        // Runs the deliveries on a fresh thread and joins it, so the tap sees another thread while
        // deliver() stays synchronous.
        std::thread capture(run);
        capture.join();
    } else {
        run();
    }
    return delivered;
}

int FileFedAudioEngine::deliverAll()
{
    int delivered = 0;
    // Stops on framesRemaining() rather than on deliveries, so silence after the end cannot make
    // it loop forever; a zero step (stopped or no tap) also ends it.
    while (framesRemaining() > 0) {
        const int step = deliver(1);
        if (step == 0)
            break;
        delivered += step;
    }
    return delivered;
}

void FileFedAudioEngine::failStream(const QString& description)
{
    m_running = false;
    // Joins first, then takes and drops the lock, so any tap call in progress has finished before
    // the signal goes out.
    stopRealTimeThread();
    {
        std::lock_guard lock(m_mutex);
    }
    emit streamFailed(description);
}

bool FileFedAudioEngine::hasTap() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_tap);
}

qint64 FileFedAudioEngine::tapFrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tapFrames;
}

qint64 FileFedAudioEngine::framesRemaining() const
{
    std::lock_guard lock(m_mutex);
    if (m_format.channelCount <= 0)
        return 0;
    // Clamped at zero, because setFormat() with more channels can shrink the frame count below
    // m_position.
    return std::max<qint64>(0, m_samples.size() / m_format.channelCount - m_position);
}

void FileFedAudioEngine::stopRealTimeThread()
{
    m_stopRealTime = true;
    // Skips the join when called on the real-time thread itself, where join would throw; the flag
    // still ends that thread's loop.
    if (m_realTimeThread.joinable() && m_realTimeThread.get_id() != std::this_thread::get_id())
        m_realTimeThread.join();
}
