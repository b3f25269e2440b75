#include "engine/PocketSphinxLookahead.h"
#include "platform/ThreadHandOff.h"

#include "engine/PocketSphinxSpeechAnalyzer.h"
#include "engine/PocketSphinxWindows.h"
#include "engine/VoiceActivity.h"
#include "platform/audio/AudioFileError.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCryptographicHash>
#include <functional>
#include <malloc.h>

using namespace std::chrono_literals;

namespace {

// How often the worker looks for audio added to the file: what it has not
// read when the dictation ends is left for after the end.
constexpr auto pollInterval = 20ms;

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
    ThreadHandOff::start(*lookahead->m_runtime->threads, [lookahead] { lookahead->run(); });
    return lookahead;
}

PocketSphinxLookahead::~PocketSphinxLookahead()
{
    m_decoders->release(std::move(m_decoder));
}

void PocketSphinxLookahead::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_handingOver = false;
    }
    m_changed.notify_all();
}

void PocketSphinxLookahead::handOver()
{
    {
        std::lock_guard lock(m_mutex);
        m_handingOver = !m_stopping || m_handingOver;
        m_stopping = true;
    }
    m_changed.notify_all();
}

QList<PocketSphinxLookahead::Window> PocketSphinxLookahead::finish()
{
    handOver();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_running; });
    return m_windows;
}

int PocketSphinxLookahead::windowsDecoded() const
{
    std::lock_guard lock(m_mutex);
    return int(m_windows.size());
}

QList<PocketSphinxLookahead::Window> PocketSphinxLookahead::decodedWindows() const
{
    std::lock_guard lock(m_mutex);
    return m_windows;
}

bool PocketSphinxLookahead::openWindowDecoded() const
{
    std::lock_guard lock(m_mutex);
    return m_openWindowDecoded;
}

qint64 PocketSphinxLookahead::samplesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_samplesRead;
}

bool PocketSphinxLookahead::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool PocketSphinxLookahead::decodeClosedWindow(std::span<const int16_t> window, qint64 start, bool last)
{
    Window decoded = Window::partOf(window, start);
    if (!m_decoder)
        m_decoder = m_decoders->acquire();
    if (!m_decoder)
        return false;
    // The open window's decoding goes on when this is that window; a
    // window the worker fell behind on is decoded at once.
    std::optional<PocketSphinxWindowFeed> open = std::exchange(m_open, std::nullopt);
    if (!open || open->start() != start || !open->continuesWith(window))
        open.emplace(start, m_earlier);
    auto stretches = open->finish(*m_decoder, window);
    if (!stretches)
        return false;
    decoded.stretches = std::move(*stretches);
    const PocketSphinxDecoder::CepstralMean earlier = open->earlier();
    decoded.earlier = earlier;
    // Whether the recording goes on long enough after it is known once it has ended.
    std::optional<qint64> recorded;
    {
        std::lock_guard lock(m_mutex);
        recorded = m_recordingLength;
    }
    const qint64 length = qint64(window.size());
    const bool again
        = PocketSphinxWindows::searchedAgain(length, recorded ? *recorded - start - length : length);
    decoded.searchedAgain = again;
    // Its voice, for the pass to check its words against, while the
    // recording goes on; once handed over, the pass measures it meanwhile.
    if (!shouldStop())
        decoded.voicedParts = PocketSphinxSpeechAnalyzer::voiceIn(window, start);
    // The live text holds what the final text will: the words of the stretches kept.
    const QList<SpeechTranscription::Word> words = VoiceActivity::wordsWithin(
        m_decoder->words(double(decoded.start) / SpeechAudioConverter::outputRate), decoded.stretches);
    qsizetype index = 0;
    {
        std::lock_guard lock(m_mutex);
        index = m_windows.size();
        m_secondSearches.push_back({ !again, std::nullopt });
        m_windows.append(std::move(decoded));
        m_openWindowDecoded = false;
        m_wordsHeard += words;
        m_openWords.clear();
        ++m_heardRevision;
    }
    m_changed.notify_all();
    if (again)
        startSecondSearch(index, window, start, earlier);
    // What the windows after it hear as earlier in the recording, heard
    // apart from its decoding as the pass hears it; the recording's last
    // window has none after it.
    if (!last) {
        PocketSphinxDecoder::CepstralMean voice = PocketSphinxWindowFeed::voiceOf(m_decoders->model(), window);
        m_earlier = PocketSphinxWindowFeed::followedBy(m_earlier, voice);
        std::lock_guard lock(m_mutex);
        m_windows[index].voice = std::move(voice);
    }
    return true;
}

