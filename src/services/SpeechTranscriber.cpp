#include "services/SpeechTranscriber.h"
#include "platform/ThreadHandOff.h"

#include "core/AudioLevel.h"
#include "core/CancellationError.h"
#include "platform/Clock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/MicrophoneAuthorization.h"
#include "platform/files/PosixFolderFiles.h"
#include "platform/speech/SpeechAuthorization.h"
#include "platform/speech/SpeechRecognition.h"
#include "platform/speech/SpeechRecognizer.h"
#include "services/LivePreview.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

// Each awaited call is made in a statement of its own and its task awaited by
// name: GCC 12 destroys temporaries of a full-expression that holds a
// co_await twice (a lambda turned into a std::function, a returned QString).
// A coroutine returns copies or locals only: QCoro 0.8 moves from any
// non-const lvalue given to co_return (a member would be emptied).

namespace {

using Case = SpeechTranscriber::TranscriptionError::Case;

// Announces that a final pass has its value.
class FinishNotifier final : public QObject {
    Q_OBJECT
signals:
    void finished();
};

} // namespace

// The running final transcription: cancelled by cancel(), awaited by every
// stop() until it has its value.
struct SpeechTranscriber::FinishTask {
    CancellationSource cancellation;
    std::optional<QString> value;
    FinishNotifier notifier;

    QCoro::Task<QString> result()
    {
        while (!value)
            co_await qCoro(&notifier, &FinishNotifier::finished);
        co_return QString(*value);
    }
};

// --- The error -------------------------------------------------------------

SpeechTranscriber::TranscriptionError::TranscriptionError(Case kind)
    : TovalyError(describe(kind))
    , m_kind(kind)
{
}

QString SpeechTranscriber::TranscriptionError::describe(Case kind)
{
    switch (kind) {
    case Case::alreadyRecording:
        return QStringLiteral("A dictation session is already in progress.");
    case Case::microphoneDenied:
        return QStringLiteral("Allow microphone access in Settings → Privacy & Security → Microphone.");
    case Case::speechDenied:
        return QStringLiteral("Allow speech recognition in Settings → Privacy & Security → Speech Recognition.");
    case Case::unavailableLanguage:
        // Recognition never goes online: a language without a model here
        // cannot be recognised at all.
        return QStringLiteral(
            "Speech recognition for this language is not installed on this computer. Choose another language in "
            "Settings.");
    case Case::unavailableInput:
        return QStringLiteral("No microphone input is available. Check your audio input in Settings.");
    case Case::cancelled:
        return QStringLiteral("Dictation was cancelled.");
    }
    return {};
}

std::optional<SetupStep> SpeechTranscriber::TranscriptionError::permissionSetupStep() const
{
    switch (m_kind) {
    case Case::microphoneDenied:
        return SetupStep::microphone;
    case Case::speechDenied:
        return SetupStep::speech;
    default:
        return std::nullopt;
    }
}

// --- Construction and the published values ---------------------------------

