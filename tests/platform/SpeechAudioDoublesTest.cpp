// The doubles that the services' tests drive: they must keep the contracts of
// the interfaces they stand in for.
#include "FileFedAudioEngine.h"
#include "HeldAuthorization.h"
#include "ManualClock.h"
#include "ScriptedSpeechRecognition.h"
#include "TestAudioFiles.h"
#include "platform/audio/AudioEngineError.h"
#include "platform/audio/AudioFileError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Awaits task and stores its value. out stays empty until the awaited task has answered, which
// lets the tests check that no answer came before settle. The caller must keep the returned task
// alive.
template <typename T> QCoro::Task<void> store(QCoro::Task<T> task, std::optional<T>& out)
{
    out = co_await std::move(task);
}

} // namespace

TEST(ScriptedSpeechRecognitionTest, DeliversWhatTheTestPushesUntilTheTaskEndsOrIsCancelled)
{
    ScriptedSpeechRecognition recognition;
    // Only xx-XX is marked unsupported, so recognizer returns null for it and a recognizer for any
    // other locale.
    recognition.setUnsupportedLocales({ "xx-XX" });
    EXPECT_EQ(recognition.recognizer("xx-XX"), nullptr);
    auto recognizer = recognition.recognizer("en-AU");
    ASSERT_TRUE(recognizer);

    QList<SpeechRecognitionResult> results;
    QStringList errors;
    // Each call brings an optional result and an optional error, and they are collected
    // separately.
    auto handler = [&](const auto& result, const auto& error) {
        if (result)
            results.append(*result);
        if (error)
            errors.append(*error);
    };
    auto live = recognizer->recognitionTask(std::make_shared<SpeechAudioBufferRecognitionRequest>(), handler);
    auto scripted = recognition.lastTask();
    ASSERT_TRUE(scripted->bufferRequest());
    // Each push returns whether it was delivered. After the final result the task is over, so the
    // third push returns false and results holds exactly two entries: the partial and the final.
    EXPECT_TRUE(scripted->pushPartial({ { "hello", 0.1, 0.3 } }));
    EXPECT_TRUE(scripted->pushFinal({ { "hello", 0.1, 0.3 }, { "there", 0.5, 0.2 } }));
    EXPECT_FALSE(scripted->pushPartial({ { "late", 1, 1 } })); // after the final result
    ASSERT_EQ(results.size(), 2);
    // The final's formatted string joins its words with a space, so "hello" and "there" give
    // "hello there".
    EXPECT_EQ(results[1].bestTranscription.formattedString, QString("hello there"));
    EXPECT_TRUE(results[1].isFinal);

    auto file
        = recognizer->recognitionTask(std::make_shared<SpeechFileRecognitionRequest>("/tmp/chunk-0.caf"), handler);
    EXPECT_EQ(recognition.lastTask()->filePath(), QString("/tmp/chunk-0.caf"));
    // Only one task is still running. The buffer task ended with its final result, so only the
    // file task counts here, while tasks() below still lists both.
    EXPECT_EQ(recognition.runningTasks().size(), 1);
    file.reset(); // destroying a task cancels it
    EXPECT_TRUE(recognition.lastTask()->isCancelled());
    // A cancelled task refuses further pushes, so the handler never sees an error.
    EXPECT_FALSE(recognition.lastTask()->pushError("too late"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(recognition.tasks().size(), 2);
}

TEST(ScriptedSpeechRecognitionTest, AResponderAnswersEachTaskOnTheNextEventLoopPassFromAWorkerThread)
{
    ScriptedSpeechRecognition recognition;
    // With worker-thread delivery the handler runs off the test's thread, which deliveredOn checks
    // below.
    recognition.setDeliverOnWorkerThread(true);
    // The responder answers every file request with a one-word final: the last path component. For
    // example, "/x/chunk-2.caf" gives "chunk-2.caf".
    recognition.setResponder([](ScriptedSpeechTask& task) {
        if (task.isFileRequest())
            task.pushFinal({ { task.filePath().section('/', -1), 0, 1 } });
    });
    auto recognizer = recognition.recognizer("en-US");
    std::optional<QString> text;
    std::thread::id deliveredOn;
    auto task = recognizer->recognitionTask(
        std::make_shared<SpeechFileRecognitionRequest>("/x/chunk-2.caf"), [&](const auto& result, const auto&) {
            text = result->bestTranscription.formattedString;
            deliveredOn = std::this_thread::get_id();
        });
    // Nothing is answered inside recognitionTask itself; the answer comes only once settle runs.
    EXPECT_FALSE(text);
    ManualClock::settle();
    EXPECT_EQ(text, QString("chunk-2.caf"));
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

TEST(FileFedAudioEngineTest, FeedsTheTapInItsBlocksOnlyWhileRunning)
{
    FileFedAudioEngine engine;
    // 5000 samples are cut into tap blocks of 2048 frames: 2048, 2048 and the 904 left over (5000
    // − 4096).
    engine.setSamples(QList<float>(5000, 0.25f));
    QList<qint64> blocks;
    std::thread::id tapThread;
    engine.installTap(2048, [&](const AudioPCMBuffer& buffer) {
        blocks.append(buffer.frameLength());
        tapThread = std::this_thread::get_id();
    });
    // deliver returns how many blocks it handed to the tap, and none are handed before start.
    EXPECT_EQ(engine.deliver(), 0); // not started
    engine.setStartError(QString("No input."));
    // The start error set beforehand makes start throw and leaves the engine stopped. Clearing it
    // with nullopt lets the next start succeed.
    EXPECT_THROW(engine.start(), AudioEngineError);
    EXPECT_FALSE(engine.isRunning());
    engine.setStartError(std::nullopt);
    engine.start();
    engine.setDeliverOnCaptureThread(true);
    EXPECT_EQ(engine.deliver(), 1);
    EXPECT_NE(tapThread, std::this_thread::get_id());
    // deliverAll hands over the two blocks that remain after the first.
    EXPECT_EQ(engine.deliverAll(), 2);
    EXPECT_EQ(blocks, (QList<qint64> { 2048, 2048, 904 }));
    EXPECT_EQ(engine.deliver(), 0); // the audio has run out

    QStringList failures;
    QObject::connect(&engine, &AudioEngine::streamFailed, [&](const QString& text) { failures << text; });
    // With silence after the end, a running engine keeps handing out blocks once the samples have
    // run out.
    engine.setSilenceAfterEnd(true);
    EXPECT_EQ(engine.deliver(), 1);
    // failStream emits streamFailed with its text and stops the engine, after which deliver hands
    // out nothing.
    engine.failStream("Unplugged.");
    EXPECT_EQ(failures, QStringList { "Unplugged." });
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.deliver(), 0);
}

TEST(HeldAuthorizationTest, RequestsWaitUntilReleasedOrAnswerByThemselves)
{
    HeldMicrophoneAuthorization microphone;
    std::optional<bool> granted;
    // The request stays pending, counted once, until release answers it.
    auto waiting = store(microphone.requestAccess(), granted);
    ManualClock::settle();
    EXPECT_FALSE(granted);
    EXPECT_EQ(microphone.pendingRequests(), 1);
    // Releasing with false answers the waiting request with false and leaves the status at denied.
    microphone.release(false);
    ManualClock::settle();
    EXPECT_EQ(granted, false);
    EXPECT_EQ(microphone.status(), AuthorizationStatus::denied);

    HeldSpeechAuthorization speech;
    speech.setStatus(AuthorizationStatus::notDetermined);
    // The automatic answer replies without a release, but only after the caller has suspended and
    // settle has run.
    speech.setAutomaticAnswer(AuthorizationStatus::restricted);
    std::optional<AuthorizationStatus> status;
    auto answered = store(speech.requestAuthorization(), status);
    EXPECT_FALSE(status); // never before the caller has suspended
    ManualClock::settle();
    EXPECT_EQ(status, AuthorizationStatus::restricted);
    EXPECT_EQ(speech.status(), AuthorizationStatus::restricted);
    EXPECT_EQ(speech.requestCount(), 1);
}

TEST(TestAudioFilesTest, FilesAreOwnerOnlyAndFaultsHappenWhereOrdered)
{
    QTemporaryDir dir;
    TestAudioFiles files;
    const AudioFormat format { 48000, 1 };
    const QString recording = dir.filePath("recording.caf");
    // The writer stays open while stat reads the mode. The permission bits, masked with 0777, must
    // be 0600: read and write for the owner only.
    auto writer = files.createFile(recording, format);
    struct stat info { };
    ::stat(QFile::encodeName(recording).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Creating a file that already exists throws.
    EXPECT_THROW(files.createFile(recording, format), AudioFileError);

    // The write fault applies to the path matched by "recording" once 4096 frames have been
    // written. The first write of exactly 4096 frames succeeds, and the next single frame throws.
    files.setWriteFault(TestAudioFiles::Fault { "Disk full.", "recording" }, 4096);
    writer->write(AudioPCMBuffer(format, QList<float>(4096, 0.5f)));
    EXPECT_THROW(writer->write(AudioPCMBuffer(format, QList<float>(1, 0.5f))), AudioFileError);
    writer.reset();

    // The length is overstated by 100, so the reader claims 4196 frames where 4096 were written.
    // Reading from frame 4000 returns only 96, and the next read is empty.
    files.setOverstatedLength(100);
    auto reader = files.openFile(recording);
    EXPECT_EQ(reader->length(), 4196);
    reader->setFramePosition(4000);
    EXPECT_EQ(reader->read(4096).frameLength(), 96);
    EXPECT_TRUE(reader->read(4096).isEmpty()); // fewer frames than the length promised

    // The open fault matches "chunk-" paths, so chunk-0.caf fails to open while the recording
    // still opens.
    files.setOpenFault(TestAudioFiles::Fault { "Unreadable.", "chunk-" });
    EXPECT_THROW(files.openFile(dir.filePath("chunk-0.caf")), AudioFileError);
    EXPECT_NO_THROW(files.openFile(recording));
}
