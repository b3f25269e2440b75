/*
 * Checks what happens when a dictation is stopped. First a whole-file pass over the recording is
 * tried and its text is tested against the live text and against the speech windows the pass
 * reports. If that text is rejected, or the pass breaks off or is absent, the recording is cut
 * into overlapping pieces whose words are merged. Failures are collected, in order, into one
 * explanation that marks the result incomplete and keeps the audio. The kept recording is handed
 * over once and released when its text is safe. GatedAudioFiles pauses reads so a cut can be
 * caught mid-run, and UndeletableFolder makes the session folder impossible to remove.
 */
#include "TranscriberFixture.h"
#include "platform/audio/AudioFileReader.h"

#include <QFileInfo>
#include <condition_variable>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The expected problem text when the final result is judged too short against the live transcript.
const QString integrityProblem = QStringLiteral(
    "The final result was unexpectedly shorter than the live transcript; the audio was kept instead of accepting a "
    "potentially truncated result.");

// Builds the expected error message: a fixed preamble, the recording's path, ". ", then the
// problems joined by single spaces in the order given.
QString explanation(const QString& recording, const QStringList& problems)
{
    return QStringLiteral("The complete transcription could not be confirmed. Automatic paste was skipped. Your "
                          "original audio is saved at ")
        + recording + QStringLiteral(". ") + problems.join(' ');
}

// Audio files whose chunk cuts stop at their first read until the test opens
// the gate, so that a test can act while a cut runs.
class GatedAudioFiles final : public AudioFiles {
public:
    // Wraps another AudioFiles: files are created through it directly, while every reader it opens
    // is wrapped so that its reads wait at a shared gate.
    explicit GatedAudioFiles(AudioFiles& files)
        : m_files(files)
    {
    }

    std::unique_ptr<AudioFileWriter> createFile(const QString& path, const AudioFormat& format) override
    {
        return m_files.createFile(path, format);
    }
    std::unique_ptr<AudioFileReader> openFile(const QString& path) override
    {
        // Each wrapped reader keeps a reference to this object, so it must outlive every reader it
        // hands out.
        return std::make_unique<Reader>(*this, m_files.openFile(path));
    }

