#include "services/FileSpeechRecognition.h"
#include "platform/ThreadHandOff.h"

#include "core/UnicodeText.h"
#include "platform/Clock.h"
#include "platform/speech/SpeechFileRecognitionRequest.h"
#include "platform/speech/SpeechRecognitionResult.h"
#include "platform/speech/SpeechRecognitionTask.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

// Each awaited call is made in a statement of its own and its task awaited by
// name: GCC 12 destroys temporaries of a full-expression that holds a
// co_await twice (a lambda turned into a std::function, a returned QString).
// A coroutine returns copies or locals only: QCoro 0.8 moves from any
// non-const lvalue given to co_return (a member would be emptied).

namespace {

const QString cancelledText = QStringLiteral("Transcription cancelled.");
const QString timeoutText = QStringLiteral("Recognition timed out before a complete result was available.");

} // namespace

FileSpeechRecognition::FileSpeechRecognition(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_operationID(QUuid::createUuid())
{
}

FileSpeechRecognition::~FileSpeechRecognition()
{
    // After this no result handler call follows; results already posted to
    // this object are discarded with it.
    if (m_task)
        m_task->cancel();
    if (m_deadline)
        m_deadline->cancel();
}

QCoro::Task<FileSpeechRecognition::Result> FileSpeechRecognition::recognize(QString path,
    std::shared_ptr<SpeechRecognizer> recognizer, QStringList contextualStrings, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return Result { {}, cancelledText };

    auto request = std::make_shared<SpeechFileRecognitionRequest>(path);
    request->shouldReportPartialResults = false;
    request->contextualStrings = contextualStrings;

    m_assembly = TranscriptAssembly();
    const QUuid token = QUuid::createUuid();
    m_operationID = token;

    // The caller's cancellation finishes this recognition, on the main thread.
    QMetaObject::Connection cancelLink;
    if (CancellationNotifier* notifier = cancellation.notifier()) {
        cancelLink = connect(
            notifier, &CancellationNotifier::cancelled, this,
            [this, token] {
                if (m_operationID == token)
                    cancel();
            },
            Qt::QueuedConnection);
    }

    m_waiting = true;
    m_result.reset();
    m_task = recognizer->recognitionTask(request,
        [this, token](const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error) {
            // Any thread: convert here, change state on the main thread.
            std::optional<QList<TranscribedWord>> converted;
            if (result)
                converted = words(*result);
            const bool isFinal = result && result->isFinal;
            ThreadHandOff::post(
                this, [this, token, converted, isFinal, error] { deliver(token, converted, isFinal, error); });
        });
    m_deadline.emplace();
    runDeadline(token, m_deadline->token());

    while (!m_result)
        co_await qCoro(this, &FileSpeechRecognition::finished);
    disconnect(cancelLink);
    co_return *std::exchange(m_result, std::nullopt);
}

void FileSpeechRecognition::cancel()
{
    finish(cancelledText);
}

void FileSpeechRecognition::deliver(
    QUuid token, std::optional<QList<TranscribedWord>> words, bool isFinal, std::optional<QString> error)
{
    if (m_operationID != token)
        return;
    if (words)
        m_assembly.replaceSnapshot(*words);
    if (isFinal)
        finish(std::nullopt);
    else if (error)
        finish(error);
}

void FileSpeechRecognition::finish(std::optional<QString> error)
{
    m_operationID = QUuid::createUuid();
    if (m_deadline) {
        m_deadline->cancel();
        m_deadline.reset();
    }
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    if (!std::exchange(m_waiting, false))
        return;
    m_result = Result { m_assembly.words, std::move(error) };
    emit finished();
}

QCoro::Task<void> FileSpeechRecognition::runDeadline(QUuid token, CancellationToken cancellation)
{
    QPointer<FileSpeechRecognition> self(this);
    auto sleep = m_clock.sleep(deadline, cancellation);
    co_await sleep;
    if (cancellation.isCancelled() || !self || self->m_operationID != token)
        co_return;
    self->finish(timeoutText);
}

QList<TranscribedWord> FileSpeechRecognition::words(const SpeechRecognitionResult& result)
{
    const SpeechTranscription& transcription = result.bestTranscription;
    const QString& text = transcription.formattedString;
    const qsizetype length = text.size();
    QList<TranscribedWord> words;
    words.reserve(transcription.segments.size());
    for (qsizetype i = 0; i < transcription.segments.size(); ++i) {
        const SpeechTranscriptionSegment& segment = transcription.segments[i];
        const qsizetype start = segment.location;
        const qsizetype end = i + 1 < transcription.segments.size() ? transcription.segments[i + 1].location : length;
        const QString wordText = 0 <= start && start <= end && end <= length
            ? UnicodeText::trimmed(text.mid(start, end - start))
            : segment.substring;
        words.append(TranscribedWord { wordText, segment.timestamp, segment.duration });
    }
    return words;
}
