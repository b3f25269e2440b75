/*
 * Tests for FileSpeechRecognition, run through a scripted speech service and a manual clock. The
 * fixture starts a recognition of one file path. Each test then pushes partial, final or error
 * results into the scripted task and calls settle, which lets the handed-over result reach the
 * outcome. The tests check that the outcome finishes once and keeps earlier words when a later
 * result is empty. They also check that it gives a timeout error after 120 seconds and that it
 * cancels the task. A separate table test checks how the static words function splits formatted
 * text by segment.
 */
#include "services/FileSpeechRecognition.h"

#include "AsyncOutcome.h"
#include "ManualClock.h"
#include "ScriptedSpeechRecognition.h"
#include "platform/speech/SpeechRecognitionResult.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Result = FileSpeechRecognition::Result;

// Joins the word texts with '|' so a whole list compares in one EXPECT_EQ and empty words stay
// visible: { "", "yes" } gives "|yes".
std::string texts(const QList<TranscribedWord>& words)
{
    QStringList list;
    for (const TranscribedWord& word : words)
        list.append(word.text);
    return list.join('|').toStdString();
}

class FileSpeechRecognitionTest : public ::testing::Test {
protected:
    // Each call starts a new recognition of the same path with the contextual string "Tovaly".
    // launch wraps it in an AsyncOutcome whose done, value and error the tests read.
    std::shared_ptr<AsyncOutcome<Result>> recognize(CancellationToken cancellation = {})
    {
        return launch(m_recognition->recognize("/tmp/chunk-0.caf", m_recognizer, { "Tovaly" }, cancellation));
    }
    // Always the service's latest task, so after a second recognize it is the second recognition's
    // task.
    std::shared_ptr<ScriptedSpeechTask> task() const { return m_service.lastTask(); }

    ManualClock m_clock;
    ScriptedSpeechRecognition m_service;
    std::shared_ptr<SpeechRecognizer> m_recognizer = m_service.recognizer("en-US");
    // One FileSpeechRecognition serves every recognition in a test, so state left by one
    // recognition could reach the next.
    std::shared_ptr<FileSpeechRecognition> m_recognition = std::make_shared<FileSpeechRecognition>(m_clock);
};

TEST_F(FileSpeechRecognitionTest, AFinalResultAnswersItsWordsWithoutAnError)
{
    const auto outcome = recognize();
    ASSERT_TRUE(task());
    EXPECT_EQ(task()->filePath(), "/tmp/chunk-0.caf");
    const SpeechRecognitionRequest& request = *task()->request();
    // The request must not ask for partial results and must carry the caller's contextual strings
    // unchanged.
    EXPECT_FALSE(request.shouldReportPartialResults);
    EXPECT_EQ(request.contextualStrings, QStringList { "Tovaly" });

    task()->pushFinal({ { "good", 0.5, 0.25 }, { "morning", 0.8, 0.4 } });
    EXPECT_FALSE(outcome->done); // handed to the main thread first
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "good|morning");
    EXPECT_EQ(outcome->value->words[1], (TranscribedWord { "morning", 0.8, 0.4 }));
    EXPECT_FALSE(outcome->value->error);
    // After a final result the task is also cancelled and no timer is left, so nothing can fire
    // later.
    EXPECT_EQ(m_clock.activeTimerCount(), 0); // the deadline is gone
    EXPECT_TRUE(task()->isCancelled());
}

TEST_F(FileSpeechRecognitionTest, ResultsFromAWorkerThreadArriveOnTheMainThread)
{
    // A result delivered on a worker thread must still reach the outcome only through settle.
    m_service.setDeliverOnWorkerThread(true);
    const auto outcome = recognize();
    task()->pushFinal({ { "hello", 0, 0.3 } });
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "hello");
}

TEST_F(FileSpeechRecognitionTest, AnAlreadyCancelledCallerGetsNoWordsAndNoTask)
{
    CancellationSource cancellation;
    cancellation.cancel();
    // A token cancelled before the call finishes the outcome at once, and no task is created.
    const auto outcome = recognize(cancellation.token());
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->value->words.isEmpty());
    EXPECT_EQ(outcome->value->error, "Transcription cancelled.");
    EXPECT_TRUE(m_service.tasks().isEmpty());
}

TEST_F(FileSpeechRecognitionTest, AnErrorAnswersTheWordsReceivedBeforeIt)
{
    const auto outcome = recognize();
    task()->pushPartial({ { "first", 0, 0.2 } });
    task()->pushPartial({}); // an empty result keeps the words
    // The error ends the recognition but keeps the word already received.
    task()->pushError("The recogniser stopped.");
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "first");
    EXPECT_EQ(outcome->value->error, "The recogniser stopped.");
}