SpeechTranscriber::SpeechTranscriber(const Platform& platform, QString recoveryRoot, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_recoveryRoot(std::move(recoveryRoot))
    , m_sessionID(QUuid::createUuid())
    , m_preview(std::make_unique<LivePreview>(*platform.clock))
    , m_finalPass(std::make_unique<FinalTranscription>(platform))
{
    connect(m_preview.get(), &LivePreview::textChanged, this, &SpeechTranscriber::setTranscript);
    connect(m_finalPass.get(), &FinalTranscription::transcriptChanged, this, &SpeechTranscriber::setTranscript);
    connect(m_finalPass.get(), &FinalTranscription::processingMessageChanged, this,
        &SpeechTranscriber::setProcessingMessage);
    connect(m_platform.audioEngine, &AudioEngine::streamFailed, this, &SpeechTranscriber::captureStreamFailed);
}

SpeechTranscriber::~SpeechTranscriber()
{
    m_preview.reset();
    if (m_finishTask)
        m_finishTask->cancellation.cancel();
    m_platform.audioEngine->stop();
    if (m_tapInstalled)
        m_platform.audioEngine->removeTap();
    if (m_capture)
        m_capture->close();
}

template <typename T> void SpeechTranscriber::assign(T& field, const T& value, void (SpeechTranscriber::*signal)())
{
    field = value;
    emit(this->*signal)();
    emit changed();
}

void SpeechTranscriber::setIsRecording(bool value)
{
    assign(m_isRecording, value, &SpeechTranscriber::isRecordingChanged);
}

void SpeechTranscriber::setTranscript(const QString& value)
{
    assign(m_transcript, value, &SpeechTranscriber::transcriptChanged);
}

void SpeechTranscriber::setLevel(double value)
{
    assign(m_level, value, &SpeechTranscriber::levelChanged);
}

void SpeechTranscriber::setRecordedDuration(double value)
{
    assign(m_recordedDuration, value, &SpeechTranscriber::recordedDurationChanged);
}

void SpeechTranscriber::setProcessingMessage(const QString& value)
{
    assign(m_processingMessage, value, &SpeechTranscriber::processingMessageChanged);
}

void SpeechTranscriber::setTranscriptionComplete(bool value)
{
    assign(m_transcriptionComplete, value, &SpeechTranscriber::transcriptionCompleteChanged);
}

void SpeechTranscriber::setRecoveryAudioPath(const std::optional<QString>& value)
{
    assign(m_recoveryAudioPath, value, &SpeechTranscriber::recoveryAudioPathChanged);
}

void SpeechTranscriber::setErrorMessage(const std::optional<QString>& value)
{
    assign(m_errorMessage, value, &SpeechTranscriber::errorMessageChanged);
}

void SpeechTranscriber::setUsesOnDeviceRecognition(bool value)
{
    assign(m_usesOnDeviceRecognition, value, &SpeechTranscriber::usesOnDeviceRecognitionChanged);
}

// --- Start ------------------------------------------------------------------

QCoro::Task<void> SpeechTranscriber::start(
    QString localeIdentifier, QStringList contextualStrings, CancellationToken cancellation)
{
    if (m_isStarting || m_capture || m_finishTask || m_isRecording)
        throw TranscriptionError(Case::alreadyRecording);
    if (cancellation.isCancelled())
        throw CancellationError();

    m_isStarting = true;
    m_finishedRecording.reset(); // stays on disk: nobody said that its text is safe
    setErrorMessage(std::nullopt);
    setProcessingMessage(QStringLiteral("Preparing microphone…"));
    setTranscriptionComplete(false);
    const QUuid session = QUuid::createUuid();
    m_sessionID = session;

    QPointer<SpeechTranscriber> self(this);
    std::exception_ptr failure;
    try {
        auto starting = runStart(localeIdentifier, contextualStrings, session, cancellation);
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) // gone meanwhile: nothing of it may be touched
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(TranscriptionError(Case::cancelled)));
    if (failure && m_sessionID == session) {
        // Clear up this session only; a replaced one was cleared by its cancel.
        cancel();
        setErrorMessage(describeError(failure));
    }
    m_isStarting = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SpeechTranscriber::runStart(
    QString localeIdentifier, QStringList contextualStrings, QUuid session, CancellationToken cancellation)
{
    QPointer<SpeechTranscriber> self(this);
    // The permission waits are where a cancel, a stop or the caller's
    // cancellation can come in between.
    const auto checkSession = [&] {
        if (!self || m_sessionID != session || cancellation.isCancelled())
            throw TranscriptionError(Case::cancelled);
    };

    const bool microphoneGranted = co_await m_platform.microphoneAuthorization->requestAccess();
    checkSession();
    if (!microphoneGranted)
        throw TranscriptionError(Case::microphoneDenied);

    const AuthorizationStatus speechStatus = co_await m_platform.speechAuthorization->requestAuthorization();
    checkSession();
    if (speechStatus != AuthorizationStatus::authorized)
        throw TranscriptionError(Case::speechDenied);

    std::shared_ptr<SpeechRecognizer> recognizer = m_platform.speechRecognition->recognizer(localeIdentifier);
    if (!recognizer || !recognizer->isAvailable())
        throw TranscriptionError(Case::unavailableLanguage);
    m_recognizer = recognizer;

    m_contextualStrings.clear();
    for (const QString& hint : contextualStrings) {
        if (m_contextualStrings.size() == mostContextualStrings)
            break;
        if (!hint.isEmpty())
            m_contextualStrings.append(hint);
    }
    setUsesOnDeviceRecognition(recognizer->supportsOnDeviceRecognition());

    setTranscript(QString());
    setRecordedDuration(0);

    const AudioFormat format = m_platform.audioEngine->inputFormat();
    if (!(format.sampleRate > 0) || format.channelCount <= 0)
        throw TranscriptionError(Case::unavailableInput);

    m_capture = std::make_shared<AudioRecording>(
        format, m_recoveryRoot, *m_platform.audioFiles, folderFilesOf(m_platform));
    setRecoveryAudioPath(std::nullopt);
    // The whole-file pass may begin on the recording while it is written.
    WholeFileTranscription* wholeFile = m_platform.wholeFileTranscription;
    if (wholeFile && wholeFile->isAvailable()) {
        if (const std::optional<QString> supported = wholeFile->supportedLocale(localeIdentifier))
            m_preparation = wholeFile->prepareForRecording(*supported, m_capture->url());
    }

    installTap(session);
    m_platform.audioEngine->start();

    setIsRecording(true);
    setProcessingMessage(QStringLiteral("Recording"));
    m_preview->start(m_recognizer, m_capture, m_contextualStrings, m_preparation);
}

// --- Capture ----------------------------------------------------------------

void SpeechTranscriber::installTap(QUuid session)
{
    // The tap holds the recording itself; the transcriber outlives every tap
    // call (removeTap() and stop() wait for the last one).
    // The engine hands audio over as it arrives, often in blocks smaller than
    // asked for, so the file keeps up with the microphone; the main thread
    // hears of it once a whole block's worth has come (the indicator's level
    // history rolls at that pace), or at once when the capture failed.
    const std::shared_ptr<AudioRecording> recording = m_capture;
    const auto meter = std::make_shared<AudioLevel::Meter>(tapFrameCount);
    m_platform.audioEngine->installTap(tapFrameCount, [this, recording, meter, session](const AudioPCMBuffer& buffer) {
        const AudioRecording::Status status = recording->append(buffer);
        const std::optional<double> level = meter->add(buffer.samples(), buffer.format().channelCount);
        if (!level && !status.failure)
            return;
        ThreadHandOff::post(
            this, [this, session, status, level = level.value_or(0)] { receiveCapture(session, status, level); });
    });
    m_tapInstalled = true;
}

void SpeechTranscriber::receiveCapture(QUuid session, const AudioRecording::Status& status, double level)
{
    if (m_sessionID != session || !m_isRecording)
        return;
    setRecordedDuration(status.duration);
    setLevel(level);
    if (status.failure) {
        setErrorMessage(status.failure);
        stopAudio();
    }
}

void SpeechTranscriber::captureStreamFailed(const QString& description)
{
    // The input failed or went away: the same path as a failed write, so the
    // dictation ends with what was captured and is not reported complete.
    if (!m_isRecording || !m_capture)
        return;
    receiveCapture(m_sessionID, m_capture->recordFailure(description), 0);
}

void SpeechTranscriber::stopAudio()
{
    // The live text ends with the capture.
    m_preview->stop();
    m_platform.audioEngine->stop();
    if (m_tapInstalled) {
        m_platform.audioEngine->removeTap();
        m_tapInstalled = false;
    }
    setIsRecording(false);
    setLevel(0);
}

// --- Cancel -----------------------------------------------------------------

void SpeechTranscriber::cancel(bool preserveAudio)
{
    m_sessionID = QUuid::createUuid();
    stopAudio();
    m_finalPass->cancelRecognition();
    if (m_finishTask) {
        m_finishTask->cancellation.cancel();
        m_finishTask.reset();
    }
    if (m_capture) {
        m_capture->close();
        if (preserveAudio)
            setRecoveryAudioPath(m_capture->url());
        else
            m_finalPass->removeFolder(m_capture->directory());
    }
    m_capture.reset();
    m_recognizer.reset();
    m_preparation.reset();
    setProcessingMessage(QString());
    setTranscriptionComplete(false);
}

// --- Stop and the final pass ------------------------------------------------

QCoro::Task<QString> SpeechTranscriber::stop()
{
    if (m_finishTask) {
        const std::shared_ptr<FinishTask> running = m_finishTask;
        auto result = running->result();
        co_return co_await result;
    }
    if (m_isStarting) {
        cancel();
        co_return QString();
    }
    if (!m_capture || !m_recognizer)
        co_return QString(m_transcript);

    stopAudio();
    m_capture->close();
    const QUuid session = m_sessionID;

    double duration = m_recordedDuration;
    try {
        const std::unique_ptr<AudioFileReader> file = m_platform.audioFiles->openFile(m_capture->url());
        const double sampleRate = file->processingFormat().sampleRate;
        if (sampleRate > 0) {
            duration = static_cast<double>(file->length()) / sampleRate;
            setRecordedDuration(duration);
        }
    } catch (const std::exception&) {
        // The tap's last duration stands.
    }
    // A failure whose hand-over was still on its way when the capture stopped
    // was dropped with it; the recording itself still knows.
    if (const std::optional<QString> failure = m_capture->failure(); failure && !m_errorMessage)
        setErrorMessage(failure);
    const std::optional<QString> captureError = m_errorMessage;

    const auto task = std::make_shared<FinishTask>();
    m_finishTask = task;
    runFinalTask(task,
        { m_capture, m_recognizer, std::exchange(m_preparation, nullptr), duration, captureError, m_transcript,
            m_contextualStrings });

    QPointer<SpeechTranscriber> self(this);
    auto result = task->result();
    const QString text = co_await result;
    if (self && m_sessionID == session)
        m_finishTask.reset();
    co_return text;
}

QCoro::Task<void> SpeechTranscriber::runFinalTask(
    std::shared_ptr<FinishTask> task, FinalTranscription::Input input)
{
    // Touches only the task once the pass has returned: the transcriber may
    // be gone by then.
    const CancellationToken cancellation = task->cancellation.token();
    auto pass = transcribeRecording(std::move(input), cancellation);
    task->value = co_await pass;
    emit task->notifier.finished();
}

QCoro::Task<QString> SpeechTranscriber::transcribeRecording(
    FinalTranscription::Input input, CancellationToken cancellation)
{
    QPointer<SpeechTranscriber> self(this);
    // A cancel or the transcriber's end makes the pass stale: it then answers
    // the text of the moment and changes nothing more.
    const std::shared_ptr<AudioRecording> recording = input.recording;
    auto pass = m_finalPass->run(std::move(input), cancellation);
    const std::optional<FinalTranscription::Outcome> outcome = co_await pass;
    if (!self)
        co_return QString();
    if (!outcome)
        co_return QString(m_transcript);
    setTranscript(outcome->text);

    const bool complete = outcome->problems.isEmpty();
    setTranscriptionComplete(complete);
    if (!complete) {
        setRecoveryAudioPath(recording->url());
        setErrorMessage(QStringLiteral("The complete transcription could not be confirmed. Automatic paste was "
                                       "skipped. Your original audio is saved at %1. %2")
                            .arg(recording->url(), outcome->problems.join(QLatin1Char(' '))));
    }
    // The text is not safe before the caller has stored it.
    m_finishedRecording
        = std::make_unique<KeptRecording>(recording->directory(), recording->url(), complete, recording->claim());
    setProcessingMessage(
        complete ? QStringLiteral("Transcription complete") : QStringLiteral("Recording kept for recovery"));
    m_capture.reset();
    m_recognizer.reset();
    co_return QString(m_transcript);
}

// --- The recording of a finished dictation ----------------------------------

std::unique_ptr<KeptRecording> SpeechTranscriber::takeRecording()
{
    return std::move(m_finishedRecording);
}

#include "SpeechTranscriber.moc"
