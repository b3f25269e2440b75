#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"

#include "platform/audio/AudioFileError.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/PocketSphinxLookahead.h"
#include "platform/speech/linux/PocketSphinxWindowDecoding.h"
#include "platform/speech/linux/PocketSphinxWindowFeed.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <deque>
#include <limits>
#include <qcoro/qcorofuture.h>

// What the worker shares with the analyser: the cancel flag, and the way back
// to it on the main thread (the pointer is only touched there).
struct PocketSphinxSpeechAnalyzer::Shared {
    std::atomic<bool> cancelled { false };
    QPointer<PocketSphinxSpeechAnalyzer> analyzer;
};

namespace {

constexpr int rate = SpeechAudioConverter::outputRate;
constexpr int samplesPerFrame = rate / 100; // 10 ms
constexpr qint64 quietSpan = 30; // frames: the 0.3 seconds a cut lies in

} // namespace

PocketSphinxSpeechAnalyzer::PocketSphinxSpeechAnalyzer(
    std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders)
    : m_runtime(std::move(runtime))
    , m_decoders(std::move(decoders))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->analyzer = this;
}

PocketSphinxSpeechAnalyzer::~PocketSphinxSpeechAnalyzer()
{
    // The worker stops at its next check and finds no analyser to report to.
    m_shared->cancelled = true;
}

namespace {

double frameEnergy(const int16_t* at)
{
    double sum = 0;
    for (int i = 0; i < samplesPerFrame; ++i)
        sum += double(at[i]) * at[i];
    return sum;
}

// The noise floor of a window: the lowest mean energy of 0.1 seconds (ten
// frames) within the last two seconds, digital silence left out. A real
// microphone hisses; its pauses lie at this floor, not at digital silence.
class NoiseFloor {
public:
    // The floor over the frames given so far; infinite until it is known.
    double level() const { return m_lows.empty() ? std::numeric_limits<double>::infinity() : m_lows.front().second; }

    void add(qint64 frame, double energy, bool silent)
    {
        m_recent[size_t(frame % smoothing)] = { energy, silent };
        if (frame + 1 >= smoothing) {
            double sum = 0;
            bool anySilent = false;
            for (const auto& [recentEnergy, recentSilent] : m_recent) {
                sum += recentEnergy;
                anySilent = anySilent || recentSilent;
            }
            if (!anySilent) {
                const double mean = sum / smoothing;
                while (!m_lows.empty() && m_lows.back().second >= mean)
                    m_lows.pop_back();
                m_lows.emplace_back(frame, mean);
            }
        }
        while (!m_lows.empty() && m_lows.front().first <= frame - span)
            m_lows.pop_front();
    }

private:
    static constexpr qint64 smoothing = 10;
    static constexpr qint64 span = 200;
    std::array<std::pair<double, bool>, smoothing> m_recent {};
    std::deque<std::pair<qint64, double>> m_lows; // (frame, mean), the means rising
};

// The first pause of the window starting at `start` that lies at least
// `minimum` samples into it, within `available` samples: a cut 0.15 seconds
// into it, or none. A frame is quiet when it is below about -66 dBFS, 20 dB
// below the mean of the window so far, or within 6 dB of the window's noise
// floor while that floor lies 10 dB below the mean. A pause is a run of at
// least 0.3 seconds of quiet frames. Only the samples up to the end of that
// run decide.
std::optional<qint64> pauseCut(std::span<const int16_t> samples, qint64 start, qint64 minimum, qint64 available)
{
    constexpr double relativeQuiet = 0.01;
    constexpr double aboveFloor = 4.0;
    constexpr double floorBelowMean = 0.1;
    constexpr double silentFrame = samplesPerFrame * 16.0 * 16.0;
    const qint64 frames = available / samplesPerFrame;
    double total = 0;
    qint64 quietRun = 0;
    NoiseFloor floor;
    for (qint64 frame = 0; frame < frames; ++frame) {
        const double energy = frameEnergy(samples.data() + start + frame * samplesPerFrame);
        const double mean = frame > 0 ? total / double(frame) : 0;
        const bool quiet = energy <= silentFrame || energy <= relativeQuiet * mean
            || (floor.level() <= floorBelowMean * mean && energy <= aboveFloor * floor.level());
        total += energy;
        floor.add(frame, energy, energy <= silentFrame);
        quietRun = quiet && frame * samplesPerFrame >= minimum ? quietRun + 1 : 0;
        if (quietRun == quietSpan)
            return start + (frame - quietSpan / 2 + 1) * samplesPerFrame;
    }
    return std::nullopt;
}

// The middle of the quietest 0.3 seconds in the last third of the window of
// `maximum` samples starting at `start`.
qint64 quietestCut(std::span<const int16_t> samples, qint64 start, qint64 maximum)
{
    const qint64 searchFrom = start + maximum * 2 / 3;
    const qint64 frames = (start + maximum - searchFrom) / samplesPerFrame;
    std::vector<double> energy(size_t(std::max<qint64>(frames, 0)));
    for (qint64 frame = 0; frame < frames; ++frame)
        energy[size_t(frame)] = frameEnergy(samples.data() + searchFrom + frame * samplesPerFrame);
    qint64 best = 0;
    double bestSum = -1;
    double running = 0;
    for (qint64 frame = 0; frame < frames; ++frame) {
        running += energy[size_t(frame)];
        if (frame >= quietSpan)
            running -= energy[size_t(frame - quietSpan)];
        if (frame >= quietSpan - 1 && (bestSum < 0 || running < bestSum)) {
            bestSum = running;
            best = frame - quietSpan / 2;
        }
    }
    return bestSum < 0 ? start + maximum : searchFrom + best * samplesPerFrame;
}

} // namespace

