/*
 * Tests the values the speech layer passes around: PCM buffers that count whole frames of
 * interleaved samples, transcriptions built from timed words, and the buffer request that carries
 * audio from a capture thread to a consumer. The request tests run a real second thread that
 * appends while the main thread drains, either by waitForAudio or by takeAudio without waiting.
 * They check that each buffer arrives once and in order, that the end of audio is reported, and
 * that appends after the end are ignored.
 */
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechTranscription.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(AudioPCMBufferTest, CountsWholeFramesOnly)
{
    // Five samples over two channels make two whole frames. The odd fifth sample is dropped,
    // leaving four, and sample(1, 0), frame 1 on channel 0, is the third sample, 0.3.
    const AudioPCMBuffer stereo({ 48000, 2 }, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    EXPECT_EQ(stereo.frameLength(), 2);
    EXPECT_EQ(stereo.samples().size(), 4);
    EXPECT_FLOAT_EQ(stereo.sample(1, 0), 0.3f);
    // A format with no channels yields no frames.
    EXPECT_EQ(AudioPCMBuffer({ 0, 0 }, { 1.0f }).frameLength(), 0);
}

TEST(SpeechTranscriptionTest, WordsBecomeSegmentsWithTheirRangesInTheText)
{
    // The words are joined with single spaces, and each segment keeps its word's timestamp and its
    // place in the joined text.
    const auto transcription
        = SpeechTranscription::fromWords({ { "héllo", 0.5, 0.25 }, { "wörld", 0.8, 0.4 }, { "𝄞", 1.3, 0.1 } });
    EXPECT_EQ(transcription.formattedString, QString("héllo wörld 𝄞"));
    ASSERT_EQ(transcription.segments.size(), 3);
    for (const auto& segment : transcription.segments)
        EXPECT_EQ(transcription.formattedString.mid(segment.location, segment.length), segment.substring);
    // The last word lies outside the Basic Multilingual Plane and takes a surrogate pair, so its
    // length is 2. The mid check above holds because locations and lengths count UTF-16 units.
    EXPECT_EQ(transcription.segments[2].length, 2); // UTF-16 units
    EXPECT_DOUBLE_EQ(transcription.segments[1].timestamp, 0.8);
}

TEST(SpeechAudioBufferRecognitionRequestTest, BuffersFromAnotherThreadWakeTheConsumerAndStopAtTheEnd)
{
    SpeechAudioBufferRecognitionRequest request;
    std::thread capture([&] {
        request.append(AudioPCMBuffer({ 16000, 1 }, QList<float>(2048, 0.5f)));
        // This append comes after endAudio and is ignored, so both the consumer and framesAppended
        // see only the first 2048 frames.
        request.endAudio();
        request.append(AudioPCMBuffer({ 16000, 1 }, QList<float>(2048, 0.5f)));
    });
    qint64 frames = 0;
    bool ended = false;
    while (!ended) {
        // Each wait returns the buffers pending so far and whether the audio has ended; the loop
        // drains until it has.
        const auto pending = request.waitForAudio(10s);
        for (const auto& buffer : pending.buffers)
            frames += buffer.frameLength();
        ended = pending.ended;
    }
    capture.join();
    EXPECT_EQ(frames, 2048);
    EXPECT_EQ(request.framesAppended(), 2048);
}

// The consumer that follows the work ahead takes buffers without waiting
// while the capture thread appends: each buffer arrives once, in order.
TEST(SpeechAudioBufferRecognitionRequestTest, BuffersTakenWhileAnotherThreadAppendsArriveOnceInOrder)
{
    SpeechAudioBufferRecognitionRequest request;
    constexpr int count = 2000;
    std::thread capture([&] {
        request.setRecordingStart(1.5);
        for (int i = 0; i < count; ++i)
            request.append(AudioPCMBuffer({ 16000, 1 }, QList<float>(1 + i % 7, float(i))));
        request.endAudio();
    });
    QList<float> firsts;
    qint64 frames = 0;
    for (bool ended = false; !ended;) {
        const auto pending = request.takeAudio();
        for (const auto& buffer : pending.buffers) {
            firsts.append(buffer.sample(0, 0));
            frames += buffer.frameLength();
        }
        ended = pending.ended;
        // takeAudio does not block and may return nothing, so the loop yields to let the capture
        // thread append between takes.
        std::this_thread::yield();
    }
    capture.join();
    ASSERT_EQ(firsts.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(firsts[i], float(i)) << i;
    EXPECT_EQ(frames, request.framesAppended());
    EXPECT_EQ(request.recordingStart(), 1.5);
}

TEST(SpeechAudioBufferRecognitionRequestTest, WakeConsumerEndsAWaitWithoutAudio)
{
    SpeechAudioBufferRecognitionRequest request;
    std::thread waker([&] { request.wakeConsumer(); });
    // wakeConsumer ends the wait with no buffers and without the end flag, long before the
    // ten-minute limit.
    const auto pending = request.waitForAudio(10min);
    waker.join();
    EXPECT_TRUE(pending.buffers.isEmpty());
    EXPECT_FALSE(pending.ended);
}
