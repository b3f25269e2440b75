#pragma once

#include "core/CancellationToken.h"
#include "core/SetupStep.h"
#include "core/TovalyError.h"
#include "platform/Platform.h"
#include "platform/speech/WholeFileTranscription.h"
#include "services/AudioRecording.h"
#include "services/FinalTranscription.h"
#include "services/KeptRecording.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class LivePreview;
class SpeechRecognizer;

// Runs the dictation sessions of the application: one per run, owned by the
// store. A session goes start() -> capture with live text -> stop() (the whole
// recording transcribed again) or cancel(). While it records, the microphone
// tap writes every buffer to the session's recording file, meters its level
// and hands level and duration to the main thread; the live preview
// (LivePreview) gives the live transcript, and the final pass
// (FinalTranscription) the final one.
//
// Every observable value is a property with its own change signal, emitted on
// every assignment (equal values included), followed by changed().
//
// Threading: main thread, apart from the tap (capture thread) and the
// recogniser's result handlers (any thread), which only post to the main
// thread; a session token and a recognition token drop what arrives late.
class SpeechTranscriber : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(double recordedDuration READ recordedDuration NOTIFY recordedDurationChanged)
    Q_PROPERTY(QString processingMessage READ processingMessage NOTIFY processingMessageChanged)
    Q_PROPERTY(bool transcriptionComplete READ transcriptionComplete NOTIFY transcriptionCompleteChanged)
    Q_PROPERTY(std::optional<QString> recoveryAudioPath READ recoveryAudioPath NOTIFY recoveryAudioPathChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool usesOnDeviceRecognition READ usesOnDeviceRecognition NOTIFY usesOnDeviceRecognitionChanged)

