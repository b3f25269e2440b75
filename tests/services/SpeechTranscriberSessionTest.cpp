/*
 * Checks how SpeechTranscriber starts, captures and cancels a dictation. Start asks for microphone
 * permission, then speech permission, before any recogniser locale is requested or any session
 * folder is made. Every start failure is reported and leaves no folder, tap or recognition task
 * behind. A second start is refused while a session is starting, recording or finishing. The
 * fixture subclass adds recordChanges(), which logs every property-change signal by name so that
 * the order of announcements can be compared. The capture tests show how the tap writes audio at
 * once and hands duration and level to the main thread in blocks.
 */
#include "TranscriberFixture.h"
#include "core/CancellationError.h"
#include "platform/audio/AudioFileError.h"

#include <limits>

using namespace std::chrono_literals;
using Case = SpeechTranscriber::TranscriptionError::Case;

namespace {

class SpeechTranscriberSessionTest : public TranscriberFixture {
protected:
    // Notes every property change by name, in order.
    QStringList recordChanges()
    {
        m_changes.clear();
        SpeechTranscriber* t = &transcriber();
        const std::pair<const char*, void (SpeechTranscriber::*)()> changeSignals[] = {
            { "isRecording", &SpeechTranscriber::isRecordingChanged },
            { "transcript", &SpeechTranscriber::transcriptChanged },
            { "level", &SpeechTranscriber::levelChanged },
            { "recordedDuration", &SpeechTranscriber::recordedDurationChanged },
            { "processingMessage", &SpeechTranscriber::processingMessageChanged },
            { "transcriptionComplete", &SpeechTranscriber::transcriptionCompleteChanged },
            { "recoveryAudioPath", &SpeechTranscriber::recoveryAudioPathChanged },
            { "errorMessage", &SpeechTranscriber::errorMessageChanged },
            { "usesOnDeviceRecognition", &SpeechTranscriber::usesOnDeviceRecognitionChanged },
        };
        for (const auto& [name, signal] : changeSignals) {
            // The name is converted to a QString once, when the connection is made, not on each
            // emission.
            QObject::connect(t, signal, t, [this, name = QString::fromLatin1(name)] { m_changes.append(name); });
        }
        QObject::connect(t, &SpeechTranscriber::changed, t, [this] { ++m_changedCount; });
        return m_changes;
    }

    QStringList m_changes;
    int m_changedCount = 0;
};

TEST_F(SpeechTranscriberSessionTest, StartAsksBothPermissionsInTurnThenRecordsAndStartsTheLiveText)
{
    // With no automatic answer, each permission request waits until the test calls release().
    m_microphone.setAutomaticAnswer(std::nullopt);
    m_speech.setAutomaticAnswer(std::nullopt);
    m_recognition.setSupportsOnDeviceRecognition(true);
    recordChanges();

    // Only the microphone is asked at first; speech permission is requested only after the
    // microphone answer arrives.
    const auto started = startTranscriber({ "Tovaly", "Ada Lovelace" });
    EXPECT_EQ(transcriber().processingMessage(), "Preparing microphone…");
    EXPECT_EQ(m_microphone.pendingRequests(), 1);
    EXPECT_EQ(m_speech.requestCount(), 0);

    m_microphone.release(true);
    ManualClock::settle();
    EXPECT_EQ(m_speech.pendingRequests(), 1);
    EXPECT_TRUE(m_recognition.requestedLocales().isEmpty());
    // While speech permission is pending, no recogniser locale has been requested and no session
    // folder exists.
    EXPECT_TRUE(sessionFolders().isEmpty());

    m_speech.release(AuthorizationStatus::authorized);
    ManualClock::settle();
    ASSERT_TRUE(started->done);
    EXPECT_FALSE(started->error) << started->errorText();
    EXPECT_EQ(m_recognition.requestedLocales(), QStringList { "en-US" });
    // The expected order of announcements: the state is reset first, and isRecording comes before
    // the final switch of the processing message to "Recording".
    EXPECT_EQ(m_changes,
        QStringList({ "errorMessage", "processingMessage", "transcriptionComplete", "usesOnDeviceRecognition",
            "transcript", "recordedDuration", "recoveryAudioPath", "isRecording", "processingMessage" }));
    // Every named change is matched by exactly one generic changed emission.
    EXPECT_EQ(m_changedCount, m_changes.size());
    EXPECT_TRUE(transcriber().isRecording());
    EXPECT_TRUE(transcriber().usesOnDeviceRecognition());
    EXPECT_EQ(transcriber().processingMessage(), "Recording");
    EXPECT_TRUE(m_engine.isRunning());
    EXPECT_EQ(m_engine.tapFrameCount(), 2048);
    ASSERT_FALSE(onlySessionFolder().isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(onlySessionFolder()).filePath("recording.caf")));