void PocketSphinxLookahead::startSecondSearch(qsizetype index, std::span<const int16_t> window, qint64 start,
    const PocketSphinxDecoder::CepstralMean& earlier)
{
    auto samples = std::make_shared<const std::vector<int16_t>>(window.begin(), window.end());
    ThreadHandOff::start(*m_runtime->threads, [self = shared_from_this(), index, samples, start, earlier] {
        std::optional<QList<PocketSphinxDecoder::Stretch>> stretches;
        PocketSphinxDecoderPool* const decoders = self->m_decoders->secondSearches();
        const qint64 length = qint64(samples->size());
        // Not wanted once the work was stopped for good, or once the
        // recording has ended too soon after the window.
        const auto wanted = [&] {
            std::lock_guard lock(self->m_mutex);
            return !(self->m_stopping && !self->m_handingOver) && !self->m_runtime->stopping
                && (!self->m_recordingLength
                    || PocketSphinxWindows::searchedAgain(length, *self->m_recordingLength - start - length));
        };
        if (decoders && wanted()) {
            if (auto decoder = decoders->acquire()) {
                PocketSphinxWindowFeed feed(start, earlier);
                if (feed.advance(*decoder, *samples, [&] { return !wanted(); }) && wanted())
                    stretches = feed.finish(*decoder, *samples);
                if (stretches) {
                    // The lattice of its best path (some 5 MB for 20 seconds
                    // of hiss) goes at once, not with the decoder's next
                    // utterance, and the memory freed goes back to the
                    // system while the work ahead's decoder grows.
                    decoder->startUtterance();
                    decoder->endUtterance();
                    decoders->release(std::move(decoder));
                    malloc_trim(0);
                } else {
                    // Ending what it has heard would search it again for nothing.
                    decoders->discard(std::move(decoder));
                }
            }
        }
        {
            std::lock_guard lock(self->m_mutex);
            self->m_secondSearches[size_t(index)] = { true, std::move(stretches) };
        }
        self->m_changed.notify_all();
    });
}

void PocketSphinxLookahead::recordingEnded(qint64 length)
{
    std::lock_guard lock(m_mutex);
    m_recordingLength = length;
}

std::optional<QList<PocketSphinxDecoder::Stretch>> PocketSphinxLookahead::waitForSecondSearch(qsizetype window) const
{
    std::unique_lock lock(m_mutex);
    if (window < 0 || size_t(window) >= m_secondSearches.size())
        return std::nullopt;
    m_changed.wait(lock, [&] { return m_secondSearches[size_t(window)].ended; });
    return m_secondSearches[size_t(window)].stretches;
}

bool PocketSphinxLookahead::secondSearchEnded(qsizetype window) const
{
    std::lock_guard lock(m_mutex);
    return window < 0 || size_t(window) >= m_secondSearches.size() || m_secondSearches[size_t(window)].ended;
}

