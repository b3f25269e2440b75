#include "platform/audio/linux/PulseAudioEngine.h"
#include "platform/ThreadHandOff.h"

#include "platform/audio/AudioEngineError.h"

#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

namespace {

// How long to wait for the sound server to answer before giving up.
constexpr pa_usec_t answerTimeout = 5 * PA_USEC_PER_SEC;

QString pulseError(int error)
{
    return QString::fromUtf8(pa_strerror(error));
}

// A threaded mainloop with a connected context. Every wait below holds the
// mainloop lock and is bounded by answerTimeout.
class PulseConnection {
public:
    PulseConnection() = default;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection() { close(); }

    // Connects; answers an error text, empty on success.
    QString open()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return QStringLiteral("The sound server could not be reached.");
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tovaly");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "tovaly");
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Tovaly", properties);
        pa_proplist_free(properties);
        if (!m_context)
            return QStringLiteral("The sound server could not be reached.");
        pa_context_set_state_callback(
            m_context,
            [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
            m_loop);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return pulseError(pa_context_errno(m_context));
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return QStringLiteral("The sound server could not be reached.");
        Lock lock(*this);
        const bool ready = waitUntil([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready)
            return QStringLiteral("The sound server did not answer.");
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return pulseError(pa_context_errno(m_context));
        return {};
    }

    void close()
    {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }

    struct Lock {
        explicit Lock(PulseConnection& c)
            : loop(c.m_loop)
        {
            pa_threaded_mainloop_lock(loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // With the lock held: waits until `done` is true or the time runs out
    // (answers false then).
    template <typename Done> bool waitUntil(Done done)
    {
        bool expired = false;
        struct Expiry {
            pa_threaded_mainloop* loop;
            bool* expired;
        } expiry { m_loop, &expired };
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        pa_time_event* timer = pa_context_rttime_new(
            m_context, pa_rtclock_now() + answerTimeout,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* expiry = static_cast<Expiry*>(data);
                *expiry->expired = true;
                pa_threaded_mainloop_signal(expiry->loop, 0);
            },
            &expiry);
        while (!done() && !expired)
            pa_threaded_mainloop_wait(m_loop);
        if (timer)
            api->time_free(timer);
        return !expired || done();
    }

    // With the lock held: runs an operation to its end (bounded).
    bool finish(pa_operation* operation)
    {
        if (!operation)
            return false;
        const bool done = waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

} // namespace

// One recording stream, from start() to stop().
class PulseAudioEngine::Capture {
public:
    explicit Capture(PulseAudioEngine* engine)
        : m_engine(engine)
    {
    }
    ~Capture() { close(); }

    void open(qint64 frameCount)
    {
        m_blockFrames = std::max<qint64>(1, frameCount);
        if (const QString error = m_connection.open(); !error.isEmpty())
            throw AudioEngineError(QStringLiteral("The microphone could not be started: %1").arg(error));
        PulseConnection::Lock lock(m_connection);
        pa_context_set_state_callback(m_connection.context(), &Capture::contextChanged, this);
        const pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, uint32_t(sampleRate), uint8_t(channelCount) };
        m_stream = pa_stream_new(m_connection.context(), "Dictation", &spec, nullptr);
        if (!m_stream)
            throw AudioEngineError(QStringLiteral("The microphone could not be started: %1")
                                       .arg(pulseError(pa_context_errno(m_connection.context()))));
        pa_stream_set_state_callback(m_stream, &Capture::streamChanged, this);
        pa_stream_set_read_callback(m_stream, &Capture::readable, this);
        // Fragments of a quarter block (32 ms for 2048 frames): blocks arrive as
        // they are captured, and at most one small fragment is still with the
        // server when the capture stops.
        pa_buffer_attr attributes {};
        attributes.maxlength = uint32_t(-1);
        const qint64 fragmentFrames = std::max<qint64>(1, m_blockFrames / 4);
        attributes.fragsize = uint32_t(fragmentFrames * sizeof(float) * channelCount);
        if (pa_stream_connect_record(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            throw AudioEngineError(QStringLiteral("The microphone could not be started: %1")
                                       .arg(pulseError(pa_context_errno(m_connection.context()))));
        const bool answered = m_connection.waitUntil([this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!answered)
            throw AudioEngineError(
                QStringLiteral("The microphone could not be started: the sound server did not answer."));
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            throw AudioEngineError(QStringLiteral("The microphone could not be started: %1")
                                       .arg(pulseError(pa_context_errno(m_connection.context()))));
        m_running = true;
    }

    void close()
    {
        if (m_connection.loop()) {
            PulseConnection::Lock lock(m_connection);
            // The read callback runs under this lock: once it is ours, no tap call is running,
            // and none follows the disconnect. What has arrived so far is handed
            // over first, the last block shorter than the others, so that the end
            // of the last word is not cut off.
            // It runs on the capture thread like every other tap call.
            if (m_stream && m_running) {
                m_draining = true;
                pa_mainloop_api_once(pa_threaded_mainloop_get_api(m_connection.loop()), &Capture::drain, this);
                while (m_draining)
                    pa_threaded_mainloop_wait(m_connection.loop());
            }
            m_running = false;
            if (m_stream) {
                pa_stream_set_read_callback(m_stream, nullptr, nullptr);
                pa_stream_set_state_callback(m_stream, nullptr, nullptr);
                pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
                m_stream = nullptr;
            }
            pa_context_set_state_callback(m_connection.context(), nullptr, nullptr);
        }
        m_connection.close();
    }

    bool isRunning() const { return m_running; }

private:
    static void contextChanged(pa_context* context, void* data)
    {
        auto* capture = static_cast<Capture*>(data);
        pa_threaded_mainloop_signal(capture->m_connection.loop(), 0);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            capture->fail(pulseError(pa_context_errno(context)));
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* capture = static_cast<Capture*>(data);
        pa_threaded_mainloop_signal(capture->m_connection.loop(), 0);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            capture->fail(pulseError(pa_context_errno(pa_stream_get_context(stream))));
    }

    // On the capture thread, while close() waits: the last samples, as a short block.
    static void drain(pa_mainloop_api*, void* data)
    {
        auto* capture = static_cast<Capture*>(data);
        if (capture->m_stream && capture->m_running) {
            capture->readAvailable(capture->m_stream);
            const qint64 frames = qint64(capture->m_pending.size()) / channelCount;
            if (capture->m_running && frames > 0)
                capture->m_engine->deliver(capture->m_pending.data(), frames);
        }
        capture->m_pending.clear();
        capture->m_draining = false;
        pa_threaded_mainloop_signal(capture->m_connection.loop(), 0);
    }

    static void readable(pa_stream* stream, size_t, void* data)
    {
        static_cast<Capture*>(data)->readAvailable(stream);
    }

    // Takes what the server has sent and hands it to the tap.
    void readAvailable(pa_stream* stream)
    {
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t size = 0;
            if (pa_stream_peek(stream, &bytes, &size) < 0) {
                fail(pulseError(pa_context_errno(pa_stream_get_context(stream))));
                return;
            }
            if (size == 0)
                break;
            const size_t values = size / sizeof(float);
            if (bytes) {
                const auto* samples = static_cast<const float*>(bytes);
                m_pending.insert(m_pending.end(), samples, samples + values);
            } else {
                m_pending.insert(m_pending.end(), values, 0.0f); // a hole: silence
            }
            pa_stream_drop(stream);
            flush();
        }
    }

    // Hands what has arrived to the tap at once, in blocks of at most the
    // size asked for: the recording and the work on it keep up with the
    // microphone to within a fragment (a quarter of a block).
    void flush()
    {
        const size_t frames = m_pending.size() / channelCount;
        size_t offset = 0;
        for (size_t done = 0; m_running && done < frames;) {
            const size_t count = std::min(frames - done, size_t(m_blockFrames));
            m_engine->deliver(m_pending.data() + offset, qint64(count));
            done += count;
            offset += count * channelCount;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(offset));
    }

    void fail(const QString& reason)
    {
        if (!m_running)
            return;
        m_running = false;
        m_engine->reportFailure(reason);
    }

    PulseAudioEngine* m_engine;
    PulseConnection m_connection;
    pa_stream* m_stream = nullptr;
    qint64 m_blockFrames = 2048;
    std::vector<float> m_pending;
    std::atomic<bool> m_running { false };
    bool m_draining = false; // under the loop's lock
};

PulseAudioEngine::PulseAudioEngine(QObject* parent)
{
    setParent(parent);
}

PulseAudioEngine::~PulseAudioEngine()
{
    stop();
}

AudioFormat PulseAudioEngine::inputFormat()
{
    PulseConnection connection;
    if (!connection.open().isEmpty())
        return {};
    PulseConnection::Lock lock(connection);
    // The default source, and whether it exists. Each answer wakes the waiting thread.
    struct Answer {
        pa_threaded_mainloop* loop;
        QByteArray source;
        bool found = false;
    } answer { connection.loop(), {}, false };
    auto gotServer = [](pa_context*, const pa_server_info* info, void* data) {
        auto* answer = static_cast<Answer*>(data);
        if (info && info->default_source_name)
            answer->source = info->default_source_name;
        pa_threaded_mainloop_signal(answer->loop, 0);
    };
    if (!connection.finish(pa_context_get_server_info(connection.context(), gotServer, &answer))
        || answer.source.isEmpty())
        return {};
    auto gotSource = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* answer = static_cast<Answer*>(data);
        if (info && eol == 0)
            answer->found = true;
        pa_threaded_mainloop_signal(answer->loop, 0);
    };
    if (!connection.finish(
            pa_context_get_source_info_by_name(connection.context(), answer.source.constData(), gotSource, &answer))
        || !answer.found)
        return {};
    return { sampleRate, channelCount };
}

void PulseAudioEngine::installTap(qint64 frameCount, TapBlock block)
{
    std::lock_guard lock(m_tapMutex);
    m_tap = std::move(block);
    m_tapFrames = std::max<qint64>(1, frameCount);
}

void PulseAudioEngine::removeTap()
{
    std::lock_guard lock(m_tapMutex);
    m_tap = nullptr;
}

void PulseAudioEngine::start()
{
    if (isRunning())
        return;
    m_capture.reset(); // a stream that failed earlier
    qint64 frames;
    {
        std::lock_guard lock(m_tapMutex);
        frames = m_tapFrames;
    }
    auto capture = std::make_unique<Capture>(this);
    capture->open(frames); // throws; the capture closes itself on the way out
    m_capture = std::move(capture);
}

void PulseAudioEngine::stop()
{
    m_capture.reset();
}

bool PulseAudioEngine::isRunning() const
{
    return m_capture && m_capture->isRunning();
}

void PulseAudioEngine::deliver(const float* samples, qint64 frames)
{
    std::lock_guard lock(m_tapMutex);
    if (m_tap)
        m_tap(AudioPCMBuffer({ sampleRate, channelCount }, QList<float>(samples, samples + frames * channelCount)));
}

void PulseAudioEngine::reportFailure(const QString& description)
{
    // On the capture thread: the engine object is told on the main thread.
    ThreadHandOff::post(this, [this, description] {
        stop();
        emit streamFailed(QStringLiteral("The microphone stopped: %1").arg(description));
    });
}
