#pragma once

#include "core/CancellationToken.h"
#include "platform/speech/SpeechAnalyzerResult.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

// One whole-file analysis, made by WholeFileTranscription::makeAnalyzer():
// start it on a file, then take its results in order with nextResult() until
// it answers none.
//
// Threading: main thread only. The backend works on its own thread and hands
// each result to the main thread itself, so every result a caller sees was
// delivered on the main thread; results queue up until they are taken, none
// is lost between two awaits.
class SpeechAnalyzer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpeechAnalyzer() override = default;

    // Starts analysing the audio file at `path`; the analysis finishes after
    // the file's end. Resumes once the analysis runs. Throws
    // SpeechRecognitionError when the file cannot be opened or the analysis
    // cannot start.
    virtual QCoro::Task<void> start(const QString& path) = 0;
    // Stops the analysis at once. Resumes once it has stopped; the results end
    // then (nextResult() answers none once the queued ones are taken).
    virtual QCoro::Task<void> cancelAndFinishNow() = 0;

    // The next result, in order; none once the results have ended, and at once
    // when `token` is (or becomes) cancelled. Throws SpeechRecognitionError
    // when the analysis failed, after the results that came before the failure.
    QCoro::Task<std::optional<SpeechAnalyzerResult>> nextResult(CancellationToken token = {});
    bool resultsEnded() const { return m_ended && m_queue.isEmpty(); }
    // Whether a result is queued: nextResult() answers it at once.
    bool hasQueuedResult() const { return !m_queue.isEmpty(); }
    // Where the analysis heard a voice, measured apart from the words: a
    // range for each part of the file that is decoded on its own and holds a
    // voice for long enough to be speech, in order. Every range should have
    // results in it; one that has none is speech whose words were lost.
    // Complete once the results have ended; empty when the backend does not
    // measure it.
    const QList<SpeechAnalyzerVoice>& voiceHeard() const { return m_voice; }
    // How far into the file the analysis has got, in seconds: the results of
    // what lies before are delivered. 0 until the backend says; a backend
    // that does not measure it never does.
    double secondsAnalyzed() const { return m_secondsAnalyzed; }
    // The same place in the backend's own measure, where an analysis of the
    // same file can resume (resumeAt()); 0 when it cannot resume there.
    qint64 placeAnalyzed() const { return m_placeAnalyzed; }

    // Before start(): asks the analysis to start at `place`, one that an
    // analysis of the same file reached (placeAnalyzed()), and to deliver
    // only the results after it. A backend that would not reach that place
    // in the file starts from the beginning instead.
    void resumeAt(qint64 place) { m_resumeAt = place; }
    // Where the analysis started: the place asked with resumeAt() when it
    // resumed there, else 0. Known before the first result and progress.
    qint64 resumedFrom() const { return m_resumedFrom; }

protected:
    // For implementations, on the main thread: queue one result; end the
    // results, with the failure's text when they failed. Results after the end
    // are dropped; ending twice keeps the first end.
    void deliverResult(const SpeechAnalyzerResult& result);
    // Queues results that came at once (a long recording's decoded ahead),
    // signalling once: a caller can take them all before it shows any.
    void deliverResults(const QList<SpeechAnalyzerResult>& results);
    void finishResults(const std::optional<QString>& error = std::nullopt);
    // For implementations, on the main thread, before the results end: the
    // voice heard in more of the file.
    void hearVoice(const QList<SpeechAnalyzerVoice>& voice) { m_voice += voice; }
    // For implementations, on the main thread, before the results end: the
    // analysis has got `seconds` into the file (once its results are
    // delivered), at `place` in its own measure (0: not a place to resume at).
    void reachSeconds(double seconds, qint64 place = 0);
    // For implementations: the place asked with resumeAt() (0 if none); and,
    // on the main thread before any result, that the analysis resumed there.
    qint64 resumeAsked() const { return m_resumeAt; }
    void resumeFrom(qint64 place) { m_resumedFrom = place; }

signals:
    // A result was queued or the results ended.
    void resultsChanged();
    // secondsAnalyzed() grew.
    void progressed();

private:
    QList<SpeechAnalyzerResult> m_queue;
    bool m_ended = false;
    std::optional<QString> m_error;
    QList<SpeechAnalyzerVoice> m_voice;
    double m_secondsAnalyzed = 0;
    qint64 m_placeAnalyzed = 0;
    qint64 m_resumeAt = 0;
    qint64 m_resumedFrom = 0;
};
