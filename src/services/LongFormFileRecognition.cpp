#include "services/LongFormFileRecognition.h"

#include "core/CancellationError.h"
#include "core/TranscriptAssembly.h"
#include "core/TranscriptIntegrity.h"
#include "core/UnicodeText.h"
#include "platform/Clock.h"
#include "platform/speech/SpeechAnalyzer.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QObject>
#include <algorithm>
#include <memory>

// Each awaited call is made in a statement of its own and its task awaited by
// name: GCC 12 destroys temporaries of a full-expression that holds a
// co_await twice (a lambda turned into a std::function, a returned QString).
// A coroutine returns copies or locals only: QCoro 0.8 moves from any
// non-const lvalue given to co_return (a member would be emptied).

namespace {

QCoro::Task<void> stopAnalyzer(std::shared_ptr<SpeechAnalyzer> analyzer)
{
    co_await analyzer->cancelAndFinishNow();
}

// Gathers the final results, an entry per result. The text so far is
// reported once the results at hand are taken: a long recording's results
// come at once, and showing the growing text after each would take longer
// the longer the recording.
// `caughtUp` is called each time every result delivered so far is taken.
QCoro::Task<void> collectResults(SpeechAnalyzer& analyzer, CancellationToken cancellation,
    const LongFormFileRecognition::UpdateHandler& onUpdate, TranscriptAssembly& assembly,
    std::function<void()> caughtUp)
{
    bool unreported = false; // the text changed since it was last reported
    for (;;) {
        auto next = analyzer.nextResult(cancellation);
        const std::optional<SpeechAnalyzerResult> result = co_await next;
        if (cancellation.isCancelled())
            throw CancellationError();
        if (!result)
            co_return;
        const QString text = UnicodeText::trimmed(result->text);
        if (result->isFinal && !text.isEmpty()) {
            assembly.update({ TranscribedWord { text, result->start, result->duration } });
            unreported = true;
        }
        if (!analyzer.hasQueuedResult()) {
            if (unreported && onUpdate)
                onUpdate(assembly.text());
            unreported = false;
            caughtUp();
        }
    }
}

// Breaks the pass off once its time is up: the collector is cancelled first,
// so the pass fails even if the analyser's stop lets the results end
// normally, then the analyser is told to stop.
QCoro::Task<void> runWatchdog(Clock& clock, qint64 limitSeconds, std::shared_ptr<SpeechAnalyzer> analyzer,
    CancellationSource collector, CancellationToken cancellation)
{
    auto sleep = clock.sleep(std::chrono::seconds(limitSeconds), cancellation);
    co_await sleep;
    if (cancellation.isCancelled())
        co_return;
    collector.cancel();
    co_await analyzer->cancelAndFinishNow();
}

} // namespace

qint64 LongFormFileRecognition::watchdogLimit(double duration)
{
    const double tripled = 3 * duration;
    if (!(tripled > static_cast<double>(shortestWatchdog))) // also NaN
        return shortestWatchdog;
    if (tripled >= static_cast<double>(longestWatchdog))
        return longestWatchdog;
    return static_cast<qint64>(tripled);
}

QCoro::Task<std::optional<LongFormFileRecognition::Transcript>> LongFormFileRecognition::recognizeIfInstalled(WholeFileTranscription& transcription,
    Clock& clock, QString path, QString localeIdentifier, double duration, UpdateHandler onUpdate,
    CancellationToken cancellation, WholeFileTranscription::Preparation* preparation, ProgressHandler onProgress,
    std::optional<Resumption> resumption)
{
    if (!transcription.isAvailable())
        co_return std::nullopt;
    const std::optional<QString> supported = transcription.supportedLocale(localeIdentifier);
    if (!supported || !transcription.assetsInstalled(*supported))
        co_return std::nullopt;
    if (cancellation.isCancelled())
        throw CancellationError();

    const std::shared_ptr<SpeechAnalyzer> analyzer = transcription.makeAnalyzer(*supported, preparation);
    CancellationSource collector;
    CancellationSource watchdog;

    // The caller's cancellation stops the collector at once and the analyser
    // soon after.
    QObject cancelContext;
    if (CancellationNotifier* notifier = cancellation.notifier()) {
        QObject::connect(notifier, &CancellationNotifier::cancelled, &cancelContext, [collector, analyzer]() mutable {
            collector.cancel();
            stopAnalyzer(analyzer);
        });
    }
    // The results so far; those of the earlier pass once the analyser has
    // resumed where it had got (it says so before its first result).
    TranscriptAssembly assembly;
    const qint64 resumeAt = resumption ? resumption->place : 0;
    if (resumeAt > 0)
        analyzer->resumeAt(resumeAt);
    SpeechAnalyzer* const progressing = analyzer.get();
    // The progress is reported once every result before it is taken, with
    // the words that lie before it.
    bool progressPending = false;
    const auto reportProgress = [&, progressing] {
        if (!std::exchange(progressPending, false) || !onProgress)
            return;
        const double seconds = progressing->secondsAnalyzed();
        const auto after = std::find_if(assembly.words.cbegin(), assembly.words.cend(),
            [seconds](const TranscribedWord& word) { return !(word.start < seconds); });
        onProgress(Progress { seconds, progressing->placeAnalyzed(),
            std::span(assembly.words.constData(), size_t(after - assembly.words.cbegin())),
            resumeAt > 0 && progressing->resumedFrom() == resumeAt });
    };
    QObject::connect(progressing, &SpeechAnalyzer::progressed, &cancelContext, [&, progressing] {
        if (resumeAt > 0 && progressing->resumedFrom() == resumeAt && resumption) {
            assembly.words = std::move(resumption->words);
            resumption.reset();
        }
        progressPending = true;
        if (!progressing->hasQueuedResult())
            reportProgress();
    });
    runWatchdog(clock, watchdogLimit(duration), analyzer, collector, watchdog.token());

    std::exception_ptr failure;
    Transcript transcript;
    try {
        auto start = analyzer->start(path);
        co_await start;
        const CancellationToken collecting = collector.token();
        auto results = collectResults(*analyzer, collecting, onUpdate, assembly, reportProgress);
        co_await results;
        if (cancellation.isCancelled() || collector.isCancelled())
            throw CancellationError();
        transcript.text = assembly.text();
        QList<std::pair<double, double>> voiced;
        for (const SpeechAnalyzerVoice& voice : analyzer->voiceHeard())
            voiced.append({ voice.start, voice.end });
        transcript.voiceWithoutText = TranscriptIntegrity::voiceWithoutWords(assembly.words, voiced);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await analyzer->cancelAndFinishNow();
    watchdog.cancel();
    collector.cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return transcript;
}