bool PocketSphinxLookahead::advanceOpenWindow(std::span<const int16_t> window, qint64 start)
{
    // Only the samples no later cut can fall into: the window decoded so far
    // is then still this window when a cut ends it.
    const std::span<const int16_t> settled
        = window.first(size_t(PocketSphinxWindows::settledLength(window)));
    if (m_open && (m_open->start() != start || !m_open->continuesWith(settled)))
        m_open.reset(); // a sound after the digital silence that ended its part
    if (!m_open)
        m_open.emplace(start, m_earlier);
    if (!m_decoder)
        m_decoder = m_decoders->acquire();
    if (!m_decoder)
        return false;
    const qsizetype usedBefore = m_open->samplesUsed();
    const bool ok = m_open->advance(*m_decoder, settled, [this] { return shouldStop(); });
    if (ok && !m_open->started()) {
        hearOpenWindow({});
    } else if (ok && m_open->samplesUsed() != usedBefore) {
        // Its best hypothesis so far, from where its decoded part starts,
        // without what it made of sound that holds no voice.
        const double partStart = double(start + (PocketSphinxWindows::decodedPart(settled).data() - settled.data()))
            / SpeechAudioConverter::outputRate;
        const QList<PocketSphinxDecoder::Stretch> voiced = VoiceActivity(settled, true).voicedStretches(
            m_decoder->stretches(PocketSphinxWindows::pauseSeconds, partStart),
            double(start) / SpeechAudioConverter::outputRate);
        hearOpenWindow(VoiceActivity::wordsWithin(m_decoder->words(partStart), voiced));
    }
    const bool caughtUp = ok && m_open->caughtUpWith(window);
    std::lock_guard lock(m_mutex);
    m_openWindowDecoded = caughtUp;
    return ok;
}

void PocketSphinxLookahead::hearOpenWindow(QList<SpeechTranscription::Word> words)
{
    const auto same = [](const SpeechTranscription::Word& a, const SpeechTranscription::Word& b) {
        return a.text == b.text && a.timestamp == b.timestamp && a.duration == b.duration;
    };
    {
        std::lock_guard lock(m_mutex);
        if (std::equal(words.begin(), words.end(), m_openWords.begin(), m_openWords.end(), same))
            return;
        m_openWords = std::move(words);
        ++m_heardRevision;
    }
    m_changed.notify_all();
}

PocketSphinxLookahead::Heard PocketSphinxLookahead::heard(
    double fromSeconds, std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_heardRevision != seen || !m_running; });
    Heard heard { {}, m_heardRevision, m_samplesRead, m_running };
    for (const QList<SpeechTranscription::Word>* words : { &m_wordsHeard, &m_openWords }) {
        const auto from = std::lower_bound(words->begin(), words->end(), fromSeconds,
            [](const SpeechTranscription::Word& word, double seconds) { return word.timestamp < seconds; });
        heard.words.append(QList<SpeechTranscription::Word>(from, words->end()));
    }
    return heard;
}

PocketSphinxLookahead::Window PocketSphinxLookahead::Window::partOf(std::span<const int16_t> window, qint64 start)
{
    const std::span<const int16_t> samples = PocketSphinxWindows::decodedPart(window);
    Window part;
    part.start = start + qint64(samples.data() - window.data());
    part.length = qint64(samples.size());
    part.hash = PocketSphinxLookahead::hash(samples);
    part.windowStart = start;
    return part;
}

QByteArray PocketSphinxLookahead::hash(std::span<const int16_t> samples)
{
    // It tells a change of the samples (the file rewritten), not a forgery:
    // SHA-1 is enough, and four times as fast as SHA-256 here; the pass
    // hashes every window of the recording after the key is let go.
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size_bytes())),
        QCryptographicHash::Sha1);
}

bool PocketSphinxLookahead::shouldStop() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping || m_runtime->stopping;
}

bool PocketSphinxLookahead::stoppedForGood() const
{
    std::lock_guard lock(m_mutex);
    return (m_stopping && !m_handingOver) || m_runtime->stopping;
}