public:
    // Why start() failed.
    class TranscriptionError : public TovalyError {
    public:
        enum class Case {
            alreadyRecording,
            microphoneDenied,
            speechDenied,
            unavailableLanguage,
            unavailableInput,
            cancelled,
        };

        explicit TranscriptionError(Case kind);
        Case kind() const { return m_kind; }
        // The walkthrough step that fixes the failure, if one does.
        std::optional<SetupStep> permissionSetupStep() const;
        bool operator==(const TranscriptionError& other) const { return m_kind == other.m_kind; }

        static QString describe(Case kind);

    private:
        Case m_kind;
    };

    static constexpr qint64 tapFrameCount = 2048;
    static constexpr qsizetype mostContextualStrings = 100;

    // `platform` must outlive the transcriber; `recoveryRoot` is the folder
    // in which each dictation's audio gets a folder of its own.
    explicit SpeechTranscriber(const Platform& platform, QString recoveryRoot = AudioRecording::defaultRecoveryRoot(),
        QObject* parent = nullptr);
    // Stops the microphone and closes the recording; deletes nothing, so a
    // recording in progress stays on disk for recovery.
    ~SpeechTranscriber() override;

    bool isRecording() const { return m_isRecording; }
    // The live text while recording; the final text after stop().
    const QString& transcript() const { return m_transcript; }
    // The input level, 0 to 1.
    double level() const { return m_level; }
    // Seconds of audio recorded.
    double recordedDuration() const { return m_recordedDuration; }
    const QString& processingMessage() const { return m_processingMessage; }
    // Whether the last stop() confirmed its transcription complete.
    bool transcriptionComplete() const { return m_transcriptionComplete; }
    // The kept "recording.caf" of an incomplete or interrupted dictation.
    const std::optional<QString>& recoveryAudioPath() const { return m_recoveryAudioPath; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool usesOnDeviceRecognition() const { return m_usesOnDeviceRecognition; }

    // Confirms both permissions, makes the recogniser for `localeIdentifier`,
    // opens the recording file, taps the microphone and starts the live text.
    // `contextualStrings` are recognition hints (the first 100 non-empty ones
    // are used). Throws TranscriptionError, the recording file's or the
    // microphone's error, or CancellationError when `cancellation` is
    // cancelled on entry. A cancellation during a permission wait, or a
    // cancel() meanwhile, gives TranscriptionError::Case::cancelled.
    QCoro::Task<void> start(
        QString localeIdentifier, QStringList contextualStrings, CancellationToken cancellation = {});

    // Ends the current dictation and answers its final transcript: the
    // capture stops and the whole recording is transcribed again. A second
    // call while that runs awaits the same result. During a start it cancels
    // the dictation and answers the empty text; with no dictation it answers
    // the current transcript. Never throws.
    //
    // The recording outlives the final pass: its text exists only in memory
    // until the caller has stored it, so it stays on disk and goes to the
    // caller with takeRecording(). An incomplete one is also named at once by
    // recoveryAudioPath.
    QCoro::Task<QString> stop();

    // The recording of the last final pass that ended, complete or not, for
    // the caller to keep until the text is safe; null when there is none or
    // it was taken. The next start() and the transcriber's end let go of one
    // that nobody took without deleting it; cancel() leaves it alone.
    std::unique_ptr<KeptRecording> takeRecording();
    // Whether there is such a recording to take: the last final pass has
    // ended and its text is transcript().
    bool hasFinishedRecording() const { return m_finishedRecording != nullptr; }

    // Ends whatever runs, at once. The recording is deleted unless
    // `preserveAudio`, in which case recoveryAudioPath names it. Harmless when
    // repeated or idle.
    void cancel(bool preserveAudio = false);

signals:
    void isRecordingChanged();
    void transcriptChanged();
    void levelChanged();
    void recordedDurationChanged();
    void processingMessageChanged();
    void transcriptionCompleteChanged();
    void recoveryAudioPathChanged();
    void errorMessageChanged();
    void usesOnDeviceRecognitionChanged();
    // After every assignment of any property (and its own signal).
    void changed();

private:
    struct FinishTask;

    void setIsRecording(bool value);
    void setTranscript(const QString& value);
    void setLevel(double value);
    void setRecordedDuration(double value);
    void setProcessingMessage(const QString& value);
    void setTranscriptionComplete(bool value);
    void setRecoveryAudioPath(const std::optional<QString>& value);
    void setErrorMessage(const std::optional<QString>& value);
    void setUsesOnDeviceRecognition(bool value);
    template <typename T> void assign(T& field, const T& value, void (SpeechTranscriber::*signal)());

    QCoro::Task<void> runStart(
        QString localeIdentifier, QStringList contextualStrings, QUuid session, CancellationToken cancellation);
    void installTap(QUuid session);
    void receiveCapture(QUuid session, const AudioRecording::Status& status, double level);
    void captureStreamFailed(const QString& description);
    void stopAudio();

    QCoro::Task<void> runFinalTask(std::shared_ptr<FinishTask> task, FinalTranscription::Input input);
    QCoro::Task<QString> transcribeRecording(FinalTranscription::Input input, CancellationToken cancellation);

    const Platform m_platform;
    const QString m_recoveryRoot;

    // Published.
    bool m_isRecording = false;
    QString m_transcript;
    double m_level = 0;
    double m_recordedDuration = 0;
    QString m_processingMessage;
    bool m_transcriptionComplete = false;
    std::optional<QString> m_recoveryAudioPath;
    std::optional<QString> m_errorMessage;
    bool m_usesOnDeviceRecognition = false;

    // The session.
    std::shared_ptr<AudioRecording> m_capture;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    // The whole-file pass's work on the recording while it is written, which
    // the live preview may take its text from too.
    std::shared_ptr<WholeFileTranscription::Preparation> m_preparation;
    QStringList m_contextualStrings;
    QUuid m_sessionID;
    bool m_isStarting = false;
    bool m_tapInstalled = false;

    // The live text while recording.
    std::unique_ptr<LivePreview> m_preview;

    // The final pass.
    std::unique_ptr<FinalTranscription> m_finalPass;
    std::shared_ptr<FinishTask> m_finishTask;
    // The recording of the last final pass, until its caller takes it.
    std::unique_ptr<KeptRecording> m_finishedRecording;
};
