/*
 * Keeps results queued on the main thread until nextResult() takes them. Implementations add
 * results with deliverResults() and end them with finishResults(); each change emits
 * resultsChanged() to wake a waiting taker.
 */
#include "platform/speech/SpeechAnalyzer.h"

#include "platform/speech/SpeechRecognitionError.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

// Wakes a waiting nextResult() when results change or the token is cancelled.
class ResultWaiter final : public QObject {
    Q_OBJECT
signals:
    void wake();
};

} // namespace

QCoro::Task<std::optional<SpeechAnalyzerResult>> SpeechAnalyzer::nextResult(CancellationToken token)
{
    // The analyzer may be deleted while the coroutine is suspended; the QPointer tells the loop
    // not to touch it then.
    QPointer<SpeechAnalyzer> self(this);
    for (;;) {
        if (!self || token.isCancelled())
            co_return std::nullopt;
        // The queue is drained before the end is checked, so a failure is thrown only after every
        // earlier result has been taken.
        if (!m_queue.isEmpty())
            co_return m_queue.takeFirst();
        if (m_ended) {
            if (m_error)
                throw SpeechRecognitionError(*m_error);
            co_return std::nullopt;
        }
        // A fresh waiter is made on each pass, and its connections go away with it at the end of
        // the iteration.
        ResultWaiter waiter;
        connect(this, &SpeechAnalyzer::resultsChanged, &waiter, &ResultWaiter::wake);
        connect(this, &QObject::destroyed, &waiter, &ResultWaiter::wake);
        if (auto* notifier = token.notifier())
            connect(notifier, &CancellationNotifier::cancelled, &waiter, &ResultWaiter::wake);
        co_await qCoro(&waiter, &ResultWaiter::wake);
    }
}

void SpeechAnalyzer::deliverResult(const SpeechAnalyzerResult& result)
{
    deliverResults({ result });
}

void SpeechAnalyzer::deliverResults(const QList<SpeechAnalyzerResult>& results)
{
    // An empty list queues nothing and emits no signal.
    if (m_ended || results.isEmpty())
        return;
    m_queue.append(results);
    emit resultsChanged();
}

void SpeechAnalyzer::reachSeconds(double seconds, qint64 place)
{
    // The negated comparison also rejects NaN; equal or smaller seconds change nothing.
    if (m_ended || !(seconds > m_secondsAnalyzed))
        return;
    m_secondsAnalyzed = seconds;
    m_placeAnalyzed = place;
    emit progressed();
}

void SpeechAnalyzer::finishResults(const std::optional<QString>& error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_error = error;
    emit resultsChanged();
}

#include "SpeechAnalyzer.moc"