    const auto live = liveTask();
    ASSERT_TRUE(live);
    ASSERT_TRUE(live->bufferRequest());
    EXPECT_TRUE(live->request()->shouldReportPartialResults);
    EXPECT_EQ(live->request()->contextualStrings, QStringList({ "Tovaly", "Ada Lovelace" }));
}

TEST_F(SpeechTranscriberSessionTest, EachFailureOfStartIsReportedAndLeavesNothingBehind)
{
    // kind and setupStep are empty for failures that the transcriber reports with the underlying
    // error's own text, such as the file and engine faults below.
    struct Failure {
        const char* name;
        std::function<void(TranscriberFixture&)> arrange;
        std::optional<Case> kind;
        QString description;
        std::optional<SetupStep> setupStep;
    };
    const Failure failures[] = {
        { "microphone refused", [](TranscriberFixture& f) { f.m_microphone.setAutomaticAnswer(false); },
            Case::microphoneDenied, "Allow microphone access in Settings → Privacy & Security → Microphone.",
            SetupStep::microphone },
        { "speech recognition denied",
            [](TranscriberFixture& f) { f.m_speech.setAutomaticAnswer(AuthorizationStatus::denied); },
            Case::speechDenied, "Allow speech recognition in Settings → Privacy & Security → Speech Recognition.",
            SetupStep::speech },
        { "speech recognition restricted",
            [](TranscriberFixture& f) { f.m_speech.setAutomaticAnswer(AuthorizationStatus::restricted); },
            Case::speechDenied, "Allow speech recognition in Settings → Privacy & Security → Speech Recognition.",
            SetupStep::speech },
        { "no recogniser for the language",
            [](TranscriberFixture& f) { f.m_recognition.setUnsupportedLocales({ "en-US" }); },
            Case::unavailableLanguage,
            "Speech recognition for this language is not installed on this computer. Choose another language in Settings.",
            std::nullopt },
        { "recogniser not available now", [](TranscriberFixture& f) { f.m_recognition.setAvailable(false); },
            Case::unavailableLanguage,
            "Speech recognition for this language is not installed on this computer. Choose another language in Settings.",
            std::nullopt },
        { "no sample rate",
            [](TranscriberFixture& f) {
                // An input format with no sample rate counts as no microphone input.
                f.m_engine.setFormat({ 0, 1 });
            },
            Case::unavailableInput, "No microphone input is available. Check your audio input in Settings.",
            std::nullopt },
        { "sample rate not a number",
            [](TranscriberFixture& f) {
                // A NaN sample rate counts as no microphone input.
                f.m_engine.setFormat({ std::numeric_limits<double>::quiet_NaN(), 1 });
            },
            Case::unavailableInput, "No microphone input is available. Check your audio input in Settings.",
            std::nullopt },
        { "no channel",
            [](TranscriberFixture& f) {
                // Zero channels count as no microphone input.
                f.m_engine.setFormat({ 16000, 0 });
            },
            Case::unavailableInput, "No microphone input is available. Check your audio input in Settings.",
            std::nullopt },
        { "recording file cannot be made",
            [](TranscriberFixture& f) {
                // The text of the fault in creating the recording file is reported unchanged, not
                // wrapped in a TranscriptionError.
                f.m_files.setCreateFault(TestAudioFiles::Fault { "Disk full.", {} });
            },
            std::nullopt, "Disk full.", std::nullopt },
        { "engine does not start", [](TranscriberFixture& f) { f.m_engine.setStartError("The input device is busy."); },
            std::nullopt, "The input device is busy.", std::nullopt },
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Each case starts from a fresh fixture state with no transcriber left over from the
        // previous one.
        TranscriberFixture::SetUp();
        m_transcriber.reset();
        failure.arrange(*this);

        const auto started = startTranscriber();
        ASSERT_TRUE(driveUntil([&] { return started->done; }));
        EXPECT_EQ(started->errorText(), failure.description.toStdString());
        if (failure.kind) {
            const auto error = started->errorAs<SpeechTranscriber::TranscriptionError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *failure.kind);
            EXPECT_EQ(error->permissionSetupStep(), failure.setupStep);
        }
        EXPECT_EQ(transcriber().errorMessage(), failure.description);
        EXPECT_FALSE(transcriber().isRecording());
        // After a failure the processing message is empty, because the failure cancels the
        // session.
        EXPECT_EQ(transcriber().processingMessage(), ""); // the failure cancelled the session
        EXPECT_TRUE(sessionFolders().isEmpty()) << sessionFolders().join(", ").toStdString();
        EXPECT_FALSE(m_engine.hasTap());
        EXPECT_TRUE(m_recognition.runningTasks().isEmpty());

        // Nothing stays busy: the next start, with the fault gone, works.
        m_microphone.setAutomaticAnswer(true);
        m_speech.setAutomaticAnswer(AuthorizationStatus::authorized);
        m_recognition.setUnsupportedLocales({});
        m_recognition.setAvailable(true);
        m_engine.setFormat({ 1000, 1 });
        m_files.setCreateFault(std::nullopt);
        m_engine.setStartError(std::nullopt);
        startRecording();
        transcriber().cancel();
        m_transcriber.reset();
    }
}

