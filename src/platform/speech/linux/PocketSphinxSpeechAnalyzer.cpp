#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"
#include "platform/ThreadHandOff.h"

#include "platform/audio/AudioFileError.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/PocketSphinxLookahead.h"
#include "platform/speech/linux/PocketSphinxWindowDecoding.h"
#include "platform/speech/linux/PocketSphinxWindowFeed.h"
#include "platform/speech/linux/PocketSphinxWindowReader.h"
#include "platform/speech/linux/PocketSphinxWindows.h"
#include "platform/speech/linux/SpeechAudioConverter.h"
#include "platform/speech/linux/VoiceActivity.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <map>
#include <qcoro/qcorofuture.h>

// What the worker shares with the analyser: the cancel flag, and the way back
// to it on the main thread (the pointer is only touched there).
struct PocketSphinxSpeechAnalyzer::Shared {
    std::atomic<bool> cancelled { false };
    QPointer<PocketSphinxSpeechAnalyzer> analyzer;
};

PocketSphinxSpeechAnalyzer::PocketSphinxSpeechAnalyzer(std::shared_ptr<PocketSphinxRuntime> runtime,
    std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<PocketSphinxLookahead> lookahead)
    : m_runtime(std::move(runtime))
    , m_decoders(std::move(decoders))
    , m_lookahead(std::move(lookahead))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->analyzer = this;
}

PocketSphinxSpeechAnalyzer::~PocketSphinxSpeechAnalyzer()
{
    // The worker stops at its next check and finds no analyser to report to.
    m_shared->cancelled = true;
}

std::optional<QList<PocketSphinxDecoder::Stretch>> PocketSphinxSpeechAnalyzer::decodeWindow(PocketSphinxDecoder& decoder,
    std::span<const int16_t> window, qint64 start, const PocketSphinxDecoder::CepstralMean& earlier)
{
    return PocketSphinxWindowFeed(start, earlier).finish(decoder, window);
}

QList<SpeechAnalyzerVoice> PocketSphinxSpeechAnalyzer::voiceIn(std::span<const int16_t> window, qint64 start)
{
    QList<SpeechAnalyzerVoice> voice;
    const VoiceActivity activity(window, true);
    const double seconds = double(start) / SpeechAudioConverter::outputRate;
    for (const auto& [from, to] :
        activity.voicedParts(shortestVoiceSeconds, PocketSphinxWindows::pauseSeconds, shortestPitchedSeconds))
        voice.append({ seconds + from, seconds + to });
    return voice;
}

QList<SpeechAnalyzerVoice> PocketSphinxSpeechAnalyzer::voiceWithWords(
    const QList<SpeechAnalyzerVoice>& voice, const QList<std::pair<double, double>>& stretches)
{
    // Both in order: the stretches that end before a part also end before
    // the parts after it.
    QList<SpeechAnalyzerVoice> withWords;
    qsizetype next = 0; // the first stretch that may reach into the part
    for (const SpeechAnalyzerVoice& part : voice) {
        while (next < stretches.size() && stretches[next].second <= part.start)
            ++next;
        if (next < stretches.size() && stretches[next].first < part.end)
            withWords.append(part);
    }
    return withWords;
}

namespace {

using Stretches = PocketSphinxWindowDecoding::Stretches;

// Reads the windows of a recording again, in order and only as far as
// asked, each checked against where the first reading found it.
class WindowsReadAgain {
public:
    WindowsReadAgain(AudioFileReader& reader, const QList<qint64>& bounds)
        : m_windows(reader)
        , m_bounds(bounds)
    {
    }

