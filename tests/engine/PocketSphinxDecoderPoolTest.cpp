#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxWindowFeed.h"

#include "RealSpeechSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <future>
#include <thread>

namespace {

PocketSphinxModel englishModel()
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    EXPECT_TRUE(model && model->isInstalled());
    return *model;
}

} // namespace

// Two decoders are all the memory allows: a third task waits for one of them
// and is handed the very decoder that comes back, instead of loading another.
TEST(PocketSphinxDecoderPoolTest, ATaskBeyondTheLimitWaitsForADecoderHandedBack)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1);
    auto first = pool.acquire();
    auto second = pool.acquire();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.loadedCount(), 2);

    PocketSphinxDecoder* const handedBack = first.get();
    PocketSphinxDecoderPool::Lease third;
    std::thread waiting([&] { third = pool.acquire(); });
    pool.release(std::move(first));
    waiting.join();
    EXPECT_EQ(third.get(), handedBack);
    EXPECT_EQ(pool.loadedCount(), 2);
    EXPECT_EQ(pool.idleCount(), 0);
    pool.release(std::move(second));
    pool.release(std::move(third));
    EXPECT_EQ(pool.idleCount(), 2);
}

// A holder that leaves by an exception (memory running out in the middle of
// a window) gives its decoder back all the same: the pool frees it, as what
// it was doing is not known, and counts it returned, so that the next task
// loads one in its place at once instead of waiting for it.
TEST(PocketSphinxDecoderPoolTest, ADecoderWhoseHolderLeftByAnExceptionIsFreedAndCountedReturned)
{
    PocketSphinxDecoderPool pool(englishModel(), 1, 1);
    pool.setLongestWait(std::chrono::minutes(10));
    const auto holder = [&pool] {
        PocketSphinxDecoderPool::Lease lease = pool.acquire();
        if (lease)
            lease->startUtterance();
        throw std::bad_alloc();
    };
    EXPECT_THROW(holder(), std::bad_alloc);
    EXPECT_EQ(pool.loadedCount(), 0);
    EXPECT_EQ(pool.idleCount(), 0);
    EXPECT_TRUE(pool.isResting());

    auto next = std::async(std::launch::async, [&pool] { return pool.acquire(); });
    ASSERT_EQ(next.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    PocketSphinxDecoderPool::Lease lease = next.get();
    EXPECT_TRUE(lease);
    EXPECT_EQ(pool.loadedCount(), 1);
    pool.release(std::move(lease));
    EXPECT_EQ(pool.idleCount(), 1);
}

// A task beyond the limit loads no decoder of its own while the decoders
// handed out search their audio, however long that takes (a window on a busy
// machine): it gets the one handed back. Only when none of them searches
// for the longest wait (their holders all waiting on something) does it load
// one beyond the limit rather than wait for ever.
TEST(PocketSphinxDecoderPoolTest, ATaskBeyondTheLimitLoadsOneMoreOnlyWhenTheDecodersHandedOutDoNotSearch)
{
    PocketSphinxDecoderPool pool(englishModel(), 1, 1);
    pool.setLongestWait(std::chrono::milliseconds(300));
    auto busy = pool.acquire();
    ASSERT_TRUE(busy);
    PocketSphinxDecoder* const handedBack = busy.get();
    PocketSphinxDecoderPool::Lease waited;
    std::thread waiting([&] { waited = pool.acquire(); });
    // A search that lasts several of the waits: six seconds of a microphone's hiss.
    std::vector<int16_t> samples;
    for (const float sample : RealSpeech::pinkNoise(16000 * 6, -45, 4))
        samples.push_back(int16_t(sample * 32767.0f));
    EXPECT_TRUE(busy->decodeWhole(samples));
    pool.release(std::move(busy));
    waiting.join();
    EXPECT_EQ(waited.get(), handedBack);
    EXPECT_EQ(pool.loadedCount(), 1);

    // Held without searching: one more, beyond the limit.
    pool.setLongestWait(std::chrono::milliseconds(1));
    auto stuck = pool.acquire();
    ASSERT_TRUE(stuck);
    EXPECT_NE(stuck.get(), waited.get());
    EXPECT_EQ(pool.loadedCount(), 2);
    pool.release(std::move(waited));
    pool.release(std::move(stuck));
}

// At rest one decoder stays loaded; the others are freed, the second
// searches' too, but never while a decoder is in use (a dictation may need
// them again at once).
TEST(PocketSphinxDecoderPoolTest, RestFreesAllButTheRestingDecoderOnceNoneIsInUse)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1);
    auto first = pool.acquire();
    auto second = pool.acquire();
    auto twice = pool.secondSearches()->acquire();
    ASSERT_TRUE(first && second && twice);
    const auto activity = pool.activity();
    pool.release(std::move(second));
    pool.secondSearches()->release(std::move(twice));
    EXPECT_GT(pool.activity(), activity);
    EXPECT_FALSE(pool.isResting());
    EXPECT_FALSE(pool.rest());
    EXPECT_FALSE(pool.rest(false));
    EXPECT_EQ(pool.loadedCount(), 2);
    EXPECT_EQ(pool.secondSearches()->loadedCount(), 1);

    pool.release(std::move(first));
    EXPECT_FALSE(pool.isResting());
    EXPECT_TRUE(pool.rest());
    EXPECT_EQ(pool.loadedCount(), 1);
    EXPECT_EQ(pool.idleCount(), 1);
    EXPECT_EQ(pool.secondSearches()->loadedCount(), 0);
    EXPECT_TRUE(pool.isResting());
    EXPECT_FALSE(pool.rest());
    EXPECT_EQ(pool.loadedCount(), 1);
}

