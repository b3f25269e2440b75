/*
 * Drives the application store through starts that find recordings left by earlier runs in the
 * recovery area, and checks what each start transcribes, saves, keeps, deletes and says. The
 * fixture's fake whole-file analyzer counts passes across every store it serves, so each test
 * names a pass by its running number and answers it by hand. restart() tears the store down and
 * builds a new one over the same library and recovery area, standing for the next run. Recordings
 * are planted as folders holding an audio file whose modification time becomes the record's date,
 * and KeptRecording writes the notes an interrupted save would leave. Several tests make the
 * recovery area's writes stop at a chosen step and raise that step until a run completes, so each
 * stop point is visited.
 */
#include "StoreFixture.h"
#include "core/OwnerOnlyFile.h"
#include "services/FolderClaim.h"
#include "services/KeptRecording.h"
#include "StoppableFolderFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

// Sample rate first, channel count second, as the reason strings in the format test confirm: 16000
// Hz, one channel.
const AudioFormat mono { 16000, 1 };

// A fixed UTC instant whose minute is the argument, so planted recordings and records order by
// minute: at(10) is older than at(50).
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 12, 1), QTime(9, minute, 0), Qt::UTC);
}

} // namespace

// The recordings that earlier runs left behind, at the next start.
class AppStoreRecoveryTest : public StoreFixture {
protected:
    // Names of the dictation folders directly under the recovery root; an empty list means every
    // recording there was cleaned up.
    QStringList folders() const { return QDir(recoveryRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    // Reads what is on disk, not what the store holds: a fresh repository loads the library file,
    // and a missing file reads as an empty history.
    QList<TranscriptRecord> savedHistory() const
    {
        return libraryExists() ? LocalRepository(QUrl::fromLocalFile(libraryPath())).load().history
                               : QList<TranscriptRecord>();
    }
    // Writes a library holding only the given history, standing for what an earlier run saved
    // before the store is made.
    void saveLibrary(const QList<TranscriptRecord>& history) const
    {
        AppSnapshot snapshot;
        snapshot.history = history;
        LocalRepository(QUrl::fromLocalFile(libraryPath())).save(snapshot);
    }

    // A dictation folder as an interrupted run leaves it: `seconds` of audio,
    // last written at `written`. Answers its "recording.caf".
    QString leaveRecording(const QDateTime& written, double seconds, const AudioFormat& format = mono) const
    {
        // Each folder gets a fresh upper-case UUID name, so planted recordings never share a
        // folder and their names say nothing about their order.
        const QString folder = recoveryRoot() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        OwnerOnlyFile::createFolders(folder);
        const QString url = folder + QStringLiteral("/recording.caf");
        // The buffer holds seconds × rate frames times the channel count, all 0.25: 2 s of mono
        // gives 2 × 16000 × 1 = 32000 samples. The frame count is truncated before the channels
        // multiply it, so 100/16000 s at 1024 channels gives 100 frames of 1024 samples.
        TestAudioFiles::writeFile(
            url, format, QList<float>(qsizetype(seconds * format.sampleRate) * format.channelCount, 0.25f));
        // The file is opened again only so setFileTime can set its modification time; recovery
        // dates the record by this time, as the first test checks with at(50).
        QFile file(url);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
        return url;
    }
    static QString folderOf(const QString& url) { return QFileInfo(url).path(); }

    // The `number`th whole-file analysis, once it has started.
    ScriptedSpeechAnalyzer* analysis(int number)
    {
        // The count is checked before indexing so the list is never read past its end, and the
        // entry itself can be empty, hence the second check.
        const auto started = [&] {
            return wholeFile.analyzersMade() >= number && wholeFile.analyzers()[number - 1]
                && wholeFile.analyzers()[number - 1]->isStarted();
        };
        // Returns null when runUntil gives up, which callers catch with ASSERT_TRUE before using
        // the pointer.
        return runUntil(started) ? wholeFile.analyzers()[number - 1].data() : nullptr;
    }
    void answer(int number, const QString& text)
    {
        ScriptedSpeechAnalyzer* analyzer = analysis(number);
        ASSERT_TRUE(analyzer);
        // An empty text pushes no result, so the pass finishes with no words: this is how the
        // tests model a silent recording.
        if (!text.isEmpty())
            analyzer->pushResult(text, 0, 1);
        analyzer->finish();
    }
    // Destroying first means the next store starts from the files alone, as a new run of the
    // application would; wholeFile keeps its pass count across both.
    void restart()
    {
        destroyStore();
        makeStore();
    }
};

TEST_F(AppStoreRecoveryTest, InterruptedDictationsAreInTheHistoryAfterTheNextStartAndSaidOnce)
{
    // Minute 30 falls between the two planted recordings, so the expected history interleaves the
    // recovered texts around this saved one.
    const TranscriptRecord earlier(at(30), QStringLiteral("Saved before."), 3);
    saveLibrary({ earlier });
    // Folder names are random, so the order of the passes below can only come from the recording
    // times: minute 10 is analyzed before minute 50.
    const QString older = leaveRecording(at(10), 2);
    const QString newer = leaveRecording(at(50), 1);
    wholeFile.setAvailable(true);
    makeStore();

    // In the background: the store is there before the texts.
    EXPECT_EQ(store().history(), QList<TranscriptRecord> { earlier });
    // The store is already built and showing the saved history while pass 1 waits for its answer.
    ScriptedSpeechAnalyzer* first = analysis(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startedPath(), older);
    EXPECT_EQ(first->locale(), QStringLiteral("en-AU"));
    // The filler word goes, the first letter is capitalized and a full stop is added, giving
    // "Hello from before." as checked below.
    answer(1, QStringLiteral("um hello from before"));
    ASSERT_TRUE(analysis(2));
    EXPECT_EQ(analysis(2)->startedPath(), newer);
    answer(2, QStringLiteral("and after"));
    // The summary status appears only after both passes end, so waiting for any status waits for
    // the whole recovery.
    ASSERT_TRUE(runUntil([&] { return store().statusMessage().has_value(); }));

    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovered 2 dictations that were interrupted."));
    ASSERT_EQ(store().history().size(), 3);
    // Cleaned like any dictation, dated when recorded, newest first.
    EXPECT_EQ(store().history()[0].text, QStringLiteral("And after."));
    // The record takes the recording's modification time, minute 50, and a duration of 1 s from
    // the audio's length.
    EXPECT_EQ(store().history()[0].createdAt, at(50));
    EXPECT_DOUBLE_EQ(store().history()[0].duration, 1);
    EXPECT_EQ(store().history()[1], earlier);
    EXPECT_EQ(store().history()[2].text, QStringLiteral("Hello from before."));
    EXPECT_EQ(store().history()[2].createdAt, at(10));
    EXPECT_DOUBLE_EQ(store().history()[2].duration, 2);
    // Saved, and then the recordings went.
    EXPECT_EQ(savedHistory(), store().history());
    // The folders are gone, and savedHistory has just confirmed that the texts reached the disk.
    EXPECT_TRUE(folders().isEmpty());
    // With everything recovered there is no kept audio for settings to show.
    EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);
    // Nothing was pasted or copied.
    EXPECT_EQ(desktop.clipboard.writes, 0);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);