    // Waits until a read is held at the gate (the cut is running).
    void waitForHeldRead()
    {
        std::unique_lock lock(m_mutex);
        // The predicate also catches a read that arrived before this wait began.
        m_changed.wait(lock, [this] { return m_held > 0; });
    }
    void open()
    {
        // Once opened, the gate stays open for every later read.
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    class Reader final : public AudioFileReader {
    public:
        Reader(GatedAudioFiles& gate, std::unique_ptr<AudioFileReader> reader)
            : m_gate(gate)
            , m_reader(std::move(reader))
        {
        }
        AudioFormat processingFormat() const override { return m_reader->processingFormat(); }
        qint64 length() const override { return m_reader->length(); }
        qint64 framePosition() const override { return m_reader->framePosition(); }
        void setFramePosition(qint64 frame) override { m_reader->setFramePosition(frame); }
        AudioPCMBuffer read(qint64 maxFrames) override
        {
            // Counting the held read and notifying wakes waitForHeldRead, then the read blocks
            // until open(). The count is restored and the lock dropped before the real read, so
            // the mutex is never held while reading.
            std::unique_lock lock(m_gate.m_mutex);
            ++m_gate.m_held;
            m_gate.m_changed.notify_all();
            m_gate.m_changed.wait(lock, [this] { return m_gate.m_open; });
            --m_gate.m_held;
            lock.unlock();
            return m_reader->read(maxFrames);
        }

    private:
        GatedAudioFiles& m_gate;
        std::unique_ptr<AudioFileReader> m_reader;
    };

    AudioFiles& m_files;
    // The mutex guards the held count and the open flag, which the test thread and the reading
    // thread both use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};

class SpeechTranscriberStopTest : public TranscriberFixture {
protected:
    // Records a dictation of `seconds` with `live` as its live text.
    void record(double seconds, const QString& live = {}, const QStringList& hints = {})
    {
        startRecording(hints);
        speak(seconds);
        if (!live.isEmpty())
            hearLive(live);
        m_recording = QDir(onlySessionFolder()).filePath("recording.caf");
    }
    void watchProgress()
    {
        // Logs every processing message in the order it is announced.
        QObject::connect(&transcriber(), &SpeechTranscriber::processingMessageChanged, &transcriber(),
            [this] { m_progress.append(transcriber().processingMessage()); });
    }
    ScriptedSpeechAnalyzer* analyzer() const { return m_wholeFile.lastAnalyzer(); }
    // Lets the whole-file pass start and answers it with `results`.
    void answerWholeFile(const QList<std::pair<QString, double>>& results)
    {
        ASSERT_TRUE(driveUntil([&] { return analyzer() && analyzer()->isStarted(); }));
        for (const auto& [text, start] : results)
            analyzer()->pushResult(text, start, 1.0);
        analyzer()->finish();
    }
    // Waits for the stop or start to finish and requires that it ended without an error.
    template <typename T> void finish(const T& outcome)
    {
        ASSERT_TRUE(driveUntil([&] { return outcome->done; }));
        ASSERT_FALSE(outcome->error) << outcome->errorText();
    }

    QString m_recording;
    QStringList m_progress;
};

TEST_F(SpeechTranscriberStopTest, AWholeFileTextIsAcceptedAsCompleteWithoutCuttingPieces)
{
    record(10, "hello world");
    watchProgress();
    const auto stopped = stopTranscriber();
    EXPECT_FALSE(transcriber().isRecording());
    EXPECT_DOUBLE_EQ(transcriber().recordedDuration(), 10.0);
    answerWholeFile({ { "Hello world.", 0.2 } });
    finish(stopped);

    // The analyser is released once its pass is over.
    EXPECT_EQ(analyzer(), nullptr); // released with the pass
    EXPECT_EQ(m_wholeFile.analyzersMade(), 1);
    EXPECT_EQ(*stopped->value, "Hello world.");
    EXPECT_EQ(transcriber().transcript(), "Hello world.");
    EXPECT_TRUE(transcriber().transcriptionComplete());
    EXPECT_EQ(m_progress, QStringList({ "Transcribing the full recording…", "Transcription complete" }));
    // The recording stays on disk after a complete result until it is discarded; the created-file
    // count of 1 shows that no piece was cut.
    EXPECT_EQ(QDir(onlySessionFolder()).entryList(QDir::Files), QStringList { "recording.caf" }); // until discarded
    EXPECT_FALSE(transcriber().recoveryAudioPath());
    EXPECT_FALSE(transcriber().errorMessage());
    EXPECT_TRUE(chunkTasks().isEmpty());
    EXPECT_EQ(m_files.filesCreated(), 1); // no chunk file was written

    // Stopping again answers the same text and does nothing; the next
    // dictation can start.
    const auto again = stopTranscriber();
    finish(again);
    EXPECT_EQ(*again->value, "Hello world.");
    EXPECT_EQ(m_progress.size(), 2);
    startRecording();
}

// The whole-file pass may work on the recording while it is written: it is
// asked to from the start, for the recording's file, and its work is held
// until the pass has ended, or dropped with a cancelled dictation.
TEST_F(SpeechTranscriberStopTest, TheWholeFilePassIsPreparedWhileRecordingAndReleasedWhenItEnds)
{
    // The supported-locale hook decides which language is prepared for the pass; returning no
    // value prepares nothing, as the end of this test shows.
    m_wholeFile.setSupportedLocale([](const QString&) { return QString("en"); });
    record(10, "hello world");
    ASSERT_EQ(m_wholeFile.preparations().size(), 1);
    const auto prepared = m_wholeFile.preparations().first();
    EXPECT_EQ(prepared.supportedLocale, "en");
    EXPECT_EQ(prepared.path, m_recording);
    EXPECT_TRUE(*prepared.held);

    const auto stopped = stopTranscriber();
    ASSERT_TRUE(driveUntil([&] { return analyzer() && analyzer()->isStarted(); }));
    // The pass is built with the very preparation made while recording, which is still held until
    // the pass ends.
    EXPECT_EQ(analyzer()->preparation(), prepared.preparation); // the pass is made with it
    EXPECT_TRUE(*prepared.held); // the pass may still use it
    answerWholeFile({ { "Hello world.", 0.2 } });
    finish(stopped);
    EXPECT_FALSE(*prepared.held);

    // A cancelled dictation drops it at once; without a supported language
    // nothing is prepared.
    startRecording();
    ASSERT_EQ(m_wholeFile.preparations().size(), 2);
    EXPECT_TRUE(*m_wholeFile.preparations().last().held);
    transcriber().cancel();
    // Cancelling a dictation releases its preparation at once.
    EXPECT_FALSE(*m_wholeFile.preparations().last().held);
    m_wholeFile.setSupportedLocale([](const QString&) { return std::nullopt; });
    startRecording();
    // Without a supported locale the count stays at 2: no preparation is made.
    EXPECT_EQ(m_wholeFile.preparations().size(), 2);
}

TEST_F(SpeechTranscriberStopTest, AWholeFileTextFarShorterThanTheLiveTextGivesWayToThePieces)
{
    // With 20 live words, a 10-word whole-file text is rejected and one piece covering the 20 s
    // recording is transcribed instead.
    record(20, numberedWords(20));
    m_chunkAnswers[0].words = { { "all", 1, 0.3 }, { "twenty", 2, 0.3 } };
    for (int i = 3; i <= 20; ++i)
        m_chunkAnswers[0].words.append({ QStringLiteral("w%1").arg(i), 2.0 + i * 0.5, 0.3 });
    const auto stopped = stopTranscriber();
    answerWholeFile({ { numberedWords(10), 0 } });
    finish(stopped);

    EXPECT_EQ(chunkTasks().size(), 1);
    EXPECT_TRUE(stopped->value->startsWith("all twenty w3"));
    // The rejected whole-file text does not count as a problem of its own: once the piece's text
    // is accepted, the result is complete and no error message is set.
    EXPECT_TRUE(transcriber().transcriptionComplete()); // the rejected text is no problem of its own
    EXPECT_FALSE(transcriber().errorMessage());
}

TEST_F(SpeechTranscriberStopTest, AWholeFilePassThatBreaksOffGivesWayToThePiecesWithoutAProblemOfItsOwn)
{
    struct Case {
        const char* name;
        std::optional<QString> failure; // else the watchdog fires
    };
    const Case cases[] = {
        { "the analysis fails", "The analysis broke off." },
        { "the watchdog fires", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(10, "hello there");
        m_chunkAnswers[0].words = { { "hello", 1.0, 0.3 }, { "there", 1.4, 0.3 } };
        // chunkTasks() keeps growing across the loop's cases, so each case counts from the value
        // before its own stop.
        const qsizetype piecesBefore = chunkTasks().size();
        const auto stopped = stopTranscriber();
        ASSERT_TRUE(driveUntil([&] { return analyzer() && analyzer()->isStarted(); }));
        analyzer()->pushResult("hello", 0.2, 0.5);
        ManualClock::settle();
        if (c.failure)
            analyzer()->fail(*c.failure);
        else
            m_clock.advance(120s);
        finish(stopped);

        // The partial "hello" from the broken pass is replaced by the piece's text.
        EXPECT_EQ(*stopped->value, "hello there");
        EXPECT_EQ(chunkTasks().size(), piecesBefore + 1);
        EXPECT_TRUE(transcriber().transcriptionComplete());
        EXPECT_FALSE(transcriber().errorMessage());
        ASSERT_TRUE(transcriber().hasFinishedRecording());
        // Releasing the first case's recording removes its folder, so the next case's record()
        // again finds a single session folder.
        EXPECT_TRUE(transcriber().takeRecording()->release());
    }
}

TEST_F(SpeechTranscriberStopTest, TheIntegrityTestNeverRejectsAgainstFewerThanTwelveLiveWords)
{
    // With only 11 live words, a 5-word whole-file text is accepted without any piece being cut.
    record(20, numberedWords(11));
    const auto stopped = stopTranscriber();
    answerWholeFile({ { numberedWords(5), 0 } });
    finish(stopped);
    EXPECT_EQ(*stopped->value, numberedWords(5));
    EXPECT_TRUE(chunkTasks().isEmpty());
    EXPECT_TRUE(transcriber().transcriptionComplete());
}

TEST_F(SpeechTranscriberStopTest, WithoutTheWholeFilePassTheRecordingIsTranscribedInOverlappingPieces)
{
    m_withWholeFile = false;
    record(65, {}, { "Tovaly" });
    watchProgress();
    // Piece 1 (0-31 s) and piece 2 (29-61 s) both hear "edge" at 29.5 s;
    // only counted from piece 2's widened start is it the same word.
    m_chunkAnswers[0].words = { { "one", 1.0, 0.3 }, { "edge", 29.5, 0.3 } };
    // Piece 2's times count from its start at 29 s, so its "edge" at 0.5 s is the same 29.5 s as
    // piece 1's and is taken once.
    m_chunkAnswers[1].words = { { "edge", 0.5, 0.3 }, { "two", 10.0, 0.3 } };
    m_chunkAnswers[2].words = { { "three", 3.0, 0.3 } };
    const auto stopped = stopTranscriber();
    finish(stopped);

    EXPECT_EQ(*stopped->value, "one edge two three");
    EXPECT_TRUE(transcriber().transcriptionComplete());
    // The first message appears even without a whole-file pass; then each piece is announced as
    // part n of 3, numbered from 1.
    EXPECT_EQ(m_progress,
        QStringList({ "Transcribing the full recording…", "Transcribing part 1 of 3…", "Transcribing part 2 of 3…",
            "Transcribing part 3 of 3…", "Transcription complete" }));
    const auto tasks = chunkTasks();
    ASSERT_EQ(tasks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Chunk files are numbered from 0; pieces ask for no partial results and carry the
        // dictation's hints.
        EXPECT_TRUE(tasks[i]->filePath().endsWith(QStringLiteral("chunk-%1.caf").arg(i)));
        EXPECT_FALSE(tasks[i]->request()->shouldReportPartialResults);
        EXPECT_EQ(tasks[i]->request()->contextualStrings, QStringList { "Tovaly" });
    }
    // The chunk files are gone; the recording waits for its text to be safe.
    EXPECT_EQ(QDir(onlySessionFolder()).entryList(QDir::Files), QStringList { "recording.caf" });
}

TEST_F(SpeechTranscriberStopTest, WordsHeardByTwoPiecesAreTakenOnceAndFragmentsAtTheCutsAreDropped)
{
    // "our meeting has been moved on", with the pieces cut at 31 and 29 s
    // through "moved" and "meeting"; each piece hears the shared second in
    // its own way.
    m_withWholeFile = false;
    record(40);
    // Piece 2 starts at 29 s, so its words fall at 29.0 (ing), 29.6 (has), 29.9 (bean), 30.2
    // (moved) and 31.5 s (on).
    m_chunkAnswers[0].words = { { "our", 27.8, 0.3 }, { "meeting", 28.3, 0.6 }, { "has", 29.6, 0.2 },
        { "been", 29.9, 0.2 }, { "mood", 30.2, 0.4 }, { "mo", 30.8, 0.2 } };
    m_chunkAnswers[1].words
        = { { "ing", 0.0, 0.2 }, { "has", 0.6, 0.2 }, { "bean", 0.9, 0.2 }, { "moved", 1.2, 0.5 }, { "on", 2.5, 0.2 } };
    const auto stopped = stopTranscriber();
    finish(stopped);
    // The expected text fits taking piece 1's words that start before 30 s ("our meeting has
    // been") and piece 2's words from 30 s on ("moved on"). That drops "ing", "bean", "mood" and
    // "mo".
    EXPECT_EQ(*stopped->value, "our meeting has been moved on");
    EXPECT_TRUE(transcriber().transcriptionComplete());
}

TEST_F(SpeechTranscriberStopTest, APieceThatCannotBeCutIsSkippedAndTheRecordingKept)
{
    m_withWholeFile = false;
    record(65);
    // The fault names chunk-1, so only the second piece cannot be cut; the message calls it Part 2
    // because parts are numbered from 1.
    m_files.setCreateFault(TestAudioFiles::Fault { "No space left on the device.", "chunk-1" });
    m_chunkAnswers[0].words = { { "one", 1.0, 0.3 } };
    m_chunkAnswers[2].words = { { "three", 3.0, 0.3 } };
    watchProgress();
    const auto stopped = stopTranscriber();
    finish(stopped);

    EXPECT_EQ(*stopped->value, "one three");
    EXPECT_EQ(chunkTasks().size(), 2);
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
    EXPECT_TRUE(QFile::exists(m_recording));
    EXPECT_EQ(transcriber().errorMessage(), explanation(m_recording, { "Part 2: No space left on the device." }));
    // An incomplete result ends with the recovery message rather than "Transcription complete".
    EXPECT_EQ(m_progress.last(), "Recording kept for recovery");
    EXPECT_EQ(QDir(onlySessionFolder()).entryList(QDir::Files), QStringList { "recording.caf" });

    // The audio of an incomplete result stays after its text is safe.
    const std::unique_ptr<KeptRecording> kept = transcriber().takeRecording();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isComplete());
    EXPECT_EQ(kept->url(), m_recording);
    // Releasing an incomplete recording succeeds but leaves the file on disk and still offered for
    // recovery.
    EXPECT_TRUE(kept->release());
    EXPECT_TRUE(QFile::exists(m_recording));
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
}

TEST_F(SpeechTranscriberStopTest, ACaptureFailureAndATimedOutPieceAreBothExplainedInOrder)
{
    m_withWholeFile = false;
    record(65);
    m_engine.failStream("The microphone was unplugged.");
    ManualClock::settle();
    m_chunkAnswers[0].words = { { "one", 1.0, 0.3 } };
    // The second piece yields one word, no error, and then hangs until the 120 s timeout.
    m_chunkAnswers[1] = { { { "partial", 5.0, 0.3 } }, std::nullopt, true };
    m_chunkAnswers[2].words = { { "three", 3.0, 0.3 } };
    const auto stopped = stopTranscriber();
    // The timeout is applied only once the second piece's task exists.
    ASSERT_TRUE(driveUntil([&] { return chunkTasks().size() == 2; }));
    m_clock.advance(120s);
    finish(stopped);

    EXPECT_EQ(*stopped->value, "one partial three"); // the piece's words so far are kept
    EXPECT_FALSE(transcriber().transcriptionComplete());
    // The capture failure comes before the piece's timeout, matching the order in which they
    // occurred.
    EXPECT_EQ(transcriber().errorMessage(),
        explanation(m_recording,
            { "Audio capture failed: The microphone was unplugged.",
                "Part 2: Recognition timed out before a complete result was available." }));
    EXPECT_TRUE(QFile::exists(m_recording));
}

TEST_F(SpeechTranscriberStopTest, AWriteFailureWhoseNewsIsStillOnItsWayWhenTheStopComesMakesTheResultIncomplete)
{
    record(10, "hello there");
    // The write fault starts after 2048 of the 6000 frames.
    m_files.setWriteFault(TestAudioFiles::Fault { "The disk is full.", {} }, 2048);
    m_engine.setSamples(QList<float>(6000, 0.1f));
    m_engine.deliverAll(); // the hand-overs, the failure's among them, are still queued
    const auto stopped = stopTranscriber();
    answerWholeFile({ { "Hello there.", 0.1 } });
    finish(stopped);

    EXPECT_EQ(*stopped->value, "Hello there.");
    // The failure news reaches the transcriber after the stop, yet the accepted whole-file text is
    // still marked incomplete.
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().errorMessage(), explanation(m_recording, { "Audio capture failed: The disk is full." }));
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
}

TEST_F(SpeechTranscriberStopTest, ARecognitionErrorKeepsThePiecesWordsButNotTheCompleteness)
{
    m_withWholeFile = false;
    record(20);
    // The first piece yields two words and then fails with a recogniser error.
    m_chunkAnswers[0] = { { { "before", 1.0, 0.3 }, { "failure", 2.0, 0.3 } }, "The recogniser failed.", false };
    const auto stopped = stopTranscriber();
    finish(stopped);
    EXPECT_EQ(*stopped->value, "before failure");
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().errorMessage(), explanation(m_recording, { "Part 1: The recogniser failed." }));
}