TEST_F(FileSpeechRecognitionTest, AFinalResultWithoutSegmentsKeepsTheEarlierWords)
{
    const auto outcome = recognize();
    task()->pushPartial({ { "kept", 0, 0.2 }, { "words", 0.3, 0.2 } });
    task()->pushFinal({});
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "kept|words");
    EXPECT_FALSE(outcome->value->error);
}

TEST_F(FileSpeechRecognitionTest, TheDeadlineEndsARecognitionThatNeverFinishes)
{
    const auto outcome = recognize();
    task()->pushPartial({ { "so", 0, 0.2 }, { "far", 0.3, 0.2 } });
    // The deadline is 120 seconds. At 119,999 ms nothing has happened, and the last millisecond
    // ends the recognition with the words so far and a timeout error.
    m_clock.advance(119'999ms);
    EXPECT_FALSE(outcome->done);
    m_clock.advance(1ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "so|far");
    EXPECT_EQ(outcome->value->error, "Recognition timed out before a complete result was available.");
    EXPECT_TRUE(task()->isCancelled());
}

TEST_F(FileSpeechRecognitionTest, CancelFinishesOnceAndTheCallersCancellationDoesTheSame)
{
    const auto outcome = recognize();
    task()->pushPartial({ { "partial", 0, 0.2 } });
    ManualClock::settle();
    // Cancelling twice must still finish the outcome only once.
    m_recognition->cancel();
    m_recognition->cancel();
    ManualClock::settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(texts(outcome->value->words), "partial");
    EXPECT_EQ(outcome->value->error, "Transcription cancelled.");
    // Once the task is cancelled, pushFinal returns false and the late word is not added.
    EXPECT_FALSE(task()->pushFinal({ { "late", 0, 1 } }));
    m_clock.advance(200s); // no stale deadline fires into the next recognition

    CancellationSource cancellation;
    // Reuses the same m_recognition; cancelling through the caller's token must finish it the same
    // way cancel does.
    const auto second = recognize(cancellation.token());
    ASSERT_EQ(m_service.tasks().size(), 2);
    cancellation.cancel();
    ManualClock::settle();
    ASSERT_TRUE(second->done);
    EXPECT_TRUE(second->value->words.isEmpty()); // a new recognition starts empty
    EXPECT_EQ(second->value->error, "Transcription cancelled.");
}

// Each segment's word runs from its place in the formatted text up to the next segment's place,
// trimmed. For example, "Hello, " becomes "Hello,". A segment placed beyond the text gives its own
// substring untrimmed.
TEST(FileSpeechRecognitionWordsTest, EachSegmentTakesTheTextUpToTheNextSegment)
{
    struct Case {
        const char* name;
        QString formatted;
        QList<SpeechTranscriptionSegment> segments;
        std::string expected;
    };
    const Case cases[] = {
        { "punctuation belongs to the word before it", "Hello, world.",
            { { "Hello", 0, 5, 0, 0.4 }, { "world", 7, 5, 0.5, 0.4 } }, "Hello,|world." },
        { "text before the first segment is dropped", "Oh well", { { "well", 3, 4, 0, 0.3 } }, "well" },
        { "a segment outside the text gives its own substring", "Hi",
            { { "Hi", 0, 2, 0, 0.2 }, { " there ", 9, 5, 0.3, 0.2 } }, "Hi| there " },
        { "two segments at one place give an empty first word", "yes",
            { { "ye", 0, 2, 0, 0.1 }, { "yes", 0, 3, 0.1, 0.2 } }, "|yes" },
        { "line breaks are trimmed too", "one\ntwo", { { "one", 0, 3, 0, 0.1 }, { "two", 4, 3, 0.2, 0.1 } },
            "one|two" },
    };
    for (const Case& c : cases) {
        const QList<TranscribedWord> words
            = FileSpeechRecognition::words(SpeechRecognitionResult { { c.formatted, c.segments }, true });
        EXPECT_EQ(texts(words), c.expected) << c.name;
        // There is exactly one word per segment, even when a word is empty.
        ASSERT_EQ(words.size(), c.segments.size()) << c.name;
        // Each word takes its start and duration straight from its segment's timestamp and
        // duration.
        for (qsizetype i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].start, c.segments[i].timestamp) << c.name;
            EXPECT_EQ(words[i].duration, c.segments[i].duration) << c.name;
        }
    }
}

} // namespace
