/*
 * Checks the live text shown while recording. Recognition runs in segments, each a recognition
 * task that the fixture exposes as the newest live task. A test pushes partial, final or error
 * results into that task and reads the transcript, which joins committed segments with the current
 * one. A new segment follows 300 ms after a final result or an error, and every 30 s otherwise. A
 * result or timer that arrives after a cancel or a capture failure changes nothing, and a new
 * dictation starts with no committed text.
 */
#include "TranscriberFixture.h"

using namespace std::chrono_literals;

namespace {

using SpeechTranscriberLiveTest = TranscriberFixture;

// Gives each space-separated token a 0.3 s word, starting 0, 0.4, 0.8 s and so on; empty tokens
// are skipped, and punctuation tokens such as "." become words of their own.
TranscriberFixture::Words words(const QString& text)
{
    TranscriberFixture::Words list;
    double start = 0;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        list.append({ word, start, 0.3 });
        start += 0.4;
    }
    return list;
}

TEST_F(SpeechTranscriberLiveTest, AFinalResultShowsAtOnceAndIsCommittedWhenTheNextSegmentStarts)
{
    // Results then come from a worker thread, so each push needs ManualClock::settle() before the
    // transcript shows it.
    m_recognition.setDeliverOnWorkerThread(true);
    startRecording();
    const auto first = liveTask();
    first->pushPartial(words("hello"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "hello");
    // The "." word attaches to the word before it without a space, giving "hello world."; the
    // final result replaces the partial rather than adding to it.
    first->pushFinal(words("hello world ."));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "hello world.");

    // The next segment starts exactly 300 ms after the final result: 299 ms is not enough.
    m_clock.advance(299ms);
    EXPECT_EQ(liveTaskCount(), 1);
    m_clock.advance(1ms);
    ASSERT_EQ(liveTaskCount(), 2);
    const auto second = liveTask();
    EXPECT_TRUE(first->isCancelled());
    // The old segment's task is cancelled but its audio is not marked ended. All audio from then
    // on goes to the new segment: one second of speech arrives as 1000 frames, and none of them
    // reach the first request.
    EXPECT_FALSE(first->bufferRequest()->isAudioEnded()); // let go of, not ended
    speak(1);
    EXPECT_EQ(second->bufferRequest()->framesAppended(), 1000);
    EXPECT_EQ(first->bufferRequest()->framesAppended(), 0);

    second->pushPartial(words("again"));
    ManualClock::settle();
    // The committed final text and the new segment's partial are joined by a space.
    EXPECT_EQ(transcriber().transcript(), "hello world. again");

    // The new segment has its own 30-second timer.
    m_clock.advance(29'999ms);
    EXPECT_EQ(liveTaskCount(), 2);
    m_clock.advance(1ms);
    ASSERT_EQ(liveTaskCount(), 3);
    liveTask()->pushPartial(words("and more"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "hello world. again and more");
}

TEST_F(SpeechTranscriberLiveTest, AnErrorEndsTheSegmentKeepsItsWordsAndTheNextStartsSoonAfter)
{
    startRecording();
    liveTask()->pushPartial(words("one two"));
    liveTask()->pushError("The service hung up.");
    ManualClock::settle();
    // An error from the service keeps the segment's words and sets no error message on the
    // transcriber.
    EXPECT_EQ(transcriber().transcript(), "one two");
    EXPECT_FALSE(transcriber().errorMessage());
    // As after a final result, the next segment follows 300 ms later and recording goes on.
    m_clock.advance(300ms);
    ASSERT_EQ(liveTaskCount(), 2);
    EXPECT_TRUE(transcriber().isRecording());
    liveTask()->pushPartial(words("three"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "one two three");
}

TEST_F(SpeechTranscriberLiveTest, ASegmentIsRenewedEveryThirtySecondsAndEmptySegmentsAddNothing)
{
    startRecording();
    // Nothing was heard, yet the 30-second renewal still starts a new segment, and that segment
    // adds nothing to the transcript.
    m_clock.advance(30s); // nothing heard in the first segment
    ASSERT_EQ(liveTaskCount(), 2);
    const auto second = liveTask();
    second->pushPartial(words("long speech"));
    second->pushPartial({}); // an empty result keeps the segment's words
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "long speech");

    m_clock.advance(30s);
    ASSERT_EQ(liveTaskCount(), 3);
    EXPECT_TRUE(second->isCancelled());
    // Renewal commits the segment's words once, without repeating them in the transcript.
    EXPECT_EQ(transcriber().transcript(), "long speech");
    liveTask()->pushPartial(words("more"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "long speech more");
}

// Each segment's request names the work going on ahead on the recording, for
// a recogniser that can take the text from there, and where in the recording
// its audio begins.
TEST_F(SpeechTranscriberLiveTest, EachSegmentsRequestNamesTheRecordingsPreparationAndWhereItsAudioBegins)
{
    startRecording();
    ASSERT_EQ(m_wholeFile.preparations().size(), 1);
    const auto* prepared = m_wholeFile.preparations().first().preparation;
    const auto first = liveTask()->bufferRequest();
    // The request holds the preparation only weakly; lock() shows it is the same object while the
    // recording runs.
    EXPECT_EQ(first->preparation.lock().get(), prepared);
    EXPECT_EQ(first->recordingStart(), 0.0);
    speak(2.5);
    m_clock.advance(30s);
    ASSERT_EQ(liveTaskCount(), 2);
    const auto second = liveTask()->bufferRequest();
    EXPECT_EQ(second->preparation.lock().get(), prepared);
    // After 2.5 s of speech, the second segment's audio begins 2.5 s into the recording.
    EXPECT_EQ(second->recordingStart(), 2.5);

    // The preview never keeps the preparation alive: a cancel drops it.
    transcriber().cancel();
    // After the cancel, nothing holds the preparation, so the request's weak reference has
    // expired.
    EXPECT_FALSE(*m_wholeFile.preparations().first().held);
    EXPECT_TRUE(second->preparation.expired());
}

TEST_F(SpeechTranscriberLiveTest, AfterCancelALateResultOrTimerChangesNothing)
{
    startRecording();
    liveTask()->pushPartial(words("too late")); // still on its way to the main thread
    transcriber().cancel();
    ManualClock::settle();
    // The queued partial is dropped after the cancel, and no renewal timer fires even 60 s later.
    EXPECT_EQ(transcriber().transcript(), "");
    m_clock.advance(60s);
    EXPECT_EQ(liveTaskCount(), 1);
    EXPECT_TRUE(liveTask()->isCancelled());
}

TEST_F(SpeechTranscriberLiveTest, AfterACaptureFailureResultsAreIgnoredAndNoSegmentStarts)
{
    startRecording();
    liveTask()->pushPartial(words("heard"));
    ManualClock::settle();
    // A capture failure ends the recording; the final result pushed afterwards is ignored and the
    // transcript stays at the last partial.
    m_engine.failStream("The microphone was unplugged.");
    ManualClock::settle();
    ASSERT_FALSE(transcriber().isRecording());
    liveTask()->pushFinal(words("heard more"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "heard");
    m_clock.advance(60s);
    EXPECT_EQ(liveTaskCount(), 1);
}

TEST_F(SpeechTranscriberLiveTest, ANewDictationStartsWithoutTheCommittedTextsOfTheLastOne)
{
    startRecording();
    liveTask()->pushFinal(words("first dictation"));
    m_clock.advance(300ms);
    liveTask()->pushPartial(words("still first"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "first dictation still first");
    transcriber().cancel();

    startRecording();
    // Text committed in the cancelled dictation does not carry over into the next one.
    EXPECT_EQ(transcriber().transcript(), "");
    liveTask()->pushPartial(words("second"));
    ManualClock::settle();
    EXPECT_EQ(transcriber().transcript(), "second");
}

} // namespace
