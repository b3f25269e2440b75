#pragma once

#include "platform/speech/SpeechAnalyzer.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QString>

// A whole-file analyser for tests, made by ScriptedWholeFileTranscription.
// The test pushes its results and ends them; nothing happens by itself, so
// an analysis the test leaves alone hangs like a stuck one would.
class ScriptedSpeechAnalyzer final : public SpeechAnalyzer {
    Q_OBJECT
public:
    ScriptedSpeechAnalyzer(QString locale, std::optional<QString> startError,
        const WholeFileTranscription::Preparation* preparation = nullptr);

    QCoro::Task<void> start(const QString& path) override;
    QCoro::Task<void> cancelAndFinishNow() override;

    // Driving, main thread: deliver one result; end the results, or fail them.
    void pushResult(const QString& text, double start, double duration, bool isFinal = true);
    // Delivers results that come at once.
    void pushResults(const QList<SpeechAnalyzerResult>& results) { deliverResults(results); }
    void finish() { finishResults(); }
    // Reports a voice heard from `start` to `end` seconds.
    void pushVoice(double start, double end) { hearVoice({ { start, end } }); }
    // Says the analysis has got `seconds` into the file, at `place`.
    void pushProgress(double seconds, qint64 place = 0) { reachSeconds(seconds, place); }
    // Where the caller asked it to resume (0: nowhere); resumes there, as
    // its start would.
    qint64 askedToResumeAt() const { return resumeAsked(); }
    void resumeAsAsked() { resumeFrom(resumeAsked()); }
    void fail(const QString& description) { finishResults(description); }

    const QString& locale() const { return m_locale; }
    // The preparation it was made with (none if none).
    const WholeFileTranscription::Preparation* preparation() const { return m_preparation; }
    // The file start() was called with (empty before).
    const QString& startedPath() const { return m_path; }
    bool isStarted() const { return m_started; }
    int cancelAndFinishNowCalls() const { return m_cancelCalls; }

private:
    QString m_locale;
    std::optional<QString> m_startError;
    const WholeFileTranscription::Preparation* m_preparation;
    QString m_path;
    bool m_started = false;
    int m_cancelCalls = 0;
};
