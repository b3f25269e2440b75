/*
 * Tests for LongFormFileRecognition::recognizeIfInstalled, which runs a whole-file transcription
 * pass on a scripted analyser under a manual clock. The fixture launches the pass with the path,
 * "en-AU", a duration and an update callback that records each text it is given. Tests push
 * results, progress and voice regions, then finish or fail the analyser and settle. The outcome is
 * an optional Transcript. It is empty when the module, locale or assets are missing; otherwise it
 * holds the joined final text and the speech regions left without words. Start failures, analysis
 * failures, the watchdog and cancellation end the pass with an error instead.
 */
#include "services/LongFormFileRecognition.h"

#include "AsyncOutcome.h"
#include "ManualClock.h"
#include "ScriptedWholeFileTranscription.h"
#include "core/CancellationError.h"
#include "platform/speech/SpeechRecognitionError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace std::chrono_literals;

namespace {

using LongFormFileRecognition::Transcript;

class LongFormFileRecognitionTest : public ::testing::Test {
protected:
    std::shared_ptr<AsyncOutcome<std::optional<Transcript>>> recognize(
        double duration = 10, CancellationToken cancellation = {})
    {
        // The default duration of 10 seconds keeps the watchdog at its 120-second floor.
        return launch(LongFormFileRecognition::recognizeIfInstalled(
            m_transcription, m_clock, "/rec/recording.caf", "en-AU", duration,
            [this](const QString& text) { m_updates.append(text); }, cancellation));
    }
    ScriptedSpeechAnalyzer* analyzer() const { return m_transcription.lastAnalyzer(); }
    // The pass releases its analyser when it ends; this notes, while the
    // analyser still exists, that it was told to cancel and finish now.
    std::shared_ptr<bool> watchForStop()
    {
        // The flag is shared with the handler, so the test can still read it after the pass has
        // released the analyser.
        auto stopped = std::make_shared<bool>(false);
        QPointer<ScriptedSpeechAnalyzer> watched = analyzer();
        QObject::connect(watched, &SpeechAnalyzer::resultsChanged, [stopped, watched] {
            // watched becomes null once the analyser is destroyed, and the handler then reads
            // nothing.
            if (watched && watched->cancelAndFinishNowCalls() > 0)
                *stopped = true;
        });
        return stopped;
    }

    ManualClock m_clock;
    ScriptedWholeFileTranscription m_transcription;
    QStringList m_updates;
};

TEST_F(LongFormFileRecognitionTest, WithoutTheModuleTheLanguageOrItsAssetsThereIsNoPassAndNoFileIsOpened)
{
    // Each setup removes one thing the pass needs. Each must give a value holding no transcript,
    // with no error and no analyser made.
    const std::function<void(ScriptedWholeFileTranscription&)> setups[] = {
        [](ScriptedWholeFileTranscription& t) { t.setAvailable(false); },
        [](ScriptedWholeFileTranscription& t) { t.setSupportedLocale([](const QString&) { return std::nullopt; }); },
        [](ScriptedWholeFileTranscription& t) { t.setAssetsInstalled(false); },
    };
    for (const auto& setup : setups) {
        ScriptedWholeFileTranscription transcription;
        setup(transcription);
        const auto outcome = launch(LongFormFileRecognition::recognizeIfInstalled(
            transcription, m_clock, "/rec/recording.caf", "en-AU", 10, {}));
        ASSERT_TRUE(outcome->done);
        EXPECT_FALSE(outcome->error);
        ASSERT_TRUE(outcome->value);
        // An empty inner optional means no pass was run, which is different from a failure.
        EXPECT_FALSE(*outcome->value);
        EXPECT_EQ(transcription.analyzersMade(), 0);
    }
}

TEST_F(LongFormFileRecognitionTest, FinalResultsAreTrimmedJoinedAndReportedAsTheyCome)
{
    // The supported locale maps "en-AU" to "en-US", and the asset query and the analyser both use
    // the mapped one.
    m_transcription.setSupportedLocale([](const QString&) { return std::optional<QString>("en-US"); });
    const auto outcome = recognize();
    ManualClock::settle();
    ASSERT_TRUE(analyzer());
    EXPECT_EQ(analyzer()->locale(), "en-US");
    EXPECT_EQ(m_transcription.assetQueries(), QStringList { "en-US" });
    EXPECT_EQ(analyzer()->startedPath(), "/rec/recording.caf");

    // Each final, non-blank result is trimmed and joined to the earlier text with a space, and
    // every update carries the whole text so far.
    analyzer()->pushResult("  Hello there  ", 0.0, 1.2);
    ManualClock::settle();
    analyzer()->pushResult("not final", 1.5, 1.0, false);
    analyzer()->pushResult(" \n ", 1.5, 0.2); // only white space: skipped
    analyzer()->pushResult("General Kenobi!", 1.5, 1.0);
    ManualClock::settle();
    EXPECT_EQ(m_updates, QStringList({ "Hello there", "Hello there General Kenobi!" }));
    EXPECT_FALSE(outcome->done);

    analyzer()->finish();
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, std::optional(Transcript { "Hello there General Kenobi!" }));
    EXPECT_EQ(m_clock.activeTimerCount(), 0); // the watchdog is gone
}

