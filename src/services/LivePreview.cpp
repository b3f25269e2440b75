/*
 * Shows live text while recording by running recognition in segments. Each segment attaches a new
 * request to the capture and starts a task whose results are posted to the main thread, tagged
 * with the segment's id. A cancellable timer coroutine renews the segment after segmentLength, or
 * after restartDelay once the recogniser reports a final result or an error. Renewal moves the
 * current text into m_committed and starts an empty assembly. endSegment changes m_segmentID, so
 * results and timers of an older segment are ignored. stop() keeps the text; only start() clears
 * it.
 */
#include "services/LivePreview.h"
#include "platform/ThreadHandOff.h"

#include "platform/Clock.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechRecognitionTask.h"
#include "platform/speech/SpeechRecognizer.h"
#include "services/AudioRecording.h"
#include "services/FileSpeechRecognition.h"

#include <QPointer>

LivePreview::LivePreview(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_segmentID(QUuid::createUuid())
{
}

LivePreview::~LivePreview()
{
    // The live request is not detached here, unlike in endSegment.
    if (m_rotation)
        m_rotation->cancel();
    if (m_task)
        m_task->cancel();
}

void LivePreview::start(std::shared_ptr<SpeechRecognizer> recognizer, std::shared_ptr<AudioRecording> capture,
    QStringList contextualStrings, std::weak_ptr<WholeFileTranscription::Preparation> preparation)
{
    m_recognizer = std::move(recognizer);
    m_capture = std::move(capture);
    m_contextualStrings = std::move(contextualStrings);
    m_preparation = std::move(preparation);
    m_committed.clear();
    m_assembly = TranscriptAssembly();
    startSegment();
}

void LivePreview::startSegment()
{
    if (!m_recognizer || !m_capture)
        return;
    // Detaches and cancels the previous segment and changes the id before the new one is made, so
    // nothing of the old segment can still land.
    endSegment();
    const QUuid segment = QUuid::createUuid();
    m_segmentID = segment;
    m_segmentEnded = false;

    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    request->contextualStrings = m_contextualStrings;
    request->preparation = m_preparation;
    m_capture->setLiveRequest(request);

    // The task is cancelled before the preview goes, and no handler call
    // follows a cancel, so posting to the preview is safe.
    m_task = m_recognizer->recognitionTask(request,
        [this, segment](const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error) {
            std::optional<QList<TranscribedWord>> words;
            if (result)
                words = FileSpeechRecognition::words(*result);
            const bool ended = (result && result->isFinal) || error;
            // Only values cross threads; the words are extracted on the recogniser's thread.
            ThreadHandOff::post(this, [this, segment, words, ended] { receiveResult(segment, words, ended); });
        });
    scheduleRestart(segmentLength);
}

void LivePreview::stop()
{
    endSegment();
    m_capture.reset();
    m_recognizer.reset();
    m_preparation.reset();
}

void LivePreview::endSegment()
{
    // A fresh id makes results already posted, and any restart already sleeping, match no segment.
    m_segmentID = QUuid::createUuid();
    if (m_capture)
        m_capture->setLiveRequest(nullptr);
    if (m_rotation) {
        m_rotation->cancel();
        m_rotation.reset();
    }
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
}

void LivePreview::receiveResult(QUuid segment, std::optional<QList<TranscribedWord>> words, bool ended)
{
    // m_segmentEnded lets only the first ending schedule a restart; later results of that segment
    // are dropped.
    if (m_segmentID != segment || m_segmentEnded)
        return;
    if (words) {
        m_assembly.replaceSnapshot(*words);
        emit textChanged(text());
    }
    if (ended) {
        m_segmentEnded = true;
        scheduleRestart(restartDelay);
    }
}

QString LivePreview::text() const
{
    QStringList parts;
    for (const QString& text : m_committed) {
        if (!text.isEmpty())
            parts.append(text);
    }
    const QString current = m_assembly.text();
    if (!current.isEmpty())
        parts.append(current);
    // Committed ["hello", "", "world"] with current "again" gives "hello world again".
    return parts.join(QLatin1Char(' '));
}

void LivePreview::scheduleRestart(std::chrono::milliseconds delay)
{
    if (m_rotation)
        m_rotation->cancel();
    // Any earlier timer is cancelled first, so at most one renewal is pending.
    m_rotation.emplace();
    runRestart(delay, m_segmentID, m_rotation->token());
}

QCoro::Task<void> LivePreview::runRestart(
    std::chrono::milliseconds delay, QUuid segment, CancellationToken cancellation)
{
    // The guard, the cancellation and the id together stop a late wake-up from touching a deleted
    // preview or starting a second segment.
    QPointer<LivePreview> self(this);
    auto sleep = m_clock.sleep(delay, cancellation);
    co_await sleep;
    if (cancellation.isCancelled() || !self || m_segmentID != segment)
        co_return;
    const QString text = m_assembly.text();
    if (!text.isEmpty())
        m_committed.append(text);
    m_assembly = TranscriptAssembly();
    startSegment();
}