TEST_F(SpeechTranscriberSessionTest, OnlyTheNonEmptyHintsAreKeptAndAtMostAHundred)
{
    // Only exactly-empty hints are dropped; the single space is kept.
    startRecording({ "", "Ada", " ", "", "Grace" });
    EXPECT_EQ(liveTask()->request()->contextualStrings, QStringList({ "Ada", " ", "Grace" }));
    transcriber().cancel();

    QStringList many;
    for (int i = 0; i < 150; ++i)
        many.append(QString::number(i));
    startRecording(many);
    // Of 150 hints, the first 100 are kept in order.
    EXPECT_EQ(liveTask()->request()->contextualStrings, many.first(100));
}

TEST_F(SpeechTranscriberSessionTest, ASecondStartIsRefusedWhileOneIsStartingRecordingOrFinishing)
{
    m_microphone.setAutomaticAnswer(std::nullopt);
    const auto waiting = startTranscriber();
    const auto refused = startTranscriber();
    // The refusal is immediate and leaves the waiting start's message and the error message
    // untouched.
    ASSERT_TRUE(refused->done);
    EXPECT_EQ(refused->errorAs<SpeechTranscriber::TranscriptionError>()->kind(), Case::alreadyRecording);
    EXPECT_EQ(transcriber().processingMessage(), "Preparing microphone…");
    EXPECT_FALSE(transcriber().errorMessage());

    m_microphone.release(true);
    ASSERT_TRUE(driveUntil([&] { return waiting->done; }));
    EXPECT_FALSE(waiting->error) << waiting->errorText();
    const auto whileRecording = startTranscriber();
    ASSERT_TRUE(whileRecording->done);
    EXPECT_EQ(whileRecording->errorText(), "A dictation session is already in progress.");
    EXPECT_TRUE(transcriber().isRecording());

    speak(2);
    // The stop cannot finish until the whole-file analyser yields results, which keeps the session
    // in its finishing state.
    const auto stopped = stopTranscriber(); // the whole-file pass waits for its results
    ASSERT_TRUE(driveUntil([&] { return m_wholeFile.lastAnalyzer() && m_wholeFile.lastAnalyzer()->isStarted(); }));
    const auto whileFinishing = startTranscriber();
    ASSERT_TRUE(whileFinishing->done);
    EXPECT_EQ(whileFinishing->errorText(), "A dictation session is already in progress.");
    EXPECT_FALSE(stopped->done);
}

TEST_F(SpeechTranscriberSessionTest, ACancelDuringAPermissionWaitMakesThatStartFailWithoutAMessage)
{
    m_microphone.setAutomaticAnswer(std::nullopt);
    const auto started = startTranscriber();
    // This is the transcriber's own cancel, not the caller's token, so the start fails as
    // cancelled but no error message is set.
    transcriber().cancel();
    m_microphone.release(true);
    ASSERT_TRUE(driveUntil([&] { return started->done; }));
    ASSERT_TRUE(started->errorAs<SpeechTranscriber::TranscriptionError>());
    EXPECT_EQ(started->errorAs<SpeechTranscriber::TranscriptionError>()->kind(), Case::cancelled);
    EXPECT_FALSE(transcriber().errorMessage());
    // The speech permission is never requested once the microphone wait has been cancelled.
    EXPECT_EQ(m_speech.requestCount(), 0);
    EXPECT_TRUE(sessionFolders().isEmpty());

    m_microphone.setAutomaticAnswer(true);
    startRecording();
}

