#include "platform/speech/linux/SpeechAudioConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

QList<float> sine(double frequency, double rate, qint64 frames, int channels)
{
    QList<float> samples(frames * channels);
    for (qint64 frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * channels + channel] = 0.5f * float(std::sin(2 * M_PI * frequency * double(frame) / rate));
    }
    return samples;
}

int zeroCrossings(const std::vector<int16_t>& samples)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings;
}

} // namespace

TEST(SpeechAudioConverterTest, SixteenKilohertzMonoIsOnlyScaledAndClipped)
{
    SpeechAudioConverter converter;
    std::vector<int16_t> out;
    converter.convert(AudioPCMBuffer({ 16000, 1 }, { 0.0f, 0.5f, -1.0f, 1.0f, 2.0f, -3.0f }), out);
    EXPECT_EQ(out, (std::vector<int16_t> { 0, 16384, -32767, 32767, 32767, -32767 }));
}

// A recording converted a buffer at a time into one vector (as the whole-file
// pass reads it) grows that vector as push_back() would, not by exactly each
// buffer: else every buffer copies all converted before it again.
TEST(SpeechAudioConverterTest, ARecordingConvertedBufferByBufferIsNotCopiedForEveryBuffer)
{
    SpeechAudioConverter converter;
    std::vector<int16_t> out;
    int grown = 0;
    for (int buffer = 0; buffer < 1000; ++buffer) {
        const size_t capacity = out.capacity();
        converter.convert(AudioPCMBuffer({ 16000, 1 }, QList<float>(160, 0.25f)), out);
        grown += out.capacity() != capacity ? 1 : 0;
    }
    EXPECT_EQ(out, std::vector<int16_t>(160'000, 8192));
    EXPECT_LE(grown, 20);
}

TEST(SpeechAudioConverterTest, OtherRatesAndChannelsBecomeSixteenKilohertzMonoKeepingPitch)
{
    struct Case {
        double rate;
        int channels;
    };
    for (const Case& c : { Case { 48000, 2 }, Case { 44100, 1 }, Case { 8000, 1 }, Case { 22050, 6 } }) {
        SCOPED_TRACE(c.rate);
        const qint64 frames = qint64(c.rate * 2); // two seconds of a 440 Hz tone
        const QList<float> samples = sine(440, c.rate, frames, c.channels);
        SpeechAudioConverter whole;
        std::vector<int16_t> all;
        whole.convert(AudioPCMBuffer({ c.rate, c.channels }, samples), all);
        EXPECT_NEAR(double(all.size()), 32000.0, 2.0);
        EXPECT_NEAR(zeroCrossings(all), 2 * 440 * 2, 4);

        // Fed in uneven pieces, the output is the same.
        SpeechAudioConverter pieces;
        std::vector<int16_t> streamed;
        qint64 at = 0;
        for (qint64 step = 1; at < frames; step = step * 3 % 4093 + 1) {
            const qint64 n = std::min(step, frames - at);
            pieces.convert(
                AudioPCMBuffer({ c.rate, c.channels }, samples.mid(at * c.channels, n * c.channels)), streamed);
            at += n;
        }
        ASSERT_EQ(streamed.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i)
            ASSERT_NEAR(streamed[i], all[i], 1) << "at " << i;
    }
}

// A sample that is not a number (or beyond any sound) is silence, or full
// scale, for that sample only: the samples after it come out as they would
// without it, at any rate and channel count.
TEST(SpeechAudioConverterTest, ASampleThatIsNotANumberSilencesOnlyItself)
{
    struct Case {
        double rate;
        int channels;
        float bad;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : { Case { 16000, 1, nan }, Case { 48000, 1, nan }, Case { 44100, 2, nan },
             Case { 8000, 1, nan }, Case { 48000, 1, -inf }, Case { 48000, 2, 3e38f } }) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bad);
        const qint64 frames = qint64(c.rate * 2);
        const QList<float> clean = sine(440, c.rate, frames, c.channels);
        QList<float> broken = clean;
        const qint64 badFrame = frames / 3;
        broken[badFrame * c.channels] = c.bad;

        std::vector<int16_t> expected;
        SpeechAudioConverter().convert(AudioPCMBuffer({ c.rate, c.channels }, clean), expected);
        std::vector<int16_t> out;
        SpeechAudioConverter converter;
        converter.convert(AudioPCMBuffer({ c.rate, c.channels }, broken.mid(0, frames / 2 * c.channels)), out);
        converter.convert(AudioPCMBuffer({ c.rate, c.channels }, broken.mid(frames / 2 * c.channels)), out);

        ASSERT_EQ(out.size(), expected.size());
        // The output samples that the bad one reaches: those between the
        // input before it and the end of the averaging window after it.
        const double step = c.rate / 16000;
        const double first = double(badFrame - 1) / step - 1;
        const double last = double(badFrame + std::ceil(step)) / step + 1;
        for (size_t i = 0; i < out.size(); ++i) {
            if (double(i) < first || double(i) > last)
                ASSERT_NEAR(out[i], expected[i], 1) << "at " << i;
        }
        // At the recogniser's own rate, that sample alone: silence.
        if (c.rate == 16000)
            EXPECT_EQ(out[size_t(badFrame)], 0);
    }
}
