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
#include <deque>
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

namespace {

using Stretches = PocketSphinxWindowDecoding::Stretches;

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

            // The recording is read twice, a window at a time, so that a
            // recording of any length takes the same memory: first to know
            // its windows, then to decode them.
            auto decoding = std::make_shared<PocketSphinxWindowDecoding>();
            const auto endProvision = qScopeGuard([&] { decoding->endProvision(); });
            QList<qint64>& bounds = decoding->bounds;
            // The windows decoded ahead, where the same samples lie in the
            // same place: the part of each window that its decoding decodes.
            QList<PocketSphinxLookahead::Window> parts;
            QList<SpeechAnalyzerVoice> windowVoice;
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
                    // were lost.
                    const VoiceActivity activity(window->samples, true);
                    const double start = double(window->start) / SpeechAudioConverter::outputRate;
                    for (const auto& [from, to] : activity.voicedParts(
                             shortestVoiceSeconds, PocketSphinxWindows::pauseSeconds, shortestPitchedSeconds))
                        windowVoice.append({ start + from, start + to });
                }
                bounds.append(windows.position());
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }
            post([windowVoice](auto& analyzer) { analyzer.hearVoice(windowVoice); });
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
            std::vector<bool> decodedHere(static_cast<size_t>(windows));
            // The voice of each window decoded ahead (PocketSphinxWindowFeed::voiceOf()),
            // and the voice heard before a window while every window before
            // it was decoded ahead: a window decoded ahead is reused only
            // when its decoding started from that voice.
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
                    ++reused;
                } else {
                    decoding->left.push_back(window);
                    decodedHere[size_t(window)] = true;
                }
            }
            parts.clear();
            post([reused](auto& analyzer) { analyzer.m_windowsReused = reused; });

            decoding->stopped = stopped;
            decoding->decoders = decoders;
            // The voice of a window is heard here for the windows decoded
            // here after it, unless it was decoded ahead.
            const qsizetype lastDecodedHere = decoding->left.empty() ? -1 : decoding->left.back();
            const int workers = decodingWorkers(qsizetype(decoding->left.size()), decoders->loadLimit());
            decoding->startWorkers(workers, [decoding, runtime](std::function<void()> work) {
                ThreadHandOff::start(*runtime->threads, [decoding, work = std::move(work)] { work(); });
            });

            // The second reading: each window's samples go to the workers a
            // few windows ahead of the result taken next, and the results
            // are given in order.
            struct Read {
                qsizetype window;
                // kept for a second search ahead that failed, with the voice heard before
                std::vector<int16_t> samples;
                PocketSphinxDecoder::CepstralMean earlier;
            };
            std::deque<Read> read;
            const size_t ahead = size_t(2 * workers + 2);
            const auto giveResults = [&](const Read& next) {
                const qsizetype window = next.window;
                const std::optional<qsizetype> searched = searchedAhead[size_t(window)];
                std::optional<Stretches> stretches
                    = searched ? lookahead->searchedAgain(*searched) : decoding->take(window);
                // A second search ahead that failed is done again here.
                if (searched && !stretches && !stopped())
                    stretches = decoding->searchTwice(window, next.samples, next.earlier);
                if (stopped())
                    return false;
                if (!stretches) {
                    fail(decoding->failure().value_or(QStringLiteral("Speech recognition failed.")));
                    return false;
                }
                for (const auto& stretch : *stretches) {
                    const SpeechAnalyzerResult result { stretch.text, stretch.start, stretch.end - stretch.start,
                        true };
                    post([result](auto& analyzer) { analyzer.deliverResult(result); });
                }
                return true;
            };
            try {
                PocketSphinxWindowReader again(*reader);
                PocketSphinxDecoder::CepstralMean heard; // before the window read
                for (qsizetype window = 0; window < windows; ++window) {
                    std::optional<PocketSphinxWindowReader::Window> samples = again.next();
                    if (stopped())
                        return;
                    if (!samples || samples->start != bounds[window]
                        || qint64(samples->samples.size()) != bounds[window + 1] - bounds[window]) {
                        fail(QStringLiteral("The recording changed while it was being transcribed."));
                        return;
                    }
                    Read next { window, {}, heard };
                    // The window's voice, heard once its samples are given.
                    const std::optional<PocketSphinxDecoder::CepstralMean>& voice = voices[size_t(window)];
                    const std::vector<int16_t> toHear
                        = window < lastDecodedHere && !voice ? samples->samples : std::vector<int16_t>();
                    if (decodedHere[size_t(window)])
                        decoding->provide(window, std::move(samples->samples), next.earlier);
                    else if (searchedAhead[size_t(window)])
                        next.samples = std::move(samples->samples);
                    if (voice || window < lastDecodedHere)
                        heard = PocketSphinxWindowFeed::followedBy(
                            std::move(heard), voice ? *voice : PocketSphinxWindowFeed::voiceOf(decoders->model(), toHear));
                    read.push_back(std::move(next));
                    if (read.size() > ahead) {
                        if (!giveResults(read.front()))
                            return;
                        read.pop_front();
                    }
                }
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }
            for (; !read.empty(); read.pop_front()) {
                if (!giveResults(read.front()))
                    return;
            }
            post([](auto& analyzer) { analyzer.finishResults(); });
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