TEST_F(SpeechTranscriberSessionTest, TheCallersCancellationEndsTheStart)
{
    // A token that is already cancelled ends the start before any permission is requested, with a
    // CancellationError rather than a TranscriptionError.
    CancellationSource early;
    early.cancel();
    const auto refused = startTranscriber({}, early.token());
    ASSERT_TRUE(refused->done);
    EXPECT_TRUE(refused->errorAs<CancellationError>());
    EXPECT_EQ(transcriber().processingMessage(), "");
    EXPECT_EQ(m_microphone.requestCount(), 0);

    m_speech.setAutomaticAnswer(std::nullopt);
    CancellationSource during;
    const auto started = startTranscriber({}, during.token());
    ASSERT_TRUE(driveUntil([&] { return m_speech.pendingRequests() == 1; }));
    // Cancelling the caller's token during the speech wait sets the "Dictation was cancelled."
    // message, unlike the transcriber's own cancel.
    during.cancel();
    m_speech.release(AuthorizationStatus::authorized);
    ASSERT_TRUE(driveUntil([&] { return started->done; }));
    EXPECT_EQ(started->errorText(), "Dictation was cancelled.");
    EXPECT_EQ(transcriber().errorMessage(), "Dictation was cancelled.");
    EXPECT_FALSE(transcriber().isRecording());
}

TEST_F(SpeechTranscriberSessionTest, TheTapHandsDurationAndLevelToTheMainThread)
{
    // The audio comes in fragments of 512 frames; every one is written at
    // once, and the main thread hears of them a block of 2048 at a time.
    startRecording();
    m_engine.setDeliverOnCaptureThread(true);
    m_engine.setBlockFrames(512);
    // 2048 loud samples then 952 quiet ones: 3000 frames in all.
    QList<float> samples(2048, 0.1f); // -20 dB
    samples.append(QList<float>(952, 0.01f));
    m_engine.setSamples(samples);
    const QString file = QDir(onlySessionFolder()).filePath("recording.caf");
    // Three 512-frame fragments are 1536 frames, all written at once, but that is less than one
    // 2048-frame block, so the duration stays 0.
    EXPECT_EQ(m_engine.deliver(3), 3);
    ManualClock::settle();
    EXPECT_EQ(m_files.openFile(file)->length(), 1536);
    EXPECT_EQ(transcriber().recordedDuration(), 0);
    EXPECT_EQ(m_engine.deliver(1), 1);
    EXPECT_EQ(transcriber().recordedDuration(), 0); // not yet on the main thread
    ManualClock::settle();
    // The fourth fragment completes a 2048-frame block; at the fixture's rate that is 2.048 s, and
    // the block of 0.1 samples gives a level of about 2/3.
    EXPECT_DOUBLE_EQ(transcriber().recordedDuration(), 2.048);
    EXPECT_NEAR(transcriber().level(), 2.0 / 3.0, 1e-4); // summed in single precision
    m_engine.deliverAll();
    ManualClock::settle();
    EXPECT_EQ(m_files.openFile(file)->length(), 3000);
    // The file holds all 3000 frames, but the last 952 do not fill a block, so the duration stays
    // at 2.048 s.
    EXPECT_DOUBLE_EQ(transcriber().recordedDuration(), 2.048); // the rest is less than a block
}

TEST_F(SpeechTranscriberSessionTest, AHandOverThatArrivesAfterTheCaptureStoppedChangesNothing)
{
    startRecording();
    m_engine.setSamples(QList<float>(2048, 0.5f));
    m_engine.deliver(1);
    // The hand-over is still queued when the capture stops, so settling it afterwards changes
    // neither duration nor level.
    transcriber().cancel(true);
    ManualClock::settle();
    EXPECT_EQ(transcriber().recordedDuration(), 0);
    EXPECT_EQ(transcriber().level(), 0);
}

