/*
 * Tests AudioLevel::measure, which maps the loudness of channel 0 of interleaved float samples to
 * 0–1, linear in decibels from −60 dB (0) to full scale (1). It also tests AudioLevel::Meter,
 * which gathers incoming blocks into spans of a fixed number of frames and returns one level for
 * each completed span. A NaN or infinite sample makes the level 0, so the result is never NaN.
 */
#include "core/AudioLevel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <optional>

TEST(AudioLevelTest, TheLevelIsLinearInDecibelsFromMinus60ToFullScaleOnChannelZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        QList<float> samples;
        int channelCount;
        double level;
    };
    // 0.01 is −40 dB, giving (−40 + 60) / 60 = 1/3; 0.1 is −20 dB, giving 2/3. The sign is ignored
    // and 3.0 is clipped to 1. With two channels, samples pair into frames and only the first of
    // each pair counts; an unpaired sample at the end is dropped.
    const Case cases[] = {
        { "silence", QList<float>(512, 0.0f), 1, 0 },
        { "-40 dB", QList<float>(512, 0.01f), 1, 1.0 / 3.0 },
        { "-20 dB", QList<float>(512, -0.1f), 1, 2.0 / 3.0 },
        { "full scale", QList<float>(512, 1.0f), 1, 1 },
        { "beyond full scale", QList<float>(512, 3.0f), 1, 1 },
        { "no frames", {}, 1, 0 },
        { "only channel 0 counts", { 0.1f, 1.0f, 0.1f, 1.0f }, 2, 2.0 / 3.0 },
        { "a trailing partial frame does not count", { 0.1f, 0.1f, 1.0f }, 2, 2.0 / 3.0 },
        { "less than one frame", { 1.0f }, 2, 0 },
        { "no channels", { 1.0f, 1.0f }, 0, 0 },
        { "a sample that is not a number", { 0.5f, nan, 0.5f }, 1, 0 },
        { "an infinite sample", { 0.5f, infinity }, 1, 0 },
    };
    for (const Case& c : cases) {
        const double level = AudioLevel::measure(c.samples, c.channelCount);
        EXPECT_FALSE(std::isnan(level)) << c.name;
        EXPECT_NEAR(level, c.level, 1e-6) << c.name;
    }
}

TEST(AudioLevelTest, AMeterGivesTheLevelOfEachSpanWhateverTheBlocksItCameIn)
{
    // A span of 2048 frames: -20 dB for its first half, -40 dB for its second.
    QList<float> stream(1024, 0.1f);
    stream.append(QList<float>(1024, 0.01f));
    const double spanLevel = AudioLevel::measure(stream, 1);
    // The stream now holds 5048 frames: two full 2048-frame spans, with 952 frames left, too few
    // for a third.
    stream.append(QList<float>(3000, 0.5f));
    const double loudLevel = AudioLevel::measure({ 0.5f }, 1);
    // Blocks of 2048, 512 and 1 end exactly at frame 2048; blocks of 300 first reach it at 2100.
    for (const qsizetype block : { qsizetype(2048), qsizetype(512), qsizetype(300), qsizetype(1) }) {
        SCOPED_TRACE(block);
        AudioLevel::Meter meter(2048);
        QList<double> levels;
        QList<qsizetype> endedAt;
        for (qsizetype at = 0; at < stream.size(); at += block) {
            if (const std::optional<double> level = meter.add(stream.mid(at, block), 1)) {
                levels.append(*level);
                // Records where the block that completed a span ended, clipped to the end of the
                // stream.
                endedAt.append(std::min(at + block, stream.size()));
            }
        }
        ASSERT_EQ(levels.size(), 2);
        // A block that overruns the span ends it with its whole self.
        EXPECT_LT(endedAt[0] - 2048, block);
        // Only the 300-frame blocks miss the 2048 boundary, so only they carry loud frames into
        // the first span.
        if (block == 300)
            EXPECT_GT(levels[0], spanLevel); // 2100 frames, the last 52 of them loud
        else
            EXPECT_NEAR(levels[0], spanLevel, 1e-4);
        // The second span holds only 0.5 samples, so it matches the level of a single 0.5 sample.
        EXPECT_NEAR(levels[1], loudLevel, 1e-4);
    }
    AudioLevel::Meter stereo(2);
    // One stereo frame out of a two-frame span, so the span is not done yet.
    EXPECT_EQ(stereo.add({ 0.1f, 1.0f }, 2), std::nullopt);
    // The first frame here completes the span and the trailing 0.5 is a partial frame, leaving
    // channel-0 samples 0.1 and 0.1 and a level of 2/3.
    EXPECT_NEAR(stereo.add({ 0.1f, 1.0f, 0.5f }, 2).value_or(-1), 2.0 / 3.0, 1e-6);
    AudioLevel::Meter broken(2);
    // Two mono frames complete the span at once, and the NaN forces 0.
    EXPECT_EQ(broken.add({ std::numeric_limits<float>::quiet_NaN(), 0.5f }, 1), 0);
    EXPECT_NEAR(broken.add({ 0.1f, 0.1f }, 1).value_or(-1), 2.0 / 3.0, 1e-6); // the next span is measured anew
}