TEST_F(SpeechTranscriberStopTest, PiecesThatLoseMuchOfTheLiveTextMakeTheResultIncomplete)
{
    m_withWholeFile = false;
    record(20, numberedWords(20));
    // Three words from the pieces against 20 live words fail the integrity check even with no
    // whole-file pass.
    m_chunkAnswers[0].words = { { "only", 1.0, 0.3 }, { "three", 2.0, 0.3 }, { "words", 3.0, 0.3 } };
    const auto stopped = stopTranscriber();
    finish(stopped);
    EXPECT_EQ(*stopped->value, "only three words");
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().errorMessage(), explanation(m_recording, { integrityProblem }));
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
}

// The live text and the whole-file text come from one decoding: a window
// whose words were lost on their way is missing from both, and only the
// speech the pass reported there tells. The explanation says where.
TEST_F(SpeechTranscriberStopTest, SpeechTheWholeFilePassFoundWordsInButTheTextLacksMakesTheResultIncomplete)
{
    record(10, "first words last words");
    const auto stopped = stopTranscriber();
    ASSERT_TRUE(driveUntil([&] { return analyzer() && analyzer()->isStarted(); }));
    analyzer()->pushResult("First words", 0.5, 1.0);
    analyzer()->pushResult("last words.", 7.0, 1.0);
    analyzer()->pushVoice(0.5, 1.5);
    // The voice windows at 0.5–1.5 s and 7.0–8.0 s each hold a pushed result; the one at 3.0–5.0 s
    // has none, and the explanation names it with one decimal place.
    analyzer()->pushVoice(3.0, 5.0); // the window whose result was lost
    analyzer()->pushVoice(7.0, 8.0);
    analyzer()->finish();
    finish(stopped);

    EXPECT_EQ(*stopped->value, "First words last words.");
    // The text is kept as it is and no piece is cut for the gap; the gap only makes the result
    // incomplete.
    EXPECT_TRUE(chunkTasks().isEmpty()); // the text is kept, at no further cost
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().errorMessage(),
        explanation(m_recording,
            { "Words recognised in the recording (3.0 to 5.0 s) are missing from the final result; the audio was "
              "kept instead of accepting a potentially incomplete result." }));
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
    EXPECT_TRUE(QFile::exists(m_recording));
}