TEST_F(SpeechTranscriberSessionTest, AWriteFailureOrALostInputStopsTheCaptureWithTheCaptureFailure)
{
    struct Case {
        const char* name;
        std::function<void(TranscriberFixture&)> fail;
        QString message;
    };
    const Case cases[] = {
        { "write failure",
            [](TranscriberFixture& f) {
                // The write fault starts after 4096 frames, so only 4096 frames, or 4.096 s, are
                // handed over before the capture stops.
                f.m_files.setWriteFault(TestAudioFiles::Fault { "The disk is full.", {} }, 4096);
                f.speak(6, 0.5f);
            },
            "Audio capture failed: The disk is full." },
        { "input gone",
            [](TranscriberFixture& f) {
                f.speak(4.096, 0.5f);
                f.m_engine.failStream("The microphone was unplugged.");
            },
            "Audio capture failed: The microphone was unplugged." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh transcriber and no write fault before it starts recording.
        m_transcriber.reset();
        m_files.setWriteFault(std::nullopt);
        startRecording();
        c.fail(*this);
        ManualClock::settle();
        // Both failures carry the "Audio capture failed: " prefix, clear the level and remove the
        // tap.
        EXPECT_EQ(transcriber().errorMessage(), c.message);
        EXPECT_FALSE(transcriber().isRecording());
        EXPECT_EQ(transcriber().level(), 0);
        EXPECT_DOUBLE_EQ(transcriber().recordedDuration(), 4.096);
        EXPECT_FALSE(m_engine.hasTap());

        m_files.setWriteFault(std::nullopt);
        m_engine.start(); // whatever the device does now reaches nothing
        m_engine.setSamples(QList<float>(4096, 0.5f));
        // With the tap gone, audio from the restarted engine reaches nothing, and the duration
        // stays as it was.
        EXPECT_EQ(m_engine.deliverAll(), 0);
        EXPECT_DOUBLE_EQ(transcriber().recordedDuration(), 4.096);
        transcriber().cancel();
    }
}

TEST_F(SpeechTranscriberSessionTest, CancelKeepsOrDeletesTheRecording)
{
    startRecording();
    speak(1);
    hearLive("hello there");
    // cancel(true) keeps the recording file, offers it as the recovery path and keeps the live
    // transcript.
    transcriber().cancel(true);
    const QString kept = QDir(onlySessionFolder()).filePath("recording.caf");
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(transcriber().recoveryAudioPath(), kept);
    EXPECT_EQ(transcriber().transcript(), "hello there");
    EXPECT_EQ(transcriber().processingMessage(), "");
    EXPECT_FALSE(transcriber().isRecording());
    EXPECT_FALSE(m_engine.isRunning());
    EXPECT_TRUE(liveTask()->isCancelled());

    // Clearing the root removes the kept folder, so the second dictation's folder is the only one.
    QDir(root()).removeRecursively();
    startRecording();
    // A new start clears the previous recovery path.
    EXPECT_FALSE(transcriber().recoveryAudioPath());
    speak(1);
    // A plain cancel deletes the session folder and offers no recovery path.
    transcriber().cancel();
    EXPECT_TRUE(sessionFolders().isEmpty());
    EXPECT_FALSE(transcriber().recoveryAudioPath());
}

TEST_F(SpeechTranscriberSessionTest, CancelWithNothingRunningStillAnnouncesItsAssignments)
{
    recordChanges();
    transcriber().cancel();
    transcriber().cancel();
    // Each cancel announces the same four properties in the same order, even with nothing running,
    // so two cancels give eight entries.
    EXPECT_EQ(m_changes,
        QStringList({ "isRecording", "level", "processingMessage", "transcriptionComplete", "isRecording", "level",
            "processingMessage", "transcriptionComplete" }));
}

TEST_F(SpeechTranscriberSessionTest, ATranscriberThatGoesAwayWhileRecordingLeavesTheRecordingOnDisk)
{
    startRecording();
    speak(1);
    const QString folder = onlySessionFolder();
    // Destroying the transcriber mid-recording stops the engine and removes the tap, but leaves
    // the second of audio (1000 frames) in the file.
    m_transcriber.reset();
    EXPECT_FALSE(m_engine.isRunning());
    EXPECT_FALSE(m_engine.hasTap());
    EXPECT_EQ(m_files.openFile(QDir(folder).filePath("recording.caf"))->length(), 1000);
}

} // namespace
