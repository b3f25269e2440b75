#include "core/AudioLevel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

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
