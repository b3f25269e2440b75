/*
 * Tests the analyzer's stream of results against a scripted whole-file transcription. A coroutine
 * collector pulls results with nextResult until it gets an empty one or catches an error.
 * Meanwhile the test pushes results, finishes, fails or cancels through the scripted analyzer,
 * then runs ManualClock::settle so the suspended collector can proceed. The checks cover the order
 * of back-to-back results, that results pushed after finish are dropped, that a failure comes only
 * after the results queued before it, and two ways to end a wait: a cancelled token and
 * cancelAndFinishNow.
 */
#include "ManualClock.h"
#include "ScriptedWholeFileTranscription.h"
#include "platform/speech/SpeechRecognitionError.h"

#include <gtest/gtest.h>

namespace {

struct Collected {
    QStringList texts;
    std::optional<QString> error;
    bool done = false;
};

// The loop stops on an empty result, and a thrown SpeechRecognitionError is kept as its
// description instead of escaping the coroutine. done is set on both paths, so a test reads it to
// learn whether the coroutine has returned at all.
QCoro::Task<void> collect(SpeechAnalyzer& analyzer, Collected& out, CancellationToken token = {})
{
    try {
        while (auto result = co_await analyzer.nextResult(token))
            out.texts.append(result->text);
    } catch (const SpeechRecognitionError& error) {
        out.error = error.description();
    }
    out.done = true;
}

} // namespace

TEST(SpeechAnalyzerTest, ResultsDeliveredBackToBackAreAllTakenInOrder)
{
    ScriptedWholeFileTranscription transcription;
    auto analyzer = transcription.makeAnalyzer("en-US");
    auto* scripted = transcription.lastAnalyzer();
    Collected out;
    // The collector starts before any result exists, so its first nextResult suspends.
    auto task = collect(*analyzer, out);
    // Three deliveries before the waiting collector gets to run once.
    scripted->pushResult("one", 0, 1);
    scripted->pushResult("two", 1, 1);
    scripted->pushResult("three", 2, 1);
    ManualClock::settle();
    EXPECT_EQ(out.texts, QStringList({ "one", "two", "three" }));
    EXPECT_FALSE(out.done);
    scripted->finish();
    // This result is pushed after finish, and the size check below shows it is never delivered.
    scripted->pushResult("late", 3, 1);
    ManualClock::settle();
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.texts.size(), 3);
    EXPECT_FALSE(out.error);
}

TEST(SpeechAnalyzerTest, AFailureComesAfterTheResultsBeforeIt)
{
    ScriptedWholeFileTranscription transcription;
    auto analyzer = transcription.makeAnalyzer("en-US");
    auto* scripted = transcription.lastAnalyzer();
    // The result and the failure are both queued before the collector starts, yet the failure
    // still waits until "kept" has been taken.
    scripted->pushResult("kept", 0, 1);
    scripted->fail("The analysis broke off.");
    Collected out;
    auto task = collect(*analyzer, out);
    ManualClock::settle();
    EXPECT_EQ(out.texts, QStringList({ "kept" }));
    EXPECT_EQ(out.error, QString("The analysis broke off."));
}

TEST(SpeechAnalyzerTest, ACancelledTokenEndsTheWaitAndCancelAndFinishNowEndsTheResults)
{
    ScriptedWholeFileTranscription transcription;
    auto analyzer = transcription.makeAnalyzer("en-US");
    CancellationSource source;
    Collected out;
    auto task = collect(*analyzer, out, source.token());
    ManualClock::settle();
    EXPECT_FALSE(out.done);
    // Cancelling the token ends the pending nextResult without an error, so the first collector
    // returns.
    source.cancel();
    ManualClock::settle();
    EXPECT_TRUE(out.done);

    Collected second;
    auto again = collect(*analyzer, second);
    ManualClock::settle();
    EXPECT_FALSE(second.done);
    // stop holds what cancelAndFinishNow returns for the rest of the test. The second collector
    // ends with no error, so this ends the results as a normal finish rather than a failure.
    auto stop = analyzer->cancelAndFinishNow();
    ManualClock::settle();
    EXPECT_TRUE(second.done);
    EXPECT_FALSE(second.error);
}