QList<qint64> PocketSphinxSpeechAnalyzer::windowCuts(
    std::span<const int16_t> samples, double maximumSeconds, double minimumSeconds)
{
    const qint64 total = qint64(samples.size());
    const qint64 maximum = std::max<qint64>(samplesPerFrame * 30, qint64(maximumSeconds * rate));
    const qint64 minimum = std::clamp<qint64>(qint64(minimumSeconds * rate), 0, maximum);
    QList<qint64> cuts;
    qint64 start = 0;
    for (;;) {
        const qint64 available = std::min(total - start, maximum);
        std::optional<qint64> cut = pauseCut(samples, start, minimum, available);
        if (!cut && total - start > maximum)
            cut = quietestCut(samples, start, maximum);
        if (!cut)
            return cuts;
        cuts.append(*cut);
        start = *cut;
    }
}

std::span<const int16_t> PocketSphinxSpeechAnalyzer::decodedPart(std::span<const int16_t> window)
{
    // Digital silence (an idle source gives it) holds nothing, but in a short
    // window it would weigh on the normalisation: only 0.3 seconds of it are
    // kept at either end.
    const size_t kept = size_t(0.3 * rate);
    const size_t leading = size_t(
        std::find_if_not(window.begin(), window.end(), PocketSphinxDecoder::isDigitalSilence) - window.begin());
    if (leading == window.size())
        return window;
    const size_t trailing = size_t(
        std::find_if_not(window.rbegin(), window.rend(), PocketSphinxDecoder::isDigitalSilence) - window.rbegin());
    const size_t dropped = leading > kept ? leading - kept : 0;
    return window.subspan(dropped, window.size() - dropped - (trailing > kept ? trailing - kept : 0));
}

std::optional<QList<PocketSphinxDecoder::Stretch>> PocketSphinxSpeechAnalyzer::decodeWindow(PocketSphinxDecoder& decoder,
    std::span<const int16_t> window, qint64 start, const PocketSphinxDecoder::CepstralMean& voiceBefore)
{
    return PocketSphinxWindowFeed(start, voiceBefore).finish(decoder, window);
}

qint64 PocketSphinxSpeechAnalyzer::settledLength(qint64 length, double maximumSeconds)
{
    // A pause is cut 0.15 seconds into its first 0.3 quiet seconds, once they
    // have all been seen; a window that outgrows the maximum is cut in its
    // last third.
    const qint64 maximum = std::max<qint64>(samplesPerFrame * 30, qint64(maximumSeconds * rate));
    const qint64 beforePause = length - (quietSpan / 2) * samplesPerFrame - samplesPerFrame;
    return std::clamp<qint64>(beforePause, 0, maximum * 2 / 3);
}

namespace {

using Stretches = PocketSphinxWindowDecoding::Stretches;

// Decoding workers for `windows` windows: a few run side by side, each
// loading a model of its own unless the pool has one idle.
int decodingWorkers(qsizetype windows)
{
    const int parallel = std::clamp(QThread::idealThreadCount() - 1, 1, 3);
    return int(std::min<qsizetype>(windows, parallel));
}

} // namespace