TEST_F(LongFormFileRecognitionTest, AResultThatStartsWhereEarlierOnesDidReplacesThem)
{
    const auto outcome = recognize();
    ManualClock::settle();
    analyzer()->pushResult("one", 0.0, 1.0);
    analyzer()->pushResult("two", 1.0, 1.0);
    analyzer()->pushResult("three", 2.0, 1.0);
    // Checks the replacement rule: a result starting within 0.02 s of an earlier start replaces
    // that result and every later one.
    analyzer()->pushResult("revised", 1.01, 2.0); // within 0.02 s of "two"
    analyzer()->finish();
    ManualClock::settle();
    // "two" at 1.0 and "three" at 2.0 both give way to "revised" at 1.01, leaving "one revised".
    EXPECT_EQ(outcome->value, std::optional(Transcript { "one revised" }));
}

// Results that come at once (a long recording's, decoded while it was
// written), or faster than they are taken, are reported once, with the text
// of them all; results that come apart are reported as they come.
TEST_F(LongFormFileRecognitionTest, ResultsThatComeAtOnceAreReportedOnce)
{
    const auto outcome = recognize();
    ManualClock::settle();
    // The three results arrive together, so one update gives "one two"; the non-final "maybe" is
    // left out.
    analyzer()->pushResults({ { "one", 0.0, 1.0, true }, { "two", 1.0, 1.0, true }, { "maybe", 2.0, 1.0, false } });
    ManualClock::settle();
    analyzer()->pushResult("three", 2.0, 1.0);
    ManualClock::settle();
    // These two arrive in one batch and "five" follows before any settle, so all three give a
    // single update; the blank " " adds nothing.
    analyzer()->pushResults({ { "four", 3.0, 1.0, true }, { " ", 4.0, 0.2, true } });
    analyzer()->pushResult("five", 4.0, 1.0);
    ManualClock::settle();
    analyzer()->finish();
    ManualClock::settle();
    // There is one update for each settle that added final text.
    EXPECT_EQ(m_updates, QStringList({ "one two", "one two three", "one two three four five" }));
    EXPECT_EQ(outcome->value, std::optional(Transcript { "one two three four five" }));
}

TEST_F(LongFormFileRecognitionTest, HowFarThePassHasGotIsReportedEachTimeItGrows)
{
    QList<double> progress;
    const auto outcome = launch(LongFormFileRecognition::recognizeIfInstalled(m_transcription, m_clock,
        "/rec/recording.caf", "en-AU", 30, {}, {}, nullptr,
        [&](const LongFormFileRecognition::Progress& reached) { progress.append(reached.seconds); }));
    ManualClock::settle();
    analyzer()->pushProgress(12.5);
    analyzer()->pushResult("one", 0.0, 1.0);
    analyzer()->pushProgress(12.5); // no further
    // Progress is reported only when the seconds grow. The repeated 12.5 gives nothing, and 31
    // arrives after the end.
    analyzer()->pushProgress(20);
    ManualClock::settle();
    analyzer()->pushProgress(30);
    const QPointer<ScriptedSpeechAnalyzer> ended = analyzer();
    ended->finish();
    // Finishing may release the analyser, so the QPointer guards the late push.
    if (ended)
        ended->pushProgress(31); // after the end
    ManualClock::settle();
    EXPECT_EQ(progress, QList<double>({ 12.5, 20, 30 }));
    EXPECT_EQ(outcome->value, std::optional(Transcript { "one" }));
}