TEST_F(SpeechTranscriberStopTest, AnEmptyFinalTextOfAShortDictationIsNeverTakenAsComplete)
{
    // The whole-file pass hears nothing of a short dictation: the pieces are
    // tried, and when they hear nothing either, the audio is kept.
    record(8, "call me back");
    const auto stopped = stopTranscriber();
    answerWholeFile({});
    finish(stopped);
    // An empty whole-file text sends the 8 s recording to a single piece.
    EXPECT_EQ(chunkTasks().size(), 1);
    EXPECT_EQ(*stopped->value, "");
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().errorMessage(), explanation(m_recording, { integrityProblem }));
    EXPECT_TRUE(QFile::exists(m_recording));

    // When the pieces do hear it, the dictation is complete.
    transcriber().cancel();
    record(8, "call me back");
    m_chunkAnswers[0].words = { { "call", 1.0, 0.3 }, { "me", 1.4, 0.2 }, { "back", 1.7, 0.3 } };
    const auto second = stopTranscriber();
    answerWholeFile({});
    finish(second);
    EXPECT_EQ(*second->value, "call me back");
    EXPECT_TRUE(transcriber().transcriptionComplete());
}

TEST_F(SpeechTranscriberStopTest, ARecordingWithoutAudioOrSpeechIsCompleteAndEmpty)
{
    m_withWholeFile = false;
    record(0);
    const auto stopped = stopTranscriber();
    finish(stopped);
    // Zero seconds of audio give an empty, complete result without any piece.
    EXPECT_EQ(*stopped->value, "");
    EXPECT_EQ(transcriber().recordedDuration(), 0);
    EXPECT_TRUE(chunkTasks().isEmpty());
    EXPECT_TRUE(transcriber().transcriptionComplete());
    // Releasing the recording deletes its folder, leaving no session folders.
    transcriber().takeRecording()->release(); // no text to keep
    EXPECT_TRUE(sessionFolders().isEmpty());
}