void PocketSphinxLookahead::run()
{
    SpeechAudioConverter converter;
    std::vector<int16_t> samples; // the audio from `base` on: the window not yet cut off
    qint64 base = 0;
    qint64 framesRead = 0;
    // The decoder is taken at once, so that it is ready for the first piece:
    // the one decoder the recording needs, which gives its live text too.
    bool failed = false;
    if (!shouldStop()) {
        auto decoder = m_decoders->acquire();
        failed = !decoder;
        std::lock_guard lock(m_mutex);
        m_decoder = std::move(decoder);
    }
    // Reads what was added to the file since the last look, all of it when
    // `whole`, else until the work is told to stop. A file that cannot be
    // read now (not written yet, or its header being rewritten) is tried
    // again at the next look; the pass reads it on its own anyway.
    const auto readMore = [&](bool whole) {
        try {
            const auto reader = m_runtime->audioFiles->openFile(m_path);
            if (reader->length() > framesRead) {
                reader->setFramePosition(framesRead);
                while (whole || !shouldStop()) {
                    const AudioPCMBuffer buffer = reader->read(65536);
                    if (buffer.isEmpty())
                        break;
                    converter.convert(buffer, samples);
                    framesRead += buffer.frameLength();
                }
            }
            return true;
        } catch (const AudioFileError&) {
            return false;
        }
    };
    // Decodes every window whose end is known now, until `stop` answers
    // true, and drops its samples. How many samples were dropped, or none
    // when the decoder failed.
    const auto decodeClosedWindows = [&](const std::function<bool()>& stop) -> std::optional<qint64> {
        const QList<qint64> cuts = PocketSphinxWindows::windowCuts(samples);
        qint64 from = 0;
        bool ok = true;
        for (const qint64 cut : cuts) {
            if (stop())
                break;
            ok = decodeClosedWindow(std::span(samples).subspan(size_t(from), size_t(cut - from)), base + from);
            if (!ok)
                break;
            from = cut;
        }
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(from));
        base += from;
        if (!ok)
            return std::nullopt;
        return from;
    };
    const auto noteSamplesRead = [&] {
        std::lock_guard lock(m_mutex);
        m_samplesRead = base + qint64(samples.size());
    };

    while (!failed && !shouldStop()) {
        readMore(false);
        // Every window whose end is known now, then what is settled of the
        // open one.
        const std::optional<qint64> dropped = decodeClosedWindows([this] { return shouldStop(); });
        failed = !dropped; // the pass decodes what is left
        if (!failed && !shouldStop() && !samples.empty())
            failed = !advanceOpenWindow(samples, base);
        noteSamplesRead();

        // Decoding a window takes a while, and the file has grown meanwhile:
        // look again at once.
        if (dropped.value_or(0) > 0)
            continue;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, pollInterval, [this] { return m_stopping; });
    }

    // Handed over, the recording is complete: its last samples are read and
    // its last windows decoded here, the very last one ended by the end of
    // the file, while the pass reads the file for itself.
    if (!failed && !stoppedForGood() && readMore(true)) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_recordingLength)
                m_recordingLength = base + qint64(samples.size());
        }
        failed = !decodeClosedWindows([this] { return stoppedForGood(); });
        if (!failed && !samples.empty() && !stoppedForGood()) {
            failed = !decodeClosedWindow(samples, base, true);
            if (!failed) {
                base += qint64(samples.size());
                samples.clear();
            }
        }
        noteSamplesRead();
    }

    PocketSphinxDecoderPool::Lease decoder;
    bool handedOver = false;
    {
        std::lock_guard lock(m_mutex);
        m_open.reset();
        decoder = std::move(m_decoder);
        handedOver = m_handingOver;
        m_running = false;
        ++m_heardRevision;
    }
    m_decoders->release(std::move(decoder));
    m_changed.notify_all();
    // The recording has ended: a decoder that searches twice and has
    // nothing to search goes now, while the pass takes its memory.
    if (PocketSphinxDecoderPool* const twice = m_decoders->secondSearches(); twice && handedOver)
        twice->rest();
}