    // The samples of the `window`th window, reading on to it: the windows
    // before it not read yet go to `passed`. None when the recording is no
    // longer what it was (or the window was passed already). Throws
    // AudioFileError when the file cannot be read.
    std::optional<std::vector<int16_t>> read(
        qsizetype window, const std::function<void(qsizetype, std::vector<int16_t>)>& passed)
    {
        while (m_next <= window) {
            std::optional<PocketSphinxWindowReader::Window> samples = m_windows.next();
            const qsizetype at = m_next++;
            if (!samples || samples->start != m_bounds[at]
                || qint64(samples->samples.size()) != m_bounds[at + 1] - m_bounds[at])
                return std::nullopt;
            if (at == window)
                return std::move(samples->samples);
            passed(at, std::move(samples->samples));
        }
        return std::nullopt;
    }

private:
    PocketSphinxWindowReader m_windows;
    const QList<qint64>& m_bounds;
    qsizetype m_next = 0; // the next window the reading reaches
};

// Decoding workers for `windows` windows: a few run side by side, each
// with a decoder of the pool, which lends at most `decoders` at once (a
// worker more would only wait for one).
int decodingWorkers(qsizetype windows, int decoders)
{
    const int parallel = std::clamp(QThread::idealThreadCount() - 1, 1, std::min(3, decoders));
    return int(std::min<qsizetype>(windows, parallel));
}

} // namespace