QCoro::Task<void> PocketSphinxSpeechAnalyzer::start(const QString& path)
{
    if (m_started)
        throw SpeechRecognitionError(QStringLiteral("The analysis has already been started."));
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = SndfileAudioFiles().openFile(path);
    } catch (const AudioFileError& error) {
        throw SpeechRecognitionError(error.description());
    }
    m_started = true;
    // The work done while the recording was being written, if any.
    std::shared_ptr<PocketSphinxLookahead> lookahead = m_runtime->lookaheads.value(path).lock();

    auto post = [shared = m_shared](std::function<void(PocketSphinxSpeechAnalyzer&)> step) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [shared, step = std::move(step)] {
                    if (shared->analyzer)
                        step(*shared->analyzer);
                },
                Qt::QueuedConnection);
        }
    };

    m_worker = QtConcurrent::run(m_runtime->threads,
        [shared = m_shared, runtime = m_runtime, decoders = m_decoders, reader = std::shared_ptr(std::move(reader)),
            lookahead, post] {
            auto stopped = [shared, runtime] { return shared->cancelled.load() || runtime->stopping.load(); };
            auto fail = [&](const QString& text) { post([text](auto& analyzer) { analyzer.finishResults(text); }); };
            // However the pass ends, the work ahead ends with it.
            const auto endWorkAhead = qScopeGuard([&] {
                if (lookahead)
                    lookahead->stop();
            });
            // The file is complete: what is left is decoded here, but for the
            // window the work ahead was decoding as it arrived.
            if (lookahead)
                lookahead->handOver();

            // The whole file, as the decoder hears it.
            auto decoding = std::make_shared<PocketSphinxWindowDecoding>();
            SpeechAudioConverter converter;
            try {
                for (;;) {
                    if (stopped())
                        return;
                    const AudioPCMBuffer buffer = reader->read(65536);
                    if (buffer.isEmpty())
                        break;
                    converter.convert(buffer, decoding->samples);
                }
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }
            const std::vector<int16_t>& samples = decoding->samples;
            QList<qint64>& bounds = decoding->bounds;
            bounds = windowCuts(samples);
            bounds.prepend(0);
            bounds.append(qint64(samples.size()));
            const qsizetype windows = bounds.size() - 1;

            // The windows decoded ahead, where the same samples lie in the same
            // place. What the windows decode is known, and hashed, while the
            // work ahead finishes its last window.
            decoding->results.resize(size_t(windows));
            QList<PocketSphinxLookahead::Window> parts;
            if (lookahead) {
                for (qsizetype window = 0; window < windows; ++window) {
                    const qint64 from = bounds[window];
                    parts.append(PocketSphinxLookahead::Window::partOf(
                        std::span(samples).subspan(size_t(from), size_t(bounds[window + 1] - from)), from));
                }
            }
            int reused = 0;
            const QList<PocketSphinxLookahead::Window> ready
                = lookahead ? lookahead->finish() : QList<PocketSphinxLookahead::Window>();
            qsizetype match = 0;
            std::optional<qsizetype> open; // the window the work ahead finishes
            auto span = [&](qsizetype window) {
                return std::span(samples).subspan(size_t(bounds[window]), size_t(bounds[window + 1] - bounds[window]));
            };
            for (qsizetype window = 0; window < windows; ++window) {
                const qint64 start = parts.isEmpty() ? 0 : parts[window].start;
                while (match < ready.size() && ready[match].start < start)
                    ++match;
                if (match < ready.size() && ready[match].decodesLike(parts[window])) {
                    decoding->results[size_t(window)] = ready[match].stretches;
                    ++reused;
                } else if (!open && lookahead && lookahead->canFinishOpenWindow(span(window), bounds[window])) {
                    open = window;
                    ++reused;
                } else {
                    decoding->left.push_back(window);
                }
            }
            if (lookahead && !open)
                lookahead->dropOpenWindow();
            post([reused](auto& analyzer) { analyzer.m_windowsReused = reused; });

            decoding->stopped = stopped;
            decoding->decoders = decoders;
            // The voice the work ahead started from, if it did: its windows
            // are reused.
            decoding->voiceBefore = lookahead ? lookahead->voiceBefore() : decoders->voiceHeard();
            decoding->startWorkers(decodingWorkers(qsizetype(decoding->left.size())),
                [decoding, runtime](std::function<void()> work) {
                    runtime->threads->start([decoding, work = std::move(work)] { work(); });
                });
            // Meanwhile the open window's last piece, and its finishing.
            if (open)
                decoding->settle(*open, lookahead->finishOpenWindow(span(*open), bounds[*open]));

            for (qsizetype window = 0; window < windows; ++window) {
                const std::optional<Stretches> stretches = decoding->take(window);
                if (stopped())
                    return;
                if (!stretches) {
                    fail(decoding->failure().value_or(QStringLiteral("Speech recognition failed.")));
                    return;
                }
                for (const auto& stretch : *stretches) {
                    const SpeechAnalyzerResult result { stretch.text, stretch.start, stretch.end - stretch.start,
                        true };
                    post([result](auto& analyzer) { analyzer.deliverResult(result); });
                }
            }
            // The next recording starts from this one's voice (a hundredth of
            // a second for half a minute), known by the time the pass ends.
            decoders->hearVoice(PocketSphinxDecoder::meanOf(decoders->model(), samples));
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
    }
    if (self)
        finishResults();
}