    // The next start has nothing to recover and says nothing.
    restart();
    // A condition that is never true makes runUntil wait its whole time, so anything the start
    // would do has had the chance to happen.
    runUntil([] { return false; });
    // Still two: the count spans both stores, so this start made no pass.
    EXPECT_EQ(wholeFile.analyzersMade(), 2);
    EXPECT_EQ(store().history().size(), 3);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
}

TEST_F(AppStoreRecoveryTest, OneRecoveredDictationIsSaidInTheSingular)
{
    // A single planted recording of 1 s; the status must use the singular noun and verb.
    leaveRecording(at(10), 1);
    wholeFile.setAvailable(true);
    makeStore();
    answer(1, QStringLiteral("just one"));
    ASSERT_TRUE(runUntil([&] { return store().statusMessage().has_value(); }));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovered 1 dictation that was interrupted."));
    // The one recovered text reached the library file.
    EXPECT_EQ(savedHistory().size(), 1);
}

TEST_F(AppStoreRecoveryTest, ARecordingThatGivesNoTextStaysIsNamedAndIsNotTriedAgain)
{
    // One that cannot be read, one without words and one whose pass fails.
    const QString unreadable = leaveRecording(at(10), 1);
    {
        // Overwrites the audio with bytes that are not audio, then sets the minute-10 time again,
        // since the write moves it to now.
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not audio");
        file.flush();
        ASSERT_TRUE(file.setFileTime(at(10), QFileDevice::FileModificationTime));
    }
    const QString silent = leaveRecording(at(20), 1);
    const QString failing = leaveRecording(at(30), 1);
    wholeFile.setAvailable(true);
    makeStore();
    // Pass 1 is the silent recording: the unreadable file gets no pass at all, so the analyzer
    // numbers skip it.
    answer(1, QString());
    ASSERT_TRUE(analysis(2));
    // Pass 2 fails with an error, the third way a recording can give no text.
    analysis(2)->fail(QStringLiteral("The model crashed."));
    // Of the three kept recordings the store names the failing one, the newest by time.
    ASSERT_TRUE(runUntil([&] { return store().recoveryAudioPath() == failing; }));

    // Two passes for three recordings: the unreadable file was never handed to an analyzer.
    EXPECT_EQ(wholeFile.analyzersMade(), 2);
    // No summary is given when nothing was recovered.
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_TRUE(store().history().isEmpty());
    for (const QString& url : { unreadable, silent, failing }) {
        EXPECT_TRUE(QFile::exists(url)) << url.toStdString();
        // Each folder carries a reason it is not recoverable, which is what keeps the next start
        // from trying it again.
        EXPECT_TRUE(KeptRecording::notRecoverableReason(folderOf(url))) << url.toStdString();
    }
    // Settings can show it.
    store().revealRecoveryAudio();
    // Revealing shows only the one named path, not all three.
    EXPECT_EQ(desktop.fileRevealer.revealedPaths, QStringList { failing });

    // The next start does not try them again, and still names them.
    restart();
    // The named recording is found again from the folders alone, with no new pass and all three
    // folders still there.
    ASSERT_TRUE(runUntil([&] { return store().recoveryAudioPath() == failing; }));
    EXPECT_EQ(wholeFile.analyzersMade(), 2);
    EXPECT_EQ(folders().size(), 3);
}

// A header that gives a rate or a channel count that no microphone gives
// is a damaged or foreign file: it is not read (which could take the memory
// and time of hours of audio at every start), and says why.
TEST_F(AppStoreRecoveryTest, ARecordingOfAFormatNoRecordingHasIsNotReadAndSaysWhy)
{
    struct Case {
        AudioFormat format;
        double seconds;
        // A fragment that the stored explanation must contain, not its whole text.
        const char* reason;
    };
    // Each length keeps the file small while its header gives the odd format: 16384 s at 1 Hz is
    // 16384 frames, and 0.01 s at 2000000 Hz is 20000 frames.
    const Case cases[] = {
        { { 1, 1 }, 16384, "a rate of 1 Hz and a channel count of 1," },
        { { 999, 1 }, 2, "a rate of 999 Hz and a channel count of 1," },
        { { 2'000'000, 1 }, 0.01, "a rate of 2000000 Hz and a channel count of 1," },
        { { 16000, 1024 }, 100.0 / 16000, "a rate of 16000 Hz and a channel count of 1024," },
        { { 16000, 65 }, 0.01, "a rate of 16000 Hz and a channel count of 65," },
    };
    QStringList urls;
    // Planted at minutes 10 to 14, all older than the edge recording at minute 30.
    for (int i = 0; i < int(std::size(cases)); ++i)
        urls << leaveRecording(at(10 + i), cases[i].seconds, cases[i].format);
    // Beside them, one of the edges of what a microphone gives.
    const QString edge = leaveRecording(at(30), 1, { 1000, 64 });
    wholeFile.setAvailable(true);
    makeStore();
    ASSERT_TRUE(analysis(1));
    // The only pass goes to the edge recording, so the five others were refused before any
    // analysis.
    EXPECT_EQ(analysis(1)->startedPath(), edge);
    answer(1, QStringLiteral("made at the edge"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    EXPECT_EQ(wholeFile.analyzersMade(), 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Names the case in any failure inside this iteration.
        SCOPED_TRACE(cases[i].reason);
        EXPECT_TRUE(QFile::exists(urls[i]));
        const std::optional<QString> reason = KeptRecording::notRecoverableReason(folderOf(urls[i]));
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(QString::fromUtf8(cases[i].reason))) << reason->toStdString();
    }
    restart();
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 1);
    // Once the edge recording is recovered and removed, the store names the last planted case, the
    // newest of the refused ones at minute 14.
    EXPECT_EQ(store().recoveryAudioPath(), urls.last());
}