// Getting ready loads one decoder, once: a second call finds it idle.
TEST(PocketSphinxDecoderPoolTest, PrepareLoadsOneIdleDecoder)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1);
    pool.prepare();
    EXPECT_EQ(pool.idleCount(), 1);
    pool.prepare();
    EXPECT_EQ(pool.loadedCount(), 1);
    auto decoder = pool.acquire();
    EXPECT_TRUE(decoder);
    EXPECT_EQ(pool.loadedCount(), 1);
    pool.release(std::move(decoder));

    // A dictation about to need two gets its second beside the idle one,
    // and no third beyond the limit.
    pool.prepare(2);
    EXPECT_EQ(pool.idleCount(), 2);
    pool.prepare(3);
    EXPECT_EQ(pool.loadedCount(), 2);
}

// A decoder that has decoded a long utterance keeps the memory its search
// took: at rest it is freed and a new one loaded in its place, while one that
// decoded only short utterances is kept as it is. Nothing is freed while a
// decoder is in use.
TEST(PocketSphinxDecoderPoolTest, RestReplacesADecoderGrownByALongUtterance)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1, 1.0);
    const std::vector<int16_t> second(16000, 200); // one second of a low hum
    const std::vector<int16_t> half(8000, 200);

    auto first = pool.acquire();
    auto other = pool.acquire();
    ASSERT_TRUE(first && other);
    ASSERT_TRUE(first->decodeWhole(second));
    ASSERT_TRUE(other->decodeWhole(half) && other->decodeWhole(half));
    EXPECT_DOUBLE_EQ(first->longestUtteranceSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(other->longestUtteranceSeconds(), 0.5);
    PocketSphinxDecoder* const briefOne = other.get();
    pool.release(std::move(first));
    EXPECT_FALSE(pool.rest());
    pool.release(std::move(other));

    // The grown one goes, the other stays as it is.
    EXPECT_TRUE(pool.rest());
    EXPECT_EQ(pool.loadedCount(), 1);
    EXPECT_TRUE(pool.isResting());
    auto kept = pool.acquire();
    EXPECT_EQ(kept.get(), briefOne);
    ASSERT_TRUE(kept->startUtterance() && kept->process(second) && kept->endUtterance());
    pool.release(std::move(kept));
    EXPECT_FALSE(pool.isResting());

    // The resting decoder itself grew: a new one takes its place.
    EXPECT_TRUE(pool.rest());
    EXPECT_EQ(pool.loadedCount(), 1);
    EXPECT_EQ(pool.idleCount(), 1);
    EXPECT_TRUE(pool.isResting());
    auto fresh = pool.acquire();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->longestUtteranceSeconds(), 0.0);
    pool.release(std::move(fresh));
}

// A dictation that starts right after a long one gets a new decoder for its
// second task in place of the grown one, and its first task the least grown.
TEST(PocketSphinxDecoderPoolTest, GettingReadyReplacesAGrownIdleDecoderUnlessItIsTheOnlyOne)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1, 1.0);
    const std::vector<int16_t> second(16000, 200);
    auto grownOne = pool.acquire();
    ASSERT_TRUE(grownOne && grownOne->decodeWhole(second));
    pool.release(std::move(grownOne));
    pool.prepare(1);
    EXPECT_EQ(pool.loadedCount(), 1);
    EXPECT_EQ(pool.idleCount(), 1);

    pool.prepare(2);
    EXPECT_EQ(pool.loadedCount(), 2);
    auto first = pool.acquire();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->longestUtteranceSeconds(), 0.0);
    pool.release(std::move(first));

    // Its first task already holds the least grown one.
    auto live = pool.acquire();
    auto other = pool.acquire();
    ASSERT_TRUE(live && other && other->decodeWhole(second));
    pool.release(std::move(other));
    pool.prepare(2);
    EXPECT_EQ(pool.loadedCount(), 2);
    EXPECT_EQ(pool.idleCount(), 1);
    auto replacement = pool.acquire();
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->longestUtteranceSeconds(), 0.0);
    pool.release(std::move(replacement));
    pool.release(std::move(live));
}

