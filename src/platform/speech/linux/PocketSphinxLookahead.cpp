#include "platform/speech/linux/PocketSphinxLookahead.h"

#include "platform/audio/AudioFileError.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCryptographicHash>

using namespace std::chrono_literals;

namespace {

// How often the worker looks for audio added to the file.
constexpr auto pollInterval = 50ms;

// The longest open window decoded ahead (one second at 16 kHz, with the
// silence it keeps): one that speech goes on in after its silence is decoded
// again, and the pass may have to wait for the first decoding.
constexpr qint64 longestOpenPart = 16000;

} // namespace

PocketSphinxLookahead::PocketSphinxLookahead(
    std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders, QString path)
    : m_runtime(std::move(runtime))
    , m_decoders(std::move(decoders))
    , m_path(std::move(path))
{
}

std::shared_ptr<PocketSphinxLookahead> PocketSphinxLookahead::start(std::shared_ptr<PocketSphinxRuntime> runtime,
    std::shared_ptr<PocketSphinxDecoderPool> decoders, const QString& path)
{
    std::shared_ptr<PocketSphinxLookahead> lookahead(
        new PocketSphinxLookahead(std::move(runtime), std::move(decoders), path));
    lookahead->m_runtime->threads->start([lookahead] { lookahead->run(); });
    return lookahead;
}

void PocketSphinxLookahead::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

QList<PocketSphinxLookahead::Window> PocketSphinxLookahead::finish()
{
    stop();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_running; });
    QList<Window> windows = m_windows;
    if (m_open)
        windows.append(*m_open);
    return windows;
}

int PocketSphinxLookahead::windowsDecoded() const
{
    std::lock_guard lock(m_mutex);
    return int(m_windows.size());
}

bool PocketSphinxLookahead::openWindowDecoded() const
{
    std::lock_guard lock(m_mutex);
    return m_open.has_value();
}

bool PocketSphinxLookahead::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

PocketSphinxLookahead::Decoding PocketSphinxLookahead::decodeWindow(
    std::unique_ptr<PocketSphinxDecoder>& decoder, std::span<const int16_t> window, qint64 start, bool open)
{
    Window decoded = Window::partOf(window, start);
    std::unique_lock lock(m_mutex);
    // The open window decoded earlier, if it is this one.
    const bool known = m_open && m_open->decodesLike(decoded);
    if (known) {
        if (!open)
            m_windows.append(*std::exchange(m_open, std::nullopt));
        return Decoding::known;
    }
    m_open.reset();
    lock.unlock();
    if (!decoder)
        decoder = m_decoders->acquire();
    auto stretches = decoder ? PocketSphinxSpeechAnalyzer::decodeWindow(*decoder, window, start) : std::nullopt;
    if (!stretches)
        return Decoding::failed;
    decoded.stretches = std::move(*stretches);
    lock.lock();
    if (open)
        m_open = std::move(decoded);
    else
        m_windows.append(std::move(decoded));
    return Decoding::decoded;
}

PocketSphinxLookahead::Window PocketSphinxLookahead::Window::partOf(std::span<const int16_t> window, qint64 start)
{
    const std::span<const int16_t> part = PocketSphinxSpeechAnalyzer::decodedPart(window);
    return { start + qint64(part.data() - window.data()), qint64(part.size()), PocketSphinxLookahead::hash(part), {} };
}

QByteArray PocketSphinxLookahead::hash(std::span<const int16_t> samples)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size_bytes())),
        QCryptographicHash::Sha256);
}

bool PocketSphinxLookahead::shouldStop() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping || m_runtime->stopping;
}

void PocketSphinxLookahead::run()
{
    std::unique_ptr<PocketSphinxDecoder> decoder;
    SpeechAudioConverter converter;
    std::vector<int16_t> samples; // the audio from `base` on: the window not yet cut off
    qint64 base = 0;
    qint64 framesRead = 0;
    bool failed = false;
    while (!failed && !shouldStop()) {
        // What was added to the file since the last look. A file that cannot
        // be read now (not written yet, or its header being rewritten) is
        // tried again at the next look; the pass reads it on its own anyway.
        try {
            const auto reader = SndfileAudioFiles().openFile(m_path);
            if (reader->length() > framesRead) {
                reader->setFramePosition(framesRead);
                while (!shouldStop()) {
                    const AudioPCMBuffer buffer = reader->read(65536);
                    if (buffer.isEmpty())
                        break;
                    converter.convert(buffer, samples);
                    framesRead += buffer.frameLength();
                }
            }
        } catch (const AudioFileError&) {
        }

        // Every window whose end is known now, then the open one if what it
        // decodes is settled.
        const QList<qint64> cuts = PocketSphinxSpeechAnalyzer::windowCuts(samples);
        qint64 from = 0;
        bool decoded = false;
        for (const qint64 cut : cuts) {
            if (shouldStop())
                break;
            const Decoding decoding = decodeWindow(
                decoder, std::span(samples).subspan(size_t(from), size_t(cut - from)), base + from, false);
            if (decoding == Decoding::failed) {
                failed = true; // the pass decodes what is left
                break;
            }
            decoded = decoded || decoding == Decoding::decoded;
            from = cut;
        }
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(from));
        base += from;
        // Settled once digital silence beyond what a window keeps follows it.
        const std::span<const int16_t> part = PocketSphinxSpeechAnalyzer::decodedPart(samples);
        const bool settled
            = part.data() + part.size() < samples.data() + samples.size() && qint64(part.size()) <= longestOpenPart;
        if (!failed && settled && !shouldStop()) {
            const Decoding decoding = decodeWindow(decoder, samples, base, true);
            failed = decoding == Decoding::failed;
            decoded = decoded || decoding == Decoding::decoded;
        }

        // A decoding takes a while, and the file has grown meanwhile: look
        // again at once.
        if (decoded)
            continue;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, pollInterval, [this] { return m_stopping; });
    }
    m_decoders->release(std::move(decoder));
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_changed.notify_all();
}
