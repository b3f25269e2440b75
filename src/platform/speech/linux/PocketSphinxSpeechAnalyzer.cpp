#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"

#include "platform/audio/AudioFileError.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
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

QList<qint64> PocketSphinxSpeechAnalyzer::windowCuts(std::span<const int16_t> samples, double maximumSeconds)
{
    const qint64 total = qint64(samples.size());
    const qint64 maximum = std::max<qint64>(samplesPerFrame * 30, qint64(maximumSeconds * rate));
    const qint64 quietSpan = 30; // frames, 0.3 s
    QList<qint64> cuts;
    qint64 start = 0;
    while (total - start > maximum) {
        // The energy of each 10 ms frame in the last third of the window.
        const qint64 searchFrom = start + maximum * 2 / 3;
        const qint64 frames = (start + maximum - searchFrom) / samplesPerFrame;
        std::vector<double> energy(size_t(std::max<qint64>(frames, 0)));
        for (qint64 frame = 0; frame < frames; ++frame) {
            double sum = 0;
            const int16_t* at = samples.data() + searchFrom + frame * samplesPerFrame;
            for (int i = 0; i < samplesPerFrame; ++i)
                sum += double(at[i]) * at[i];
            energy[size_t(frame)] = sum;
        }
        // The quietest run of frames; the cut goes in its middle.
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
        const qint64 cut = bestSum < 0 ? start + maximum : searchFrom + best * samplesPerFrame;
        cuts.append(cut);
        start = cut;
    }
    return cuts;
}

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
            post] {
            auto stopped = [&] { return shared->cancelled.load() || runtime->stopping.load(); };
            auto fail = [&](const QString& text) { post([text](auto& analyzer) { analyzer.finishResults(text); }); };

            // The whole file, as the decoder hears it.
            std::vector<int16_t> samples;
            SpeechAudioConverter converter;
            try {
                for (;;) {
                    if (stopped())
                        return;
                    const AudioPCMBuffer buffer = reader->read(65536);
                    if (buffer.isEmpty())
                        break;
                    converter.convert(buffer, samples);
                }
            } catch (const AudioFileError& error) {
                fail(error.description());
                return;
            }

            std::unique_ptr<PocketSphinxDecoder> decoder = decoders->acquire();
            if (!decoder) {
                fail(QStringLiteral("The speech recognition model could not be loaded."));
                return;
            }
            QList<qint64> bounds = windowCuts(samples, maximumWindowSeconds);
            bounds.prepend(0);
            bounds.append(qint64(samples.size()));
            for (qsizetype window = 0; window + 1 < bounds.size(); ++window) {
                const qint64 from = bounds[window];
                const std::span<const int16_t> audio(samples.data() + from, size_t(bounds[window + 1] - from));
                if (stopped()) {
                    decoders->release(std::move(decoder));
                    return;
                }
                if (!decoder->decodeWhole(audio)) {
                    decoders->release(std::move(decoder));
                    fail(QStringLiteral("Speech recognition failed while decoding the audio."));
                    return;
                }
                for (const auto& stretch : decoder->stretches(pauseSeconds, double(from) / rate)) {
                    const SpeechAnalyzerResult result { stretch.text, stretch.start, stretch.end - stretch.start,
                        true };
                    post([result](auto& analyzer) { analyzer.deliverResult(result); });
                }
            }
            decoders->release(std::move(decoder));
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