// A pass that resumes where an earlier one got goes on from its words; one
// whose analyser starts from the beginning after all does not take them.
TEST_F(LongFormFileRecognitionTest, APassResumedWhereAnEarlierOneGotGoesOnFromItsWords)
{
    const QList<TranscribedWord> before { { "one two", 0, 1 }, { "three", 1.5, 0.5 } };
    for (const bool resumes : { true, false }) {
        ScriptedWholeFileTranscription transcription;
        QList<qint64> places;
        QList<QList<TranscribedWord>> words;
        const auto outcome = launch(LongFormFileRecognition::recognizeIfInstalled(transcription, m_clock,
            "/rec/recording.caf", "en-AU", 30, {}, {}, nullptr,
            [&](const LongFormFileRecognition::Progress& progress) {
                places.append(progress.place);
                words.append(QList<TranscribedWord>(progress.words.begin(), progress.words.end()));
            },
            LongFormFileRecognition::Resumption { 32000, before }));
        ManualClock::settle();
        ScriptedSpeechAnalyzer* analyzer = transcription.lastAnalyzer();
        ASSERT_TRUE(analyzer);
        // The analyser is asked to resume at the resumption's place.
        EXPECT_EQ(analyzer->askedToResumeAt(), 32000);
        // If the analyser resumes, the earlier words start the text. If it starts from the
        // beginning, it produces those words itself and the earlier ones are not taken. Either way
        // the text comes out the same.
        if (resumes) {
            analyzer->resumeAsAsked();
        } else {
            analyzer->pushResult("one two", 0, 1);
            analyzer->pushResult("three", 1.5, 0.5);
        }
        analyzer->pushProgress(2, 32000);
        ManualClock::settle();
        analyzer->pushResult("four", 2, 1);
        analyzer->pushProgress(3, 48000);
        analyzer->finish();
        ManualClock::settle();
        EXPECT_EQ(outcome->value, std::optional(Transcript { "one two three four" })) << resumes;
        // Each progress report carries its place and all the words so far: first only the earlier
        // words, then those plus "four".
        EXPECT_EQ(places, QList<qint64>({ 32000, 48000 })) << resumes;
        EXPECT_EQ(words, QList<QList<TranscribedWord>>({ before, before + QList<TranscribedWord> { { "four", 2, 1 } } }))
            << resumes;
    }
}

TEST_F(LongFormFileRecognitionTest, ResultsThatAreNeverFinalGiveAnEmptyTextNotNone)
{
    const auto outcome = recognize();
    ManualClock::settle();
    analyzer()->pushResult("maybe", 0.0, 1.0, false);
    analyzer()->finish();
    ManualClock::settle();
    // A pass whose results were never final gives an empty Transcript rather than none, and sends
    // no updates.
    EXPECT_EQ(outcome->value, std::optional(Transcript {}));
    EXPECT_TRUE(m_updates.isEmpty());
}

// The analysis reports where it heard speech and found words: a part of
// those without a result lost its words on their way, whatever lost them.
TEST_F(LongFormFileRecognitionTest, SpeechReportedWhereNoResultLiesIsSpeechWhoseWordsWereLost)
{
    using Parts = QList<std::pair<double, double>>;
    struct Case {
        const char* name;
        Parts voice;
        Parts lost;
    };
    // The words cover 0.2–1.2 and 4.1–5.3. A region is lost only if it meets no word and lies more
    // than 0.3 s from each one. So 1.4–2.0 is kept (0.2 s after 1.2), while 2.6–3.4 and 6.0–7.0
    // (0.7 s after 5.3) are lost.
    const Case cases[] = {
        { "no speech reported", {}, {} },
        { "each part has its words", { { 0.1, 1.3 }, { 4.0, 5.5 } }, {} },
        { "a word within 0.3 s of the part", { { 1.4, 2.0 } }, {} },
        { "a part between the words", { { 0.1, 1.3 }, { 2.6, 3.4 }, { 4.0, 5.5 } }, { { 2.6, 3.4 } } },
        { "parts after the last word", { { 6.0, 7.0 }, { 8.0, 9.0 } }, { { 6.0, 7.0 }, { 8.0, 9.0 } } },
    };
    for (const Case& c : cases) {
        // Each case runs a new pass on the shared transcription, so analyzer() is that pass's
        // analyser.
        const auto outcome = recognize();
        ManualClock::settle();
        analyzer()->pushResult("one", 0.2, 1.0); // 0.2 to 1.2
        analyzer()->pushResult("two", 4.1, 1.2); // 4.1 to 5.3
        for (const auto& [start, end] : c.voice)
            analyzer()->pushVoice(start, end);
        analyzer()->finish();
        ManualClock::settle();
        ASSERT_TRUE(outcome->done) << c.name;
        ASSERT_TRUE(outcome->value && *outcome->value) << c.name;
        EXPECT_EQ((*outcome->value)->text, "one two") << c.name;
        EXPECT_EQ((*outcome->value)->voiceWithoutText, c.lost) << c.name;
    }
}