TEST_F(AppStoreRecoveryTest, ARecordingWhoseTextReachedTheLibraryIsNotTranscribedAgain)
{
    const TranscriptRecord completeSaved(at(1), QStringLiteral("Complete."), 1);
    const TranscriptRecord incompleteSaved(at(2), QStringLiteral("Incomplete."), 1);
    // Both records are in the library, as a run that saved them and was then killed would leave
    // it.
    saveLibrary({ incompleteSaved, completeSaved });
    // Killed after the save, before its recording went.
    const QString complete = leaveRecording(at(1), 1);
    // The third argument marks the note complete or not, as the variable names say; each note ties
    // its folder to a record id.
    ASSERT_TRUE(KeptRecording(folderOf(complete), complete, true).noteRecord(completeSaved.id));
    // The audio of an incomplete text stays for the user.
    const QString incomplete = leaveRecording(at(2), 1);
    ASSERT_TRUE(KeptRecording(folderOf(incomplete), incomplete, false).noteRecord(incompleteSaved.id));
    // Killed before the save: the text is not in the library.
    const QString unsaved = leaveRecording(at(3), 1);
    // A fresh id that no saved record has stands for a text that never reached the library.
    ASSERT_TRUE(KeptRecording(folderOf(unsaved), unsaved, true).noteRecord(QUuid::createUuid()));
    wholeFile.setAvailable(true);
    makeStore();

    ASSERT_TRUE(analysis(1));
    // Only the unsaved recording is analyzed; the two whose ids are in the library need no pass.
    EXPECT_EQ(analysis(1)->startedPath(), unsaved);
    answer(1, QStringLiteral("the lost words"));
    ASSERT_TRUE(runUntil([&] { return store().statusMessage().has_value(); }));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovered 1 dictation that was interrupted."));
    EXPECT_EQ(wholeFile.analyzersMade(), 1);
    // The complete and saved recording is removed without a pass, the incomplete one is kept for
    // the user, and the unsaved one goes once its new text is saved.
    EXPECT_FALSE(QFile::exists(complete));
    EXPECT_TRUE(QFile::exists(incomplete));
    EXPECT_FALSE(QFile::exists(unsaved));
    // Three: the two planted records plus the recovered one, newest at minute 3.
    ASSERT_EQ(store().history().size(), 3);
    EXPECT_EQ(store().history()[0].text, QStringLiteral("The lost words."));
    EXPECT_EQ(savedHistory(), store().history());
}

TEST_F(AppStoreRecoveryTest, WithSavingDisabledNothingIsRecovered)
{
    // A library holding only an empty array is the state this test expects to turn recovery off:
    // no pass is made.
    writeLibrary("[]");
    const QString left = leaveRecording(at(10), 1);
    wholeFile.setAvailable(true);
    makeStore();
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 0);
    EXPECT_TRUE(QFile::exists(left));
    // The recording is not marked unrecoverable either, so it stays a candidate for a later start.
    EXPECT_FALSE(KeptRecording::notRecoverableReason(folderOf(left)));
    // The library file is left exactly as written.
    EXPECT_EQ(readLibrary(), QByteArray("[]"));
}

