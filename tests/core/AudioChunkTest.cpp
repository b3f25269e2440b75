/*
 * Tests AudioChunk::plan, which cuts a recording into consecutive core spans of a fixed length,
 * widens each by an overlap on both sides and clips it to the recording. Brace initialisers list
 * index, range start, range end, core start and core end, the same order PrintTo uses. Invalid or
 * overflowing arguments must give an empty plan.
 */
#include "core/AudioChunk.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

// Lets gtest print a chunk readably in failure messages.
void PrintTo(const AudioChunk& c, std::ostream* os)
{
    *os << "#" << c.index << " range " << c.start << "-" << c.end << " core " << c.coreStart << "-" << c.coreEnd;
}

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(AudioChunkTest, PlanCutsTheRecordingIntoOverlappingPieces)
{
    struct Case {
        double duration;
        QList<AudioChunk> expected;
    };
    // Called with only a duration, plan acts as a 30 s core with 1 s of overlap. For example, 65 s
    // gives cores 0–30, 30–60 and 60–65, each range reaching 1 s past its core but never below 0
    // or past 65. Even 30.5 s needs a second piece for its last half second.
    const Case cases[] = {
        { 65, { { 0, 0, 31, 0, 30 }, { 1, 29, 61, 30, 60 }, { 2, 59, 65, 60, 65 } } },
        { 60, { { 0, 0, 31, 0, 30 }, { 1, 29, 60, 30, 60 } } },
        { 30, { { 0, 0, 30, 0, 30 } } },
        { 30.5, { { 0, 0, 30.5, 0, 30 }, { 1, 29, 30.5, 30, 30.5 } } },
        { 0.5, { { 0, 0, 0.5, 0, 0.5 } } },
        { 1e-300, { { 0, 0, 1e-300, 0, 1e-300 } } },
        { 30.4, { { 0, 0, 30.4, 0, 30 }, { 1, 29, 30.4, 30, 30.4 } } },
        { 90, { { 0, 0, 31, 0, 30 }, { 1, 29, 61, 30, 60 }, { 2, 59, 90, 60, 90 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioChunk::plan(c.duration), c.expected) << "duration " << c.duration;
}

TEST(AudioChunkTest, PlanWithOtherCoreDurationsAndOverlaps)
{
    // With no overlap, each range equals its core.
    EXPECT_EQ(AudioChunk::plan(25, 10, 0),
        QList<AudioChunk>({ { 0, 0, 10, 0, 10 }, { 1, 10, 20, 10, 20 }, { 2, 20, 25, 20, 25 } }));
    // An overlap of 15 with a core of 10: piece 2 reaches back to 20 − 15 = 5, and every end is
    // clipped to 25.
    EXPECT_EQ(AudioChunk::plan(25, 10, 15),
        QList<AudioChunk>({ { 0, 0, 25, 0, 10 }, { 1, 0, 25, 10, 20 }, { 2, 5, 25, 20, 25 } }));
    // An endless overlap makes every piece the whole recording.
    EXPECT_EQ(AudioChunk::plan(15, 10, infinity), QList<AudioChunk>({ { 0, 0, 15, 0, 10 }, { 1, 0, 15, 10, 15 } }));
    // A core longer than the recording, even an endless one.
    EXPECT_EQ(AudioChunk::plan(5, 100, 1), QList<AudioChunk>({ { 0, 0, 5, 0, 5 } }));
    EXPECT_EQ(AudioChunk::plan(5, infinity, 1), QList<AudioChunk>());
}

TEST(AudioChunkTest, CoreStartsAreProductsSoLongPlansDoNotDrift)
{
    // 1000 s in cores of 0.1 s makes 10000 pieces.
    const QList<AudioChunk> chunks = AudioChunk::plan(1000, 0.1, 0);
    ASSERT_EQ(chunks.size(), 10000);
    for (const AudioChunk& c : chunks) {
        // Exact equality with index × 0.1 holds only if each start is computed as a product, not
        // by adding 0.1 again and again.
        EXPECT_EQ(c.coreStart, static_cast<double>(c.index) * 0.1);
        EXPECT_LT(c.coreStart, c.coreEnd);
        EXPECT_LE(c.start, c.coreStart);
        EXPECT_GE(c.end, c.coreEnd);
    }
    // The last core is clipped exactly to the duration.
    EXPECT_EQ(chunks.last().coreEnd, 1000);
}

TEST(AudioChunkTest, NoPieceStartsAtTheEndOfTheRecording)
{
    // 0.1 * 3 rounds to exactly this duration while the quotient rounds above 3;
    // a fourth piece would start at the end and hold no audio.
    const double duration = 0.1 * 3;
    // Guards the premise: the test means something only while the quotient rounds above 3.
    ASSERT_GT(std::ceil(duration / 0.1), 3);
    const QList<AudioChunk> chunks = AudioChunk::plan(duration, 0.1, 0);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks.last().coreEnd, duration);
    for (const AudioChunk& c : chunks)
        EXPECT_LT(c.start, c.end);
}

TEST(AudioChunkTest, InvalidOrUnholdableParametersGiveAnEmptyPlan)
{
    struct Case {
        double duration, coreDuration, overlap;
    };
    // Zero, negative zero, negative, infinite and NaN durations; zero, negative and NaN cores;
    // negative overlaps, even by 1e-9, and NaN overlaps.
    const Case cases[] = {
        { 0, 30, 1 }, { -0.0, 30, 1 }, { -5, 30, 1 }, { infinity, 30, 1 }, { -infinity, 30, 1 }, { notANumber, 30, 1 },
        { 60, 0, 1 }, { 60, -30, 1 }, { 60, notANumber, 1 }, { 60, 30, -1 }, { 60, 30, -1e-9 }, { 60, 30, notANumber },
        // Piece counts beyond any integer or any list: never undefined behaviour.
        { 1e300, 30, 1 }, { std::numeric_limits<double>::max(), 30, 1 },
        { std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1 },
        { 1, std::numeric_limits<double>::denorm_min(), 1 }, // the quotient is infinite
        { 9.3e18, 1, 1 }, // just beyond 2^63
        { 9223372036854775808.0, 1, 1 }, // exactly 2^63
        { 1e18, 1, 1 }, // fits an integer, not a list
    };
    // Every case must give an empty list. For example, 1e18 s with a 1 s core is 1e18 pieces, a
    // count that a 64-bit integer holds but no list could.
    for (const Case& c : cases)
        EXPECT_EQ(AudioChunk::plan(c.duration, c.coreDuration, c.overlap), QList<AudioChunk>())
            << c.duration << " / " << c.coreDuration << " overlap " << c.overlap;
}