TEST_F(SpeechTranscriberStopTest, TheDurationIsMeasuredFromTheFileNotFromTheLastHandOver)
{
    m_engine.setFormat({ 48000, 1 });
    startRecording();
    m_engine.setSamples(QList<float>(96000, 0.1f));
    m_engine.deliverAll(); // the hand-overs are still queued when the stop comes
    const auto stopped = stopTranscriber();
    // 96 000 frames at 48 000 Hz make 2.0 s, read from the file at the stop although no hand-over
    // has been processed yet.
    EXPECT_EQ(transcriber().recordedDuration(), 2.0);
    transcriber().cancel();
    finish(stopped);
}

TEST_F(SpeechTranscriberStopTest, TwoStopsShareOneFinalPass)
{
    record(10, "hello");
    const auto first = stopTranscriber();
    const auto second = stopTranscriber();
    answerWholeFile({ { "Hello.", 0.1 } });
    finish(first);
    finish(second);
    EXPECT_EQ(*first->value, "Hello.");
    EXPECT_EQ(*second->value, "Hello.");
    // Both stops wait on one pass, so only one analyser is made.
    EXPECT_EQ(m_wholeFile.analyzersMade(), 1);
    startRecording(); // nothing is left finishing
}

// The recording of a complete dictation.

TEST_F(SpeechTranscriberStopTest, ACompleteRecordingStaysUntilItsTextIsSafe)
{
    record(10, "hello");
    const auto stopped = stopTranscriber();
    answerWholeFile({ { "Hello.", 0.1 } });
    finish(stopped);
    ASSERT_TRUE(transcriber().transcriptionComplete());
    EXPECT_TRUE(QFile::exists(m_recording));
    EXPECT_FALSE(transcriber().recoveryAudioPath());

    // A cancel, keeping the audio or not, is about a running dictation only.
    transcriber().cancel(false);
    transcriber().cancel(true);
    EXPECT_TRUE(QFile::exists(m_recording));
    EXPECT_FALSE(transcriber().recoveryAudioPath());

    // Handed over once, to be released when its text is safe; then it goes.
    std::unique_ptr<KeptRecording> kept = transcriber().takeRecording();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isComplete());
    EXPECT_EQ(kept->url(), m_recording);
    // The recording can be taken only once; a second take returns nothing.
    EXPECT_FALSE(transcriber().takeRecording());
    EXPECT_TRUE(QFile::exists(m_recording));
    // Releasing the complete recording deletes its session folder.
    EXPECT_TRUE(kept->release());
    EXPECT_TRUE(sessionFolders().isEmpty());
    EXPECT_FALSE(transcriber().recoveryAudioPath());
    EXPECT_FALSE(transcriber().errorMessage());
}