QCoro::Task<void> PocketSphinxSpeechAnalyzer::start(const QString& path)
{
    if (m_started)
        throw SpeechRecognitionError(QStringLiteral("The analysis has already been started."));
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = m_runtime->audioFiles->openFile(path);
    } catch (const AudioFileError& error) {
        throw SpeechRecognitionError(error.description());
    }
    m_started = true;
    // The work done while the recording was being written, if any.
    std::shared_ptr<PocketSphinxLookahead> lookahead = std::exchange(m_lookahead, nullptr);
    if (lookahead && lookahead->path() != path)
        lookahead.reset();

    auto post = [shared = m_shared](std::function<void(PocketSphinxSpeechAnalyzer&)> step) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            ThreadHandOff::post(app, [shared, step = std::move(step)] {
                if (shared->analyzer)
                    step(*shared->analyzer);
            });
        }
    };

    m_worker = ThreadHandOff::run(*m_runtime->threads,
        [shared = m_shared, runtime = m_runtime, decoders = m_decoders, reader = std::shared_ptr(std::move(reader)),
            lookahead, post] {
            auto stopped = [shared, runtime] { return shared->cancelled.load() || runtime->stopping.load(); };
            auto fail = [&](const QString& text) { post([text](auto& analyzer) { analyzer.finishResults(text); }); };
            // However the pass ends, the work ahead ends with it.
            const auto endWorkAhead = qScopeGuard([&] {
                if (lookahead)
                    lookahead->stop();
            });
            // The file is complete: the work ahead decodes its last windows
            // while the file is read here; what it did not decode is decoded here.
            if (lookahead)
                lookahead->handOver();

            // The recording is read a window at a time, so that a recording
            // of any length takes the same memory: first to know its windows,
            // then again as far as the windows left to decode here lie.
            auto decoding = std::make_shared<PocketSphinxWindowDecoding>();
            const auto endProvision = qScopeGuard([&] { decoding->endProvision(); });
            QList<qint64>& bounds = decoding->bounds;
            // The windows decoded ahead, where the same samples lie in the
            // same place: the part of each window that its decoding decodes.
            QList<PocketSphinxLookahead::Window> parts;
            QList<SpeechAnalyzerVoice> windowVoice;
            // The windows the work ahead decoded while the recording was
            // written, with the voice it measured in them.
            const QList<PocketSphinxLookahead::Window> measured
                = lookahead ? lookahead->decodedWindows() : QList<PocketSphinxLookahead::Window>();
            qsizetype known = 0;
            try {
                PocketSphinxWindowReader windows(*reader);
                while (const std::optional<PocketSphinxWindowReader::Window> window = windows.next()) {
                    if (stopped())
                        return;
                    bounds.append(window->start);
                    if (lookahead)
                        parts.append(PocketSphinxLookahead::Window::partOf(window->samples, window->start));
                    // Where the window holds speech, measured apart from its
                    // decoding, for the caller to see that no window's words
                    // were lost; measured already in the same window of the
                    // same samples decoded ahead.
                    while (known < measured.size() && measured[known].windowStart < window->start)
                        ++known;
                    if (known < measured.size() && measured[known].voicedParts
                        && measured[known].sameWindowAs(parts.last()))
                        windowVoice += *measured[known].voicedParts;
                    else
                        windowVoice += voiceIn(window->samples, window->start);
                }
                bounds.append(windows.position());
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }
            const qsizetype windows = bounds.size() - 1;

            // What the windows decode is known, and hashed, while the work
            // ahead finishes its last window.
            decoding->results.resize(size_t(windows));
            int reused = 0;
            if (lookahead)
                lookahead->recordingEnded(bounds.last());
            const QList<PocketSphinxLookahead::Window> ready
                = lookahead ? lookahead->finish() : QList<PocketSphinxLookahead::Window>();
            qsizetype match = 0;
            // The windows the work ahead searches again, and where among its windows.
            std::vector<std::optional<qsizetype>> searchedAhead(static_cast<size_t>(windows));
            std::vector<bool> decodedAhead(static_cast<size_t>(windows)); // and those it decoded once
            // The voice of each window (PocketSphinxWindowFeed::voiceOf()):
            // those decoded ahead as the work ahead heard it, the others once
            // they are read here. A window decoded ahead is reused only when
            // its decoding started from the voice heard before it, known
            // while every window before it was decoded ahead.
            std::vector<std::optional<PocketSphinxDecoder::CepstralMean>> voices(static_cast<size_t>(windows));
            std::optional<PocketSphinxDecoder::CepstralMean> earlier = PocketSphinxDecoder::CepstralMean();
            for (qsizetype window = 0; window < windows; ++window) {
                const qint64 start = parts.isEmpty() ? 0 : parts[window].start;
                while (match < ready.size() && ready[match].start < start)
                    ++match;
                const bool again = decoding->searchedAgain(window);
                const bool same = match < ready.size() && ready[match].decodesLike(parts[window]);
                if (same)
                    voices[size_t(window)] = ready[match].voice;
                const bool startedAlike = earlier && same && ready[match].earlier == *earlier;
                earlier = earlier && voices[size_t(window)]
                    ? std::optional(PocketSphinxWindowFeed::followedBy(*earlier, *voices[size_t(window)]))
                    : std::nullopt;
                if (startedAlike && (!again || ready[match].searchedAgain)) {
                    if (again)
                        searchedAhead[size_t(window)] = match;
                    else
                        decoding->results[size_t(window)] = ready[match].stretches;
                    decodedAhead[size_t(window)] = !again;
                    ++reused;
                } else {
                    decoding->left.push_back(window);
                }
            }
            parts.clear();
            post([reused](auto& analyzer) { analyzer.m_windowsReused = reused; });

            decoding->stopped = stopped;
            decoding->decoders = decoders;
            const int workers = decodingWorkers(qsizetype(decoding->left.size()), decoders->loadLimit());
            decoding->startWorkers(workers, [decoding, runtime](std::function<void()> work) {
                ThreadHandOff::start(*runtime->threads, [decoding, work = std::move(work)] { work(); });
            });

            // The results, in order. A window is read again only when it is
            // decoded here, a few windows ahead of the result taken next (so
            // that a recording of any length is decoded holding only a few
            // windows at once), or when its second search ahead failed: the
            // windows decoded ahead give their results without being read
            // again.
            WindowsReadAgain again(*reader, bounds);
            // The voice of a window read here that the work ahead did not
            // hear, for the windows after it (the recording's last has none).
            const auto hear = [&](qsizetype window, std::span<const int16_t> samples) {
                if (!voices[size_t(window)] && window + 1 < windows)
                    voices[size_t(window)] = PocketSphinxWindowFeed::voiceOf(decoders->model(), samples);
            };
            // Windows searched again ahead that the reading passed before
            // their result was taken, for a second search that failed.
            std::map<qsizetype, std::vector<int16_t>> kept;
            qsizetype given = 0; // the window whose result is taken next
            const auto keep = [&](qsizetype window, std::vector<int16_t> samples) {
                hear(window, samples);
                if (window >= given && searchedAhead[size_t(window)])
                    kept[window] = std::move(samples);
            };
            // The voice heard in the recording before the `window`th window,
            // which its decoding starts from (see PocketSphinxWindowFeed):
            // the windows before it are heard in order, each as the work
            // ahead heard it or as it was read here; a window neither heard
            // nor read yet is read for it. None when the recording changed.
            PocketSphinxDecoder::CepstralMean heard;
            qsizetype heardUpTo = 0;
            const auto voiceBefore = [&](qsizetype window) -> std::optional<PocketSphinxDecoder::CepstralMean> {
                for (; heardUpTo < window; ++heardUpTo) {
                    if (!voices[size_t(heardUpTo)]) {
                        const std::optional<std::vector<int16_t>> samples = again.read(heardUpTo, keep);
                        if (!samples)
                            return std::nullopt;
                        hear(heardUpTo, *samples);
                    }
                    heard = PocketSphinxWindowFeed::followedBy(std::move(heard), *voices[size_t(heardUpTo)]);
                }
                return heard;
            };
            const QString changed = QStringLiteral("The recording changed while it was being transcribed.");
            const qsizetype ahead = 2 * workers + 2;
            size_t provided = 0; // of the windows left
            // The results at hand go to the caller together, before any wait.
            QList<SpeechAnalyzerResult> atHand;
            QList<std::pair<double, double>> found; // where every result so far lies
            const auto giveAtHand = [&] {
                if (!atHand.isEmpty())
                    post([results = std::exchange(atHand, {})](auto& analyzer) { analyzer.deliverResults(results); });
            };
            try {
                for (; given < windows; ++given) {
                    const std::optional<qsizetype> searched = searchedAhead[size_t(given)];
                    const bool reading = provided < decoding->left.size() && decoding->left[provided] <= given + ahead;
                    if (reading || !(searched ? lookahead->secondSearchEnded(*searched) : decodedAhead[size_t(given)]))
                        giveAtHand();
                    for (; provided < decoding->left.size() && decoding->left[provided] <= given + ahead; ++provided) {
                        const qsizetype window = decoding->left[provided];
                        const std::optional<PocketSphinxDecoder::CepstralMean> before = voiceBefore(window);
                        std::optional<std::vector<int16_t>> samples
                            = before ? again.read(window, keep) : std::nullopt;
                        if (stopped())
                            return;
                        if (!samples) {
                            fail(changed);
                            return;
                        }
                        hear(window, *samples);
                        decoding->provide(window, std::move(*samples), *before);
                    }
                    std::optional<Stretches> stretches
                        = searched ? lookahead->waitForSecondSearch(*searched) : decoding->take(given);
                    // A second search ahead that failed is done again here.
                    if (searched && !stretches && !stopped()) {
                        const std::optional<PocketSphinxDecoder::CepstralMean> before = voiceBefore(given);
                        const auto found = kept.find(given);
                        std::optional<std::vector<int16_t>> samples = !before ? std::nullopt
                            : found != kept.end()                              ? std::move(found->second)
                                                                               : again.read(given, keep);
                        if (!samples && !stopped()) {
                            fail(changed);
                            return;
                        }
                        if (samples) {
                            hear(given, *samples);
                            stretches = decoding->decodeWithSecondSearch(given, *samples, *before);
                        }
                    }
                    kept.erase(given);
                    if (stopped())
                        return;
                    if (!stretches) {
                        fail(decoding->failure().value_or(QStringLiteral("Speech recognition failed.")));
                        return;
                    }
                    for (const auto& stretch : *stretches) {
                        atHand.append({ stretch.text, stretch.start, stretch.end - stretch.start, true });
                        found.append({ stretch.start, stretch.end });
                    }
                }
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }
            giveAtHand();
            post([voice = voiceWithWords(windowVoice, found)](auto& analyzer) {
                analyzer.hearVoice(voice);
                analyzer.finishResults();
            });
        });
    co_return;
}

QCoro::Task<void> PocketSphinxSpeechAnalyzer::cancelAndFinishNow()
{
    m_shared->cancelled = true;
    QPointer<PocketSphinxSpeechAnalyzer> self(this);
    if (m_started && !m_worker.isFinished()) {
        QFuture<void> worker = m_worker;
        co_await worker;
        ThreadHandOff::finished(*m_runtime->threads);
    }
    if (self)
        finishResults();
}