TEST_F(AppStoreRecoveryTest, ARecoveryCutShortByQuittingLeavesTheRestForTheNextStart)
{
    const QString left = leaveRecording(at(10), 1);
    wholeFile.setAvailable(true);
    makeStore();
    ASSERT_TRUE(analysis(1));
    // Quits while pass 1 has started and has no answer.
    store().shutdown();
    runUntil([] { return false; });
    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_TRUE(QFile::exists(left));
    // An interrupted pass is not a failure: no reason is noted, so the next start tries again.
    EXPECT_FALSE(KeptRecording::notRecoverableReason(folderOf(left)));

    restart();
    // Pass 2, since the count carries over from the first store.
    answer(2, QStringLiteral("second try"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    EXPECT_FALSE(QFile::exists(left));
}

TEST_F(AppStoreRecoveryTest, TheBannerSaysHowFarTheRecoveryOfALongRecordingHasGot)
{
    // A 120 s recording, long enough for progress to be shown.
    leaveRecording(at(10), 120);
    wholeFile.setAvailable(true);
    makeStore();
    ScriptedSpeechAnalyzer* pass = analysis(1);
    ASSERT_TRUE(pass);
    // Percentages are cut down, not rounded: 30/120 is 25%, 89.9/120 is 74.9% shown as 74%, and
    // even the full 120 s shows 99% while the pass is still open.
    const struct {
        double seconds;
        const char* status;
    } steps[] = {
        { 0, "Recovering an interrupted dictation: 0% done." },
        { 30, "Recovering an interrupted dictation: 25% done." },
        { 89.9, "Recovering an interrupted dictation: 74% done." },
        { 120, "Recovering an interrupted dictation: 99% done." },
    };
    for (const auto& step : steps) {
        // The first step pushes nothing: the banner already reads 0% as soon as the pass starts.
        if (step.seconds > 0)
            pass->pushProgress(step.seconds);
        EXPECT_EQ(store().statusMessage(), QString::fromUtf8(step.status)) << step.seconds;
        // Progress is a plain status, not a failure.
        EXPECT_FALSE(store().isStatusFailure());
    }
    answer(1, QStringLiteral("the whole of it"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    // Once done, the progress gives way to the summary.
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovered 1 dictation that was interrupted."));
}

// The progress takes the place of no other status, stays away once
// dismissed, is not shown for a short recording and goes when the
// recovery gives nothing.
TEST_F(AppStoreRecoveryTest, TheRecoverysProgressLeavesOtherStatusesAlone)
{
    // Three recordings in time order: one of 20 s, then two of 90 s.
    leaveRecording(at(10), 20);
    leaveRecording(at(20), 90);
    leaveRecording(at(30), 90);
    wholeFile.setAvailable(true);
    makeStore();
    ScriptedSpeechAnalyzer* shortOne = analysis(1);
    ASSERT_TRUE(shortOne);
    shortOne->pushProgress(10);
    // The 20 s recording shows no progress even halfway through.
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    answer(1, QStringLiteral("short"));

    ScriptedSpeechAnalyzer* dismissed = analysis(2);
    ASSERT_TRUE(dismissed);
    // The next one, 90 s long, shows 0% as soon as its pass starts.
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovering an interrupted dictation: 0% done."));
    // Clearing the status dismisses it; the push at 45 s, which would read 50%, must not bring it
    // back.
    store().setStatusMessage(std::nullopt);
    dismissed->pushProgress(45);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    // This pass ends with no text, so it leaves no summary.
    answer(2, QString()); // no text

    ScriptedSpeechAnalyzer* duringADictation = analysis(3);
    ASSERT_TRUE(duringADictation);
    // Starting a dictation puts its own status up while pass 3 is still running.
    clickRecord();
    ASSERT_TRUE(store().isRecording());
    const std::optional<QString> listening = store().statusMessage();
    duringADictation->pushProgress(45);
    EXPECT_EQ(store().statusMessage(), listening);
    // Guards that the comparison above means something: the listening status is not the line that
    // 45 of 90 s would give.
    EXPECT_NE(listening, QStringLiteral("Recovering an interrupted dictation: 50% done."));
    answer(3, QString());
    runUntil([] { return false; });
    // Even after the recovery ends with nothing recovered, the dictation's status is untouched.
    EXPECT_EQ(store().statusMessage(), listening);
}

TEST_F(AppStoreRecoveryTest, TheProgressGoesWhenTheRecoveryGivesNothing)
{
    leaveRecording(at(10), 90);
    wholeFile.setAvailable(true);
    makeStore();
    ScriptedSpeechAnalyzer* pass = analysis(1);
    ASSERT_TRUE(pass);
    pass->pushProgress(45);
    // 45 s of 90 s is 50%.
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovering an interrupted dictation: 50% done."));
    answer(1, QString());
    // The banner clears by itself when the pass gives no text.
    ASSERT_TRUE(runUntil([&] { return !store().statusMessage(); }));
    // The recording stays and is named for settings.
    EXPECT_TRUE(store().recoveryAudioPath());
}

// A recovery broken off by quitting goes on at the next start from the last
// place it noted (a minute of the recording at a time), with the words it
// had by then, and makes the text a whole recovery makes.
TEST_F(AppStoreRecoveryTest, ARecoveryBrokenOffGoesOnAtTheNextStartFromWhereItGot)
{
    // Five minutes of mono audio: 300 × 16000 = 4800000 frames, the last position pushed below.
    const QString url = leaveRecording(at(10), 300);
    wholeFile.setAvailable(true);
    makeStore();
    ScriptedSpeechAnalyzer* first = analysis(1);
    ASSERT_TRUE(first);
    // A first attempt starts at frame 0.
    EXPECT_EQ(first->askedToResumeAt(), 0);
    // Results carry a start in seconds and a length; progress carries seconds and the frame
    // reached, 16000 per second.
    first->pushResult(QStringLiteral("one"), 10, 1);
    // 30 s is 480000 frames, under a minute in, so no progress file is written.
    first->pushProgress(30, 480000); // not a minute yet
    runUntilIdle();
    EXPECT_FALSE(QFile::exists(folderOf(url) + QStringLiteral("/progress")));
    first->pushResult(QStringLiteral("two"), 70, 1);
    // 90 s, 1440000 frames, is past a minute, so a note is written holding the words so far.
    first->pushProgress(90, 1440000); // noted
    runUntilIdle();
    EXPECT_TRUE(QFile::exists(folderOf(url) + QStringLiteral("/progress")));
    first->pushResult(QStringLiteral("three"), 100, 1);
    // Only 30 s after the note, so the note still says 90 s and holds no "three".
    first->pushProgress(120, 1920000); // less than a minute on
    runUntilIdle();
    // Quitting keeps the recording, and no record is made from the partial words.
    store().shutdown();
    runUntil([] { return false; });
    EXPECT_TRUE(store().history().isEmpty());

    restart();
    ScriptedSpeechAnalyzer* second = analysis(2);
    ASSERT_TRUE(second);
    // Resumes at the noted frame, 1440000, not at 1920000 where the first pass had got to.
    EXPECT_EQ(second->askedToResumeAt(), 1440000);
    // The banner starts from the note: 1440000 of 4800000 frames is 30%.
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Recovering an interrupted dictation: 30% done."));
    second->resumeAsAsked();
    second->pushProgress(90, 1440000);
    // "three" comes again after the resume point; the final text has it once because the note held
    // only "one" and "two".
    second->pushResult(QStringLiteral("three"), 100, 1);
    second->pushResult(QStringLiteral("four"), 200, 1);
    second->pushProgress(300, 4800000);
    second->finish();
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    // Words from the note and from the resumed pass join into one cleaned text.
    EXPECT_EQ(store().history()[0].text, QStringLiteral("One two three four."));
    EXPECT_TRUE(folders().isEmpty());
}

// A progress note that does not fit the recording as it is now, or does not
// parse, is not trusted: the recovery starts from the beginning, and the
// recording stays until its text is saved.
TEST_F(AppStoreRecoveryTest, AProgressNoteThatDoesNotFitTheRecordingIsNotTrusted)
{
    // Each spoiler breaks one fit between the note and its recording; the note holds each word
    // with its start and length, as the "70 1 two" replacement shows.
    const std::function<void(const QString& url, const QString& note)> spoilers[] = {
        [](const QString& url, const QString&) { // a recording that grew
            QFile file(url);
            ASSERT_TRUE(file.open(QIODevice::Append));
            // 64 more bytes, so the recording's size no longer matches what the note saw.
            file.write(QByteArray(64, '\0'));
        },
        [](const QString& url, const QString&) { // or was written again
            QFile file(url);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Only the modification time moves, to minute 40.
            ASSERT_TRUE(file.setFileTime(at(40), QFileDevice::FileModificationTime));
        },
        [](const QString&, const QString& note) { // a note cut short
            QFile file(note);
            // Drops the last 9 bytes so the note ends part way through.
            ASSERT_TRUE(file.resize(file.size() - 9));
        },
        [](const QString&, const QString& note) { // a word not what it was
            QFile file(note);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray text = file.readAll();
            // The length of "two" becomes a letter, so that line no longer parses.
            text.replace("70 1 two", "70 x two");
            file.seek(0);
            file.write(text);
        },
        [](const QString&, const QString& note) { QFile(note).resize(0); },
    };
    // Each round uses a fresh recording; the analyzer count keeps growing across rounds, hence the
    // offsets before and made.
    for (const auto& spoil : spoilers) {
        const QString url = leaveRecording(at(10), 300);
        wholeFile.setAvailable(true);
        const int before = wholeFile.analyzersMade();
        makeStore();
        ScriptedSpeechAnalyzer* first = analysis(before + 1);
        ASSERT_TRUE(first);
        first->pushResult(QStringLiteral("one"), 10, 1);
        first->pushResult(QStringLiteral("two"), 70, 1);
        first->pushProgress(90, 1440000);
        runUntilIdle();
        store().shutdown();
        runUntil([] { return false; });
        const QString note = folderOf(url) + QStringLiteral("/progress");
        // The note exists before spoiling, so each round tests a good note made bad, not a missing
        // one.
        ASSERT_TRUE(QFile::exists(note));
        spoil(url, note);

        const int made = wholeFile.analyzersMade();
        restart();
        ScriptedSpeechAnalyzer* again = analysis(made + 1);
        ASSERT_TRUE(again);
        // Every spoiled note sends the pass back to frame 0.
        EXPECT_EQ(again->askedToResumeAt(), 0);
        // The recording is still there while the restarted pass runs.
        EXPECT_TRUE(QFile::exists(url));
        again->pushResult(QStringLiteral("from the start"), 0, 1);
        again->finish();
        ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
        // Only the new words: nothing from the spoiled note is carried into the text.
        EXPECT_EQ(store().history()[0].text, QStringLiteral("From the start."));
        EXPECT_TRUE(folders().isEmpty());
        // Clearing the store and the library lets the next round again expect a history of exactly
        // one.
        destroyStore();
        QFile::remove(libraryPath());
    }
}

TEST_F(AppStoreRecoveryTest, ARecoveryThatEndsDuringADictationSaysSoAtItsEnd)
{
    leaveRecording(at(10), 1);
    wholeFile.setAvailable(true);
    makeStore();
    ASSERT_TRUE(analysis(1));
    // A dictation starts while recovery pass 1 is still waiting.
    clickRecord();
    ASSERT_TRUE(store().isRecording());
    const std::optional<QString> listening = store().statusMessage();
    answer(1, QStringLiteral("from before"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    // The recovery finished during the dictation and did not replace its status.
    EXPECT_EQ(store().statusMessage(), listening);

    // The dictation was started before: its own folder is not recovered.
    wholeFile.setAvailable(false);
    // With the whole-file analyzer off, the dictation's text comes from the pieces.
    pieceText = QStringLiteral("new words");
    capture();
    // The second click ends the dictation.
    clickRecord();
    runUntilIdle();
    ASSERT_EQ(store().history().size(), 2);
    // The new dictation is the newest record and comes first.
    EXPECT_EQ(store().history()[0].text, QStringLiteral("New words."));
    // Its end says both.
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Saved to history and copied to the clipboard. Recovered 1 dictation that was interrupted."));
    // Its folder, made during this run, was not taken for an earlier run's recording, and is gone
    // after the save.
    EXPECT_TRUE(folders().isEmpty());
}

// Quitting while the final pass runs: the text is made once, either by the
// quit (the pass had ended) or by the next start (from the kept audio).

TEST_F(AppStoreRecoveryTest, AQuitWhileThePassRunsGivesItsTextOnceOnTheNextStart)
{
    makeStore();
    // Piece results are held back, so the final pass is still running at the quit.
    holdPieces = true;
    pieceText = QStringLiteral("half done");
    ASSERT_TRUE(pressHotkey());
    capture();
    showLiveText(QStringLiteral("half done"));
    desktop.hotkey.release();
    runUntilTheFinalPassRuns();
    // Busy means the final pass had not ended when the quit came.
    ASSERT_TRUE(store().isBusy());
    store().shutdown();
    runUntilIdle();
    EXPECT_TRUE(store().history().isEmpty());
    // The quit left the dictation's folder for the next start.
    ASSERT_EQ(folders().size(), 1);

    wholeFile.setAvailable(true);
    restart();
    // Pass 1 is the whole-file recovery of that folder's audio, which gives the full text.
    answer(1, QStringLiteral("half done and the rest"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    EXPECT_EQ(store().history()[0].text, QStringLiteral("Half done and the rest."));
    EXPECT_EQ(savedHistory(), store().history());
    EXPECT_TRUE(folders().isEmpty());

    // A third start makes no new pass and no second record.
    restart();
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 1);
    EXPECT_EQ(store().history().size(), 1);
}

TEST_F(AppStoreRecoveryTest, AQuitJustAfterAnIncompletePassKeepsItsTextAndTheNextStartDoesNotMakeItAgain)
{
    makeStore();
    pieceText = QStringLiteral("hello there");
    // An error beside the text makes the pass end with an incomplete text, whose audio is kept.
    pieceError = QStringLiteral("Recognition timed out before a complete result was available.");
    ASSERT_TRUE(pressHotkey());
    capture();
    // The quit comes in the event after the pass has ended, before its text
    // has reached the finish.
    QObject listening;
    bool quit = false;
    // Each change queues a check for a later turn of the event loop, so the quit lands in the
    // event after the one that showed the kept-recording face.
    QObject::connect(&store(), &AppStore::changed, &listening, [&] {
        QMetaObject::invokeMethod(
            &listening,
            [&] {
                const auto& face = desktop.floatingPanels.panel->lastFace;
                // The quit flag makes the shutdown happen at most once, however many changes
                // follow.
                if (quit || !face || face->detail != QStringLiteral("Recording kept for recovery"))
                    return;
                quit = true;
                EXPECT_TRUE(store().history().isEmpty());
                store().shutdown();
            },
            Qt::QueuedConnection);
    });
    releaseHotkey();
    runUntilIdle();
    ASSERT_TRUE(quit);

    // The text the pass had is still saved, though the quit came before the finish.
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(store().history()[0].text, QStringLiteral("Hello there."));
    EXPECT_EQ(savedHistory(), store().history());
    // Nothing was pasted.
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    // Its audio stays for the user, noted as saved.
    ASSERT_EQ(folders().size(), 1);

    wholeFile.setAvailable(true);
    restart();
    runUntil([] { return false; });
    // The folder's note marks its text as saved, so the next start makes no pass and keeps the
    // folder.
    EXPECT_EQ(wholeFile.analyzersMade(), 0);
    EXPECT_EQ(store().history().size(), 1);
    EXPECT_EQ(folders().size(), 1);
}

// A second copy of the application started meanwhile.

TEST_F(AppStoreRecoveryTest, AFolderThatARunningCopyHoldsIsLeftAlone)
{
    const QString left = leaveRecording(at(10), 1);
    // Holding a claim stands for a second running copy; tryClaim returns null while the folder is
    // held elsewhere.
    std::shared_ptr<FolderClaim> otherCopy = FolderClaim::tryClaim(folderOf(left));
    ASSERT_TRUE(otherCopy);
    wholeFile.setAvailable(true);
    makeStore();
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 0);
    EXPECT_TRUE(QFile::exists(left));
    // Only the recording is there: the store wrote no note into a folder it could not claim.
    EXPECT_EQ(QDir(folderOf(left)).entryList(QDir::Files), QStringList { QStringLiteral("recording.caf") });
    EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);

    // Once that copy has ended, the next start recovers it.
    otherCopy.reset();
    restart();
    answer(1, QStringLiteral("from the other copy"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    EXPECT_FALSE(QFile::exists(left));
}

TEST_F(AppStoreRecoveryTest, ADictationHoldsItsFolderUntilItsTextIsSaved)
{
    makeStore();
    ASSERT_TRUE(pressHotkey());
    capture();
    ASSERT_EQ(folders().size(), 1);
    const QString folder = recoveryRoot() + u'/' + folders().first();
    // While the dictation runs, its store holds the claim, so a second claim fails.
    EXPECT_FALSE(FolderClaim::tryClaim(folder));

    // Its save fails: the recording is kept, and still held.
    ASSERT_TRUE(QDir().mkpath(libraryPath()));
    pieceText = QStringLiteral("kept words");
    releaseHotkey();
    runUntilIdle();
    // The record is in memory but not on disk.
    ASSERT_EQ(store().history().size(), 1);
    ASSERT_TRUE(QFileInfo::exists(folder));
    EXPECT_FALSE(FolderClaim::tryClaim(folder));

    // A start meanwhile leaves it alone.
    wholeFile.setAvailable(true);
    // A second store over the same recovery root with its own library, standing for another copy
    // started now.
    AppStore second(
        platform,
        [this] { return LocalRepository(QUrl::fromLocalFile(m_temp.filePath(QStringLiteral("second.json")))); },
        *firstLaunch, recoveryRoot());
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder));
    // Shut down by hand, since this store is not the fixture's.
    second.shutdown();
}

// The recovery area as a hostile or careless hand leaves it.

namespace {

// Every file and folder under `root` with what it holds, its mode and when it
// was written; links are listed as links, never followed.
QStringList tree(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Permissions in hex and the time in milliseconds, so any change of mode or time shows as
        // a different line.
        QString line = info.filePath() + u' ' + QString::number(int(info.permissions()), 16) + u' '
            + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isSymLink()) {
            // A link is recorded by its target, and nothing is read through it.
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            // A file that cannot be opened is listed without contents rather than failing the
            // listing.
            if (file.open(QIODevice::ReadOnly))
                line += u' ' + QString::fromLatin1(file.readAll().toHex());
        }
        found << line;
    }
    // Sorted, since the iteration order is not fixed, so two listings compare line by line.
    found.sort();
    return found;
}

} // namespace

TEST_F(AppStoreRecoveryTest, NothingInTheRecoveryAreaIsFollowedThroughALink)
{
    const TranscriptRecord saved(at(1), QStringLiteral("Saved."), 1);
    saveLibrary({ saved });
    // Outside the recovery area: a folder of audio, an unreadable recording
    // and a note that names a saved record.
    const QString outside = m_temp.filePath(QStringLiteral("outside"));
    const QString audio = outside + QStringLiteral("/audio");
    const QString unreadable = outside + QStringLiteral("/unreadable");
    ASSERT_TRUE(QDir().mkpath(audio));
    ASSERT_TRUE(QDir().mkpath(unreadable));
    TestAudioFiles::writeFile(audio + QStringLiteral("/recording.caf"), mono, QList<float>(16000, 0.25f));
    {
        QFile other(audio + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not Tovaly's");
        QFile bad(unreadable + QStringLiteral("/recording.caf"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not audio");
        QFile note(outside + QStringLiteral("/record"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        // The note names the saved record's id followed by "complete".
        note.write(saved.id.toString(QUuid::WithoutBraces).toUtf8() + " complete\n");
    }
    const auto newFolder = [this] {
        return recoveryRoot() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    };
    // Creates the root itself so links can be placed in it before any store runs.
    OwnerOnlyFile::createFolders(recoveryRoot());
    // A folder that is a link, to audio and to unreadable audio.
    ASSERT_TRUE(QFile::link(audio, newFolder()));
    ASSERT_TRUE(QFile::link(unreadable, newFolder()));
    // A recording that is a link.
    const QString linkedRecording = newFolder();
    OwnerOnlyFile::createFolders(linkedRecording);
    // A real folder whose recording is a link to the outside audio.
    ASSERT_TRUE(QFile::link(audio + QStringLiteral("/recording.caf"), linkedRecording + QStringLiteral("/recording.caf")));
    // A note that is a link, beside a real recording.
    const QString linkedNote = folderOf(leaveRecording(at(5), 1));
    // A real recording whose note is a link to the outside note.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/record"), linkedNote + QStringLiteral("/record")));
    // Listings of both trees, against which every start is compared.
    const QStringList outsideBefore = tree(outside);
    const QStringList areaBefore = tree(recoveryRoot());
    wholeFile.setAvailable(true);

    // Three starts, so that nothing changes over repeated runs either.
    for (int start = 1; start <= 3; ++start) {
        makeStore();
        runUntil([] { return false; });
        // No pass: none of the linked recordings was read.
        EXPECT_EQ(wholeFile.analyzersMade(), 0) << "start " << start;
        EXPECT_EQ(store().history(), QList<TranscriptRecord> { saved }) << "start " << start;
        EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);
        destroyStore();
        EXPECT_EQ(tree(outside), outsideBefore) << "start " << start;
        // Not a byte, mode or time changed inside the area, links included.
        EXPECT_EQ(tree(recoveryRoot()), areaBefore) << "start " << start;
    }
}

TEST_F(AppStoreRecoveryTest, AFolderThatCannotBeWrittenIsRecoveredOnceAndNamedOnce)
{
    const QString url = leaveRecording(at(10), 1);
    const QString folder = folderOf(url);
    // Read and search for everyone but no write: the folder can take no note and lose no file.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const WithoutPermissionOverride asOwner;
    // The test only goes on when the override is held.
    ASSERT_TRUE(asOwner.isHeld());
    wholeFile.setAvailable(true);

    makeStore();
    // The recording can still be read, so it is recovered.
    answer(1, QStringLiteral("from a locked folder"));
    ASSERT_TRUE(runUntil([&] { return store().history().size() == 1; }));
    EXPECT_EQ(store().history()[0].text, QStringLiteral("From a locked folder."));
    EXPECT_EQ(savedHistory(), store().history());
    // Said once, in words, with the folder that needs the user.
    ASSERT_TRUE(store().errorMessage().has_value());
    // The error names the folder and tells the user to delete it.
    EXPECT_TRUE(store().errorMessage()->contains(QFileInfo(folder).fileName())) << store().errorMessage()->toStdString();
    EXPECT_TRUE(store().errorMessage()->contains(QStringLiteral("Delete"))) << store().errorMessage()->toStdString();

    for (int start = 2; start <= 3; ++start) {
        restart();
        runUntil([] { return false; });
        // Still one pass and one record over three starts, and the error is not repeated.
        EXPECT_EQ(wholeFile.analyzersMade(), 1) << "start " << start;
        EXPECT_EQ(store().history().size(), 1) << "start " << start;
        EXPECT_EQ(store().errorMessage(), std::nullopt) << "start " << start;
        EXPECT_EQ(store().statusMessage(), std::nullopt) << "start " << start;
    }
    destroyStore();
    // Its audio is still there for the user.
    QStringList left;
    QDirIterator it(recoveryRoot(), { QStringLiteral("recording.caf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    // Exactly one recording remains, the one from the locked folder.
    EXPECT_EQ(left.size(), 1);
    // Gives the owner write access back so the temporary directory can be removed.
    for (const QString& each : left)
        QFile::setPermissions(QFileInfo(each).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(AppStoreRecoveryTest, ARecordingThatCannotBeNotedAnywhereIsNotRecovered)
{
    // Neither its folder nor the recovery area takes a note: a text added now
    // would be added again at every start.
    const QString url = leaveRecording(at(10), 1);
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
    // Both the folder and the root become read-only for the owner.
    ASSERT_TRUE(QFile::setPermissions(folderOf(url), readOnly));
    ASSERT_TRUE(QFile::setPermissions(recoveryRoot(), readOnly));
    {
        const WithoutPermissionOverride asOwner;
        ASSERT_TRUE(asOwner.isHeld());
        wholeFile.setAvailable(true);
        makeStore();
        answer(1, QStringLiteral("nowhere to note"));
        // The pass is answered, but the store reports an error instead of adding a record.
        ASSERT_TRUE(runUntil([&] { return store().errorMessage().has_value(); }));
        EXPECT_TRUE(store().history().isEmpty());
        // The library was never written.
        EXPECT_FALSE(libraryExists());
        EXPECT_TRUE(store().errorMessage()->contains(folderOf(url))) << store().errorMessage()->toStdString();
        destroyStore();
    }
    // The recording survives for the user.
    EXPECT_TRUE(QFile::exists(url));
    // Write access is restored so cleanup can remove both.
    QFile::setPermissions(recoveryRoot(), readOnly | QFile::WriteOwner);
    QFile::setPermissions(folderOf(url), readOnly | QFile::WriteOwner);
}

// A deleted record stays deleted, however its audio was kept.

TEST_F(AppStoreRecoveryTest, ADeletedRecordNeverComesBackFromItsKeptAudio)
{
    // Once for deleting the one record, once for clearing all history.
    for (const bool clearAll : { false, true }) {
        SCOPED_TRACE(clearAll ? "History cleared" : "record deleted");
        // Each round starts with no library, no recovery area and no whole-file analyzer, so the
        // text comes from the pieces.
        removeLibrary();
        QDir(recoveryRoot()).removeRecursively();
        wholeFile.setAvailable(false);
        makeStore();
        pieceText = QStringLiteral("hello there");
        // The error makes the text incomplete, so its audio is kept beside the record.
        pieceError = QStringLiteral("Recognition timed out before a complete result was available.");
        dictateWithHotkey(QStringLiteral("hello there"));
        ASSERT_EQ(store().history().size(), 1);
        // One folder, holding the audio of the record about to go.
        ASSERT_EQ(folders().size(), 1);
        const QString kept = recoveryRoot() + u'/' + folders().first() + QStringLiteral("/recording.caf");

        if (clearAll)
            store().clearHistory();
        else
            store().deleteTranscript(store().history().first());
        // It says where the audio stays.
        ASSERT_TRUE(store().statusMessage().has_value());
        // The status names the kept file's full path.
        EXPECT_TRUE(store().statusMessage()->contains(kept)) << store().statusMessage()->toStdString();
        // Saved so the next starts read a library without the record.
        ASSERT_TRUE(store().save());

        wholeFile.setAvailable(true);
        const int passes = wholeFile.analyzersMade();
        for (int start = 1; start <= 2; ++start) {
            restart();
            runUntil([] { return false; });
            // No pass at either start: the deleted record is not made again from the audio, which
            // stays.
            EXPECT_EQ(wholeFile.analyzersMade(), passes);
            EXPECT_TRUE(store().history().isEmpty());
            EXPECT_TRUE(QFile::exists(kept));
        }
        destroyStore();
    }
}

// The recovery area's writes fail from a chosen step of a dictation whose
// audio is kept (a full disk: the library is written, the notes are not),
// then there is room again and the user deletes the record: it stays
// deleted at every later start.
TEST_F(AppStoreRecoveryTest, ADeletedRecordStaysDeletedWhicheverOfItsNotesCouldNotBeWritten)
{
    // steps is how many recovery-area writes succeed before they start to fail; the loop raises it
    // until a dictation ends with no write failing.
    for (int steps = 0;; ++steps) {
        SCOPED_TRACE(::testing::Message() << "writes fail after step " << steps);
        removeLibrary();
        QDir(recoveryRoot()).removeRecursively();
        OwnerOnlyFile::createFolders(recoveryRoot());
        wholeFile.setAvailable(false);
        makeStore();
        // Reset after the store is made, so the count of steps starts with the dictation.
        folderFiles.reset();
        // Writes fail after the given number of steps, and no action runs when they stop.
        folderFiles.stopAfter(steps, false, {});
        pieceText = QStringLiteral("hello there");
        pieceError = QStringLiteral("Recognition timed out before a complete result was available.");
        dictateWithHotkey(QStringLiteral("hello there"));
        // Read before the reset clears it.
        const bool failed = folderFiles.stopped();
        // There is room again: later writes succeed.
        folderFiles.reset();
        // A round whose dictation made no record has nothing to delete and only moves the loop on.
        if (!store().history().isEmpty()) {
            ASSERT_EQ(savedHistory().size(), 1);
            store().deleteTranscript(store().history().first());
            ASSERT_TRUE(store().save());
            wholeFile.setAvailable(true);
            const int passes = wholeFile.analyzersMade();
            for (int start = 1; start <= 2; ++start) {
                SCOPED_TRACE(start);
                restart();
                runUntil([] { return false; });
                EXPECT_EQ(wholeFile.analyzersMade(), passes);
                EXPECT_TRUE(store().history().isEmpty());
                // The kept folder stays, but no pass is made and the record does not return.
                EXPECT_EQ(folders().size(), 1);
            }
        }
        destroyStore();
        // A round in which no write failed is the last: every stop point has been tried.
        if (!failed)
            break;
        // Stops the test if the dictation's writes never run out.
        ASSERT_LT(steps, 40) << "the dictation never ends";
    }
}

TEST_F(AppStoreRecoveryTest, DeletingARecordWhoseAudioAnEarlierRunKeptSaysWhereItIs)
{
    const TranscriptRecord incomplete(at(2), QStringLiteral("Incomplete."), 1);
    saveLibrary({ incomplete });
    const QString url = leaveRecording(at(2), 1);
    ASSERT_TRUE(KeptRecording(folderOf(url), url, false).noteRecord(incomplete.id));
    makeStore();
    runUntil([] { return false; });
    store().deleteTranscript(incomplete);
    ASSERT_TRUE(store().statusMessage().has_value());
    EXPECT_TRUE(store().statusMessage()->contains(url)) << store().statusMessage()->toStdString();
    ASSERT_TRUE(store().save());

    wholeFile.setAvailable(true);
    restart();
    runUntil([] { return false; });
    EXPECT_EQ(wholeFile.analyzersMade(), 0);
    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_TRUE(QFile::exists(url));
}

// A kill at any instant of a save: after each step that changes the recovery
// area, and between each two (where the library is written), the next start
// makes the text exactly once, and the start after it changes nothing.

TEST_F(AppStoreRecoveryTest, AKillAtAnyInstantOfASaveNeverMakesATextTwice)
{
    // Two ways to reach a save: a live dictation, and a start that recovers a planted recording.
    enum class Flow { dictation, recovery };
    for (const Flow flow : { Flow::dictation, Flow::recovery }) {
        for (int steps = 0;; ++steps) {
            bool reachedTheEnd = false;
            // For each step, killed just after it and just before the next, where the library
            // write falls.
            for (const bool beforeNext : { false, true }) {
                SCOPED_TRACE(::testing::Message() << (flow == Flow::dictation ? "dictation" : "recovery")
                                                  << ", killed " << (beforeNext ? "before step " : "after step ")
                                                  << (beforeNext ? steps + 1 : steps));
                removeLibrary();
                QDir(recoveryRoot()).removeRecursively();
                OwnerOnlyFile::createFolders(recoveryRoot());
                folderFiles.reset();
                // Filled by the kill action with the library as it was at that instant; an empty
                // array stands for no library file.
                std::optional<QByteArray> libraryAtTheKill;
                const auto kill = [&] { libraryAtTheKill = libraryExists() ? readLibrary() : QByteArray(); };
                const QString said = QStringLiteral("Kill me once.");
                if (flow == Flow::dictation) {
                    // A whole second of the microphone's audio each time.
                    engine.setSamples(QList<float>(16000 * 10, 0.25f));
                    wholeFile.setAvailable(false);
                    makeStore();
                    // From here the recovery area's writes stop at the chosen step, and the kill
                    // action records the library.
                    folderFiles.stopAfter(steps, beforeNext, kill);
                    dictateWithHotkey(QStringLiteral("kill me once"));
                } else {
                    leaveRecording(at(10), 1);
                    wholeFile.setAvailable(true);
                    // Set before makeStore, since the recovery begins as the store is made.
                    folderFiles.stopAfter(steps, beforeNext, kill);
                    const int before = wholeFile.analyzersMade();
                    makeStore();
                    // The pass number continues from earlier rounds.
                    answer(before + 1, QStringLiteral("kill me once"));
                    runUntil([] { return false; });
                }
                destroyStore();
                // Nothing stopped, so this step count is past the save's last step and the loop
                // over steps ends after both kill positions have run.
                if (!folderFiles.stopped()) {
                    reachedTheEnd = true;
                    continue;
                }
                // The disk as the kill left it.
                if (libraryAtTheKill->isEmpty())
                    removeLibrary();
                else
                    writeLibrary(*libraryAtTheKill);

                // The disk now holds the library from the moment of the kill and the recovery area
                // as the stopped writes left it; this start stands for the one after the crash.
                folderFiles.reset();
                wholeFile.setAvailable(true);
                const int passes = wholeFile.analyzersMade();
                makeStore();
                runUntil([] { return false; });
                // Only some kill points leave audio to transcribe; when a pass was made it is
                // answered with the same words.
                if (wholeFile.analyzersMade() > passes) {
                    answer(wholeFile.analyzersMade(), QStringLiteral("kill me once"));
                    runUntil([&] { return !store().history().isEmpty(); });
                }
                // Exactly one record whichever way it came, from the library snapshot or from the
                // recovered audio.
                ASSERT_EQ(store().history().size(), 1);
                EXPECT_EQ(store().history()[0].text, said);
                EXPECT_EQ(savedHistory(), store().history());
                const int afterRecovery = wholeFile.analyzersMade();
                restart();
                runUntil([] { return false; });
                // The start after that makes no pass and no new record.
                EXPECT_EQ(wholeFile.analyzersMade(), afterRecovery);
                EXPECT_EQ(store().history().size(), 1);
                destroyStore();
                // And the recovery area is empty, hidden entries included.
                EXPECT_EQ(QDir(recoveryRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                    QStringList());
            }
            if (reachedTheEnd)
                break;
            // Stops the test if the save's writes never run out.
            ASSERT_LT(steps, 40) << "the save never ends";
        }
    }
}