TEST_F(SpeechTranscriberStopTest, ACompleteRecordingNeverDiscardedStaysOnDisk)
{
    // Records 10 s, hears the text live, answers the pass with the same text and requires a
    // complete result; an assertion failing inside returns only from this lambda.
    const auto dictate = [&](const QString& text) {
        startRecording();
        speak(10);
        hearLive(text);
        const auto stopped = stopTranscriber();
        answerWholeFile({ { text, 0.1 } });
        finish(stopped);
        ASSERT_TRUE(transcriber().transcriptionComplete());
    };
    dictate("first");
    const QString first = onlySessionFolder();

    // The next dictation lets go of one nobody took without deleting it
    // (nobody said that its text is safe).
    dictate("second");
    EXPECT_FALSE(transcriber().recoveryAudioPath());
    ASSERT_EQ(sessionFolders().size(), 2);
    // Only the second dictation's recording is taken and released; the first one's folder stays.
    transcriber().takeRecording()->release(); // the second one's
    EXPECT_EQ(sessionFolders(), QStringList { QFileInfo(first).fileName() });

    // Nor does the transcriber's end delete one.
    dictate("third");
    m_transcriber.reset();
    // The first and third folders remain after the transcriber is destroyed.
    EXPECT_EQ(sessionFolders().size(), 2);
}

