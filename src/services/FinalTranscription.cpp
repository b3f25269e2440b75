#include "services/FinalTranscription.h"
#include "platform/ThreadHandOff.h"

#include "core/ChunkTranscriptAssembly.h"
#include "core/TovalyError.h"
#include "core/TranscriptIntegrity.h"
#include "platform/speech/SpeechRecognizer.h"
#include "services/AudioRecording.h"
#include "services/FileSpeechRecognition.h"
#include "services/LongFormFileRecognition.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <qcoro/qcorofuture.h>

// Each awaited call is made in a statement of its own and its task awaited by
// name: GCC 12 destroys temporaries of a full-expression that holds a
// co_await twice (a lambda turned into a std::function, a returned QString).

namespace {

const QString integrityProblem = QStringLiteral(
    "The final result was unexpectedly shorter than the live transcript; the audio was kept instead of accepting a "
    "potentially truncated result.");

} // namespace

FinalTranscription::FinalTranscription(const Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
}

FinalTranscription::~FinalTranscription() = default;

QCoro::Task<std::optional<FinalTranscription::Outcome>> FinalTranscription::run(
    Input input, CancellationToken cancellation)
{
    QPointer<FinalTranscription> self(this);
    // A cancel or this object's end makes the run stale: it then answers
    // none and reports nothing more.
    const auto isStale = [&] { return cancellation.isCancelled() || !self; };

    const std::shared_ptr<AudioRecording> recording = input.recording;
    const std::shared_ptr<SpeechRecognizer> recognizer = input.recognizer;
    const double duration = input.duration;
    QStringList problems;
    if (input.captureError)
        problems.append(*input.captureError);
    const QString liveText = input.liveText;
    std::optional<QString> finalText;
    // Where the whole-file pass found words that its text lacks.
    QList<std::pair<double, double>> voiceWithoutText;
    emit processingMessageChanged(QStringLiteral("Transcribing the full recording…"));

    if (WholeFileTranscription* wholeFile = m_platform.wholeFileTranscription) {
        bool failed = false;
        // A named handler: GCC 12 destroys a closure made inside a co_await
        // expression twice, which would drop the QPointer's reference twice.
        const QString locale = recognizer->localeIdentifier();
        const LongFormFileRecognition::UpdateHandler onUpdate = [self, cancellation](const QString& text) {
            if (self && !cancellation.isCancelled())
                emit self->transcriptChanged(text);
        };
        try {
            auto pass = LongFormFileRecognition::recognizeIfInstalled(*wholeFile, *m_platform.clock, recording->url(),
                locale, duration, onUpdate, cancellation, input.preparation.get());
            const std::optional<LongFormFileRecognition::Transcript> transcript = co_await pass;
            if (transcript) {
                finalText = transcript->text;
                voiceWithoutText = transcript->voiceWithoutText;
            }
        } catch (const std::exception&) {
            failed = true; // the pieces are transcribed instead
        }
        input.preparation.reset(); // the pass is over
        if (!self || (failed && isStale()))
            co_return std::nullopt;
    }

    if (finalText && TranscriptIntegrity::looksTruncated(*finalText, liveText)) {
        finalText.reset();
        voiceWithoutText.clear(); // the pieces are transcribed instead
    }

    if (!finalText) {
        const QList<AudioChunk> plan = AudioChunk::plan(duration);
        ChunkTranscriptAssembly assembly;
        for (const AudioChunk& chunk : plan) {
            if (isStale())
                co_return std::nullopt;
            const QString part = QString::number(chunk.index + 1);
            emit processingMessageChanged(QStringLiteral("Transcribing part %1 of %2…").arg(part).arg(plan.size()));

            auto cutting = cutChunk(recording, chunk, cancellation);
            const CutResult cut = co_await cutting;
            if (!self)
                co_return std::nullopt;
            if (cut.error) {
                problems.append(QStringLiteral("Part %1: %2").arg(part, *cut.error));
                continue;
            }

            const auto recognition = std::make_shared<FileSpeechRecognition>(*m_platform.clock);
            m_fileRecognition = recognition;
            const QStringList hints = input.contextualStrings;
            auto recognizing = recognition->recognize(cut.path, recognizer, hints, cancellation);
            const FileSpeechRecognition::Result result = co_await recognizing;
            if (self && m_fileRecognition == recognition)
                m_fileRecognition.reset();
            if (isStale())
                co_return std::nullopt; // the chunk file stays for the cancel to deal with

            if (result.error)
                problems.append(QStringLiteral("Part %1: %2").arg(part, *result.error));
            assembly.append(ChunkTranscriptAssembly::wordsOfPiece(result.words, chunk, assembly.words));
            emit transcriptChanged(assembly.text());
            QFile::remove(cut.path);
        }
        finalText = assembly.text();
    }

    if (isStale())
        co_return std::nullopt;
    Outcome outcome { finalText.value_or(QString()), problems };
    // The live text and the whole-file text may come from one decoding,
    // which the comparison cannot catch losing words: where the pass found
    // words that its text lacks is checked too.
    if (TranscriptIntegrity::looksTruncated(outcome.text, liveText))
        outcome.problems.append(integrityProblem);
    if (!voiceWithoutText.isEmpty())
        outcome.problems.append(TranscriptIntegrity::voiceWithoutWordsProblem(voiceWithoutText));
    co_return outcome;
}

QCoro::Task<FinalTranscription::CutResult> FinalTranscription::cutChunk(
    std::shared_ptr<AudioRecording> recording, AudioChunk chunk, CancellationToken cancellation)
{
    AudioFiles* files = m_platform.audioFiles;
    m_runningCut = ThreadHandOff::run(*QThreadPool::globalInstance(),
        [files, from = recording->url(), directory = recording->directory(), chunk, cancellation]() -> CutResult {
            try {
                return { AudioRecording::writeChunk(*files, from, chunk, directory, cancellation), std::nullopt };
            } catch (const std::exception& error) {
                return { QString(), describeError(error) };
            }
        });
    const QFuture<CutResult> cut = m_runningCut;
    CutResult result = co_await cut;
    ThreadHandOff::finished(*QThreadPool::globalInstance());
    co_return result;
}

void FinalTranscription::cancelRecognition()
{
    if (m_fileRecognition) {
        m_fileRecognition->cancel();
        m_fileRecognition.reset();
    }
}

void FinalTranscription::removeFolder(const QString& directory)
{
    // A chunk cut may still be writing into the folder (it stops at its next
    // step once cancelled): the folder goes once the cut has ended.
    if (m_runningCut.isRunning()) {
        auto* watcher = new QFutureWatcher<CutResult>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, directory] {
            QDir(directory).removeRecursively();
            watcher->deleteLater();
        });
        watcher->setFuture(m_runningCut);
        return;
    }
    QDir(directory).removeRecursively();
}