// A task cancelled in the middle of its utterance hands its decoder back
// unfinished: a short utterance is ended and the decoder kept, a long one is
// freed with its decoder rather than searched again.
TEST(PocketSphinxDecoderPoolTest, AnUnfinishedLongUtteranceIsFreedWithItsDecoder)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1, 1.0);
    const std::vector<int16_t> half(8000, 200);
    auto decoder = pool.acquire();
    ASSERT_TRUE(decoder && decoder->startUtterance() && decoder->process(half));
    PocketSphinxDecoder* const kept = decoder.get();
    pool.release(std::move(decoder));
    EXPECT_EQ(pool.idleCount(), 1);

    decoder = pool.acquire();
    EXPECT_EQ(decoder.get(), kept);
    EXPECT_FALSE(decoder->inUtterance());
    ASSERT_TRUE(decoder->startUtterance() && decoder->process(half) && decoder->process(half));
    pool.release(std::move(decoder));
    EXPECT_EQ(pool.loadedCount(), 0);
    EXPECT_TRUE(pool.isResting());
    decoder = pool.acquire();
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->longestUtteranceSeconds(), 0.0);
    pool.release(std::move(decoder));
}

TEST(PocketSphinxDecoderPoolTest, AMissingModelGivesNoDecoderAndNoWait)
{
    const auto model = PocketSphinxModel::forLocale("en-US", QStringLiteral("/nonexistent"));
    ASSERT_TRUE(model);
    PocketSphinxDecoderPool pool(*model, 1, 1);
    EXPECT_FALSE(pool.acquire());
    // The failed load gave its place back: the next ask fails too instead of waiting.
    EXPECT_FALSE(pool.acquire());
    pool.prepare();
    EXPECT_EQ(pool.loadedCount(), 0);
    EXPECT_TRUE(pool.isResting());
}

// The voice every recording starts from is the model's own starting mean,
// weighing as much as a voice heard before may, with the decoders that
// search twice too: a window with no voice heard before it decodes as one
// after that voice.
TEST(PocketSphinxDecoderPoolTest, TheVoiceRecordingsStartFromIsTheModelsOwn)
{
    PocketSphinxDecoderPool pool(englishModel());
    auto decoder = pool.acquire();
    auto twice = pool.secondSearches()->acquire();
    ASSERT_TRUE(decoder && twice);
    // The model's -cmninit.
    const PocketSphinxDecoder::CepstralMean modelVoice { { 41.00f, -5.29f, -0.12f, 5.09f, 2.48f, -4.07f, -1.37f,
                                                             -1.78f, -5.08f, -2.05f, -6.45f, -1.42f, 1.17f },
        PocketSphinxDecoder::framesHeardBefore };
    std::vector<int16_t> samples;
    for (const float sample : RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")))
        samples.push_back(int16_t(sample * 32767.0f));
    for (PocketSphinxDecoder* searcher : { decoder.get(), twice.get() }) {
        const auto text = [&](const PocketSphinxDecoder::CepstralMean& earlier) {
            QStringList texts;
            for (const PocketSphinxDecoder::Stretch& stretch :
                PocketSphinxWindowFeed(0, earlier).finish(*searcher, samples).value_or(PocketSphinxWindowFeed::Stretches()))
                texts.append(QStringLiteral("%1 %2 %3").arg(stretch.text).arg(stretch.start).arg(stretch.end));
            return texts.join(QStringLiteral(", ")).toStdString();
        };
        const std::string fromNothing = text({});
        EXPECT_FALSE(fromNothing.empty());
        EXPECT_EQ(fromNothing, text(modelVoice));
    }
    pool.release(std::move(decoder));
    pool.secondSearches()->release(std::move(twice));
}

// Right after a dictation only the decoders beyond the resting one go, the
// most grown first; the resting one stays however grown, so that a dictation
// that follows at once takes it rather than wait for a new one to load. A
// full rest renews it.
TEST(PocketSphinxDecoderPoolTest, RestWithoutRenewingFreesTheSurplusAndKeepsTheGrownRestingDecoder)
{
    PocketSphinxDecoderPool pool(englishModel(), 2, 1, 1.0);
    const std::vector<int16_t> second(16000, 200);
    const std::vector<int16_t> longer(24000, 200);
    auto first = pool.acquire();
    auto other = pool.acquire();
    ASSERT_TRUE(first && other);
    ASSERT_TRUE(first->decodeWhole(second) && other->decodeWhole(longer));
    PocketSphinxDecoder* const lessGrown = first.get();
    pool.release(std::move(first));
    pool.release(std::move(other));

    EXPECT_TRUE(pool.rest(false));
    EXPECT_EQ(pool.loadedCount(), 1);
    EXPECT_FALSE(pool.isResting()); // still grown
    EXPECT_FALSE(pool.rest(false));
    auto next = pool.acquire();
    EXPECT_EQ(next.get(), lessGrown);
    pool.release(std::move(next));

    EXPECT_TRUE(pool.rest());
    EXPECT_TRUE(pool.isResting());
    auto fresh = pool.acquire();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->longestUtteranceSeconds(), 0.0);
    pool.release(std::move(fresh));
}