TEST_F(SpeechTranscriberStopTest, AStopDuringTheStartCancelsTheDictation)
{
    m_speech.setAutomaticAnswer(std::nullopt);
    const auto started = startTranscriber();
    ASSERT_TRUE(driveUntil([&] { return m_speech.pendingRequests() == 1; }));
    // A stop while the speech permission is pending answers an empty text at once and cancels the
    // start.
    const auto stopped = stopTranscriber();
    ASSERT_TRUE(stopped->done);
    EXPECT_EQ(*stopped->value, "");
    m_speech.release(AuthorizationStatus::authorized);
    ASSERT_TRUE(driveUntil([&] { return started->done; }));
    EXPECT_EQ(started->errorText(), "Dictation was cancelled.");
    // The start reports the cancellation, but the transcriber sets no error message and leaves no
    // folder.
    EXPECT_FALSE(transcriber().errorMessage());
    EXPECT_TRUE(sessionFolders().isEmpty());
}

TEST_F(SpeechTranscriberStopTest, AStopWithNoDictationAnswersTheTextAndChangesNothing)
{
    int changes = 0;
    QObject::connect(&transcriber(), &SpeechTranscriber::changed, [&] { ++changes; });
    const auto stopped = stopTranscriber();
    ASSERT_TRUE(stopped->done);
    EXPECT_EQ(*stopped->value, "");
    // A stop with no dictation emits no changed signal at all.
    EXPECT_EQ(changes, 0);
}

TEST_F(SpeechTranscriberStopTest, ACancelDuringThePiecesEndsThePassWithTheTextSoFar)
{
    m_withWholeFile = false;
    record(65);
    m_chunkAnswers[0].words = { { "one", 1.0, 0.3 } };
    m_chunkAnswers[1].hang = true;
    const auto stopped = stopTranscriber();
    ASSERT_TRUE(driveUntil([&] { return chunkTasks().size() == 2; }));
    // The first piece's words reach the transcript while the second piece is still hanging.
    EXPECT_EQ(transcriber().transcript(), "one");
    transcriber().cancel();
    finish(stopped);

    EXPECT_EQ(*stopped->value, "one");
    // Only the first two pieces got tasks; the cancel ended the pass with the hung second task
    // cancelled and the folder deleted.
    EXPECT_EQ(chunkTasks().size(), 2); // the last piece was never started
    EXPECT_TRUE(chunkTasks()[1]->isCancelled());
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().processingMessage(), "");
    EXPECT_TRUE(sessionFolders().isEmpty());
    startRecording();
}