TEST_F(LongFormFileRecognitionTest, TheWatchdogBreaksThePassOffAndTheTextSoFarReachesOnlyTheUpdates)
{
    const auto outcome = recognize(41.7); // 125 seconds
    ManualClock::settle();
    const auto stopped = watchForStop();
    analyzer()->pushResult("partial", 0.0, 1.0);
    m_clock.advance(124'999ms);
    EXPECT_FALSE(outcome->done);
    m_clock.advance(1ms);
    ASSERT_TRUE(outcome->done);
    // The watchdog ends the pass with a CancellationError, not a transcript, after telling the
    // analyser to cancel and finish now; the text so far reached only the updates.
    EXPECT_TRUE(outcome->errorAs<CancellationError>());
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(m_updates, QStringList { "partial" });
}

TEST_F(LongFormFileRecognitionTest, TheWatchdogLimitIsTheLargerOf120SecondsAndThreeTimesTheDuration)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The limit is the larger of 120 seconds and three times the duration. For example, 40 gives
    // 120 and 100 gives 300. Negative and NaN durations fall back to 120, and infinite or huge
    // ones are capped at longestWatchdog.
    const std::pair<double, qint64> cases[] = {
        { 0, 120 },
        { 40, 120 },
        { 41.7, 125 },
        { 100, 300 },
        { -5, 120 },
        { std::nan(""), 120 },
        { infinity, LongFormFileRecognition::longestWatchdog },
        { 1e300, LongFormFileRecognition::longestWatchdog },
    };
    for (const auto& [duration, limit] : cases)
        EXPECT_EQ(LongFormFileRecognition::watchdogLimit(duration), limit) << duration;
    // The cap converted to milliseconds must still fit in an int.
    EXPECT_LE(LongFormFileRecognition::longestWatchdog * 1000, std::numeric_limits<int>::max());
}

TEST_F(LongFormFileRecognitionTest, FailuresOfTheStartAndOfTheResultsArePassedOn)
{
    // The start error ends the pass as a SpeechRecognitionError with that text; one analyser was
    // made and then released.
    m_transcription.setStartError("The recording could not be opened.");
    const auto failedStart = recognize();
    ManualClock::settle();
    ASSERT_TRUE(failedStart->done);
    EXPECT_EQ(failedStart->errorText(), "The recording could not be opened.");
    EXPECT_TRUE(failedStart->errorAs<SpeechRecognitionError>());
    EXPECT_EQ(m_transcription.analyzersMade(), 1);
    EXPECT_FALSE(analyzer()); // released with the pass

    m_transcription.setStartError(std::nullopt);
    const auto failedResults = recognize();
    ManualClock::settle();
    analyzer()->pushResult("before", 0, 1);
    // A failure after a result passes its text on, the earlier update still stands, and no timer
    // is left.
    analyzer()->fail("The analysis broke off.");
    ManualClock::settle();
    ASSERT_TRUE(failedResults->done);
    EXPECT_EQ(failedResults->errorText(), "The analysis broke off.");
    EXPECT_EQ(m_updates, QStringList { "before" });
    EXPECT_EQ(m_clock.activeTimerCount(), 0);
}

TEST_F(LongFormFileRecognitionTest, TheCallersCancellationEndsThePass)
{
    CancellationSource early;
    // A token that is already cancelled fails the pass at once, before any analyser is made.
    early.cancel();
    const auto before = recognize(10, early.token());
    ASSERT_TRUE(before->done);
    EXPECT_TRUE(before->errorAs<CancellationError>());
    EXPECT_EQ(m_transcription.analyzersMade(), 0);

    CancellationSource during;
    const auto outcome = recognize(10, during.token());
    ManualClock::settle();
    const auto stopped = watchForStop();
    analyzer()->pushResult("heard", 0, 1);
    ManualClock::settle();
    // Cancelling during the pass tells the analyser to cancel and finish, ends the outcome with a
    // CancellationError and removes the watchdog timer.
    during.cancel();
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->errorAs<CancellationError>());
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(m_clock.activeTimerCount(), 0);
}

} // namespace