TEST_F(SpeechTranscriberStopTest, ACancelKeepingTheAudioDuringTheWholeFilePassStopsItsUpdates)
{
    record(10, "live text");
    const auto stopped = stopTranscriber();
    ASSERT_TRUE(driveUntil([&] { return analyzer() && analyzer()->isStarted(); }));
    // The cancel may destroy the analyser, and the QPointer turns null if it does, so the late
    // result is pushed only to a live one.
    QPointer<ScriptedSpeechAnalyzer> pass = analyzer();
    pass->pushResult("first part", 0, 1);
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "first part");
    transcriber().cancel(true);
    if (pass)
        pass->pushResult("second part", 1, 1);
    finish(stopped);

    // The result pushed after cancel(true) is ignored, and the recording is kept for recovery.
    EXPECT_EQ(*stopped->value, "first part");
    EXPECT_EQ(transcriber().transcript(), "first part");
    EXPECT_EQ(transcriber().recoveryAudioPath(), m_recording);
    EXPECT_TRUE(QFile::exists(m_recording));
    EXPECT_FALSE(transcriber().transcriptionComplete());
    EXPECT_TRUE(chunkTasks().isEmpty());
}

TEST_F(SpeechTranscriberStopTest, TheFolderOfACancelledDictationGoesOnlyOnceItsRunningCutHasEnded)
{
    GatedAudioFiles gated(m_files);
    m_audioFiles = &gated;
    m_withWholeFile = false;
    record(20);
    const QString folder = onlySessionFolder();
    const auto stopped = stopTranscriber();
    // Returns once a read of the recording is held at the gate, so the cut of the first piece is
    // running.
    gated.waitForHeldRead(); // the cut of piece 1 is running

    transcriber().cancel();
    ManualClock::settle();
    // The cancel does not delete the folder while the cut still reads from it, and the stop waits
    // for that cut.
    EXPECT_TRUE(QFile::exists(folder)); // not pulled away under the cut
    EXPECT_FALSE(stopped->done); // the pass waits for its cut

    gated.open();
    finish(stopped);
    // The folder goes away only after the gate opens and the cut has ended.
    ASSERT_TRUE(driveUntil([&] { return !QFile::exists(folder); }));
    EXPECT_TRUE(chunkTasks().isEmpty()); // the cancelled cut was not recognised
}

// Makes a folder impossible to empty for the rest of its scope.
class UndeletableFolder {
public:
    // Without root rights, removing the folder's write permission (0500) blocks deleting its
    // entries; root ignores that, so the immutable attribute is used instead. isLocked() reports
    // whether either step worked.
    explicit UndeletableFolder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_locked = ::chmod(m_path.constData(), 0500) == 0;
            return;
        }
        m_locked = setImmutable(true);
    }
    // Undoes the lock only when it was applied, giving mode 0700 or clearing the immutable
    // attribute, so the folder can be removed afterwards.
    ~UndeletableFolder()
    {
        if (!m_locked)
            return;
        if (::geteuid() != 0)
            ::chmod(m_path.constData(), 0700);
        else
            setImmutable(false);
    }
    bool isLocked() const { return m_locked; }

private:
    // Reads the folder's attribute flags, sets or clears the immutable bit, and writes them back.
    // It returns false if the folder cannot be opened or either ioctl fails, and closes the
    // descriptor once it is open.
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_locked = false;
};

TEST_F(SpeechTranscriberStopTest, AFolderThatCannotBeRemovedLeavesTheDictationCompleteAndItsReleaseSaysSo)
{
    record(10, "hello");
    // The lock lives until the end of the test, so the folder cannot be removed while the
    // recording is released.
    const UndeletableFolder lock(onlySessionFolder());
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot protect a folder from deletion";
    const auto stopped = stopTranscriber();
    answerWholeFile({ { "Hello.", 0.1 } });
    finish(stopped);
    EXPECT_FALSE(transcriber().errorMessage());
    const std::unique_ptr<KeptRecording> kept = transcriber().takeRecording();
    ASSERT_TRUE(kept);
    // release() reports that the folder could not be removed.
    EXPECT_FALSE(kept->release());

    EXPECT_TRUE(QFile::exists(m_recording));
    // A failed release leaves the dictation complete, with no error message and no recovery path.
    EXPECT_TRUE(transcriber().transcriptionComplete());
    EXPECT_EQ(transcriber().processingMessage(), "Transcription complete");
    EXPECT_FALSE(transcriber().recoveryAudioPath());
}

} // namespace
