#include "engine/PocketSphinxWindowDecoding.h"

#include "RealSpeechSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using RealSpeech::testDataPath;

namespace {

// Two windows of "go forward ten meters" to decode, with decoders of the model under `modelRoot`.
std::shared_ptr<PocketSphinxWindowDecoding> twoWindows(const QString& modelRoot, bool provided = true)
{
    auto decoding = std::make_shared<PocketSphinxWindowDecoding>();
    std::vector<int16_t> samples;
    for (const float sample : RealSpeech::readRaw16(testDataPath("goforward.raw")))
        samples.push_back(int16_t(sample * 32767.0f));
    const qint64 half = qint64(samples.size());
    decoding->bounds = { 0, half, 2 * half };
    decoding->left = { 0, 1 };
    decoding->results.resize(2);
    if (provided) {
        decoding->provide(0, samples);
        decoding->provide(1, samples);
    }
    decoding->decoders
        = std::make_shared<PocketSphinxDecoderPool>(*PocketSphinxModel::forLocale("en-US", modelRoot), 2);
    return decoding;
}

} // namespace

// Workers that start one at a time, each running to its end before the next
// is started (the slowest a thread pool can be): every planned worker starts,
// and the results end, with the stretches of every window or with the reason
// that none could be decoded.
TEST(PocketSphinxWindowDecodingTest, EveryPlannedWorkerStartsEvenWhenTheFirstEndsAtOnce)
{
    QTemporaryDir empty;
    for (const bool modelInstalled : { false, true }) {
        SCOPED_TRACE(modelInstalled);
        auto decoding = twoWindows(modelInstalled ? PocketSphinxModel::defaultModelRoot() : empty.path());
        int started = 0;
        decoding->startWorkers(3, [&](std::function<void()> work) {
            ++started;
            work();
        });
        ASSERT_EQ(started, 3);
        for (qsizetype window = 0; window < 2; ++window) {
            const auto stretches = decoding->take(window);
            if (!modelInstalled) {
                EXPECT_FALSE(stretches);
                continue;
            }
            ASSERT_TRUE(stretches) << window;
            ASSERT_EQ(stretches->size(), 1);
            EXPECT_EQ(RealSpeech::normalisedWords(stretches->first().text),
                QStringList({ "go", "forward", "ten", "meters" }));
        }
        EXPECT_EQ(decoding->failure(),
            modelInstalled ? std::nullopt
                           : std::optional<QString>(QStringLiteral("The speech recognition model could not be loaded.")));
    }
}

// A worker waiting for its window's samples holds no decoder: the pass that
// gives them may take the pool's only one meanwhile (to decode a window on
// its own), and the worker decodes with it once it is handed back.
TEST(PocketSphinxWindowDecodingTest, AWorkerWaitingForSamplesHoldsNoDecoder)
{
    auto decoding = twoWindows(PocketSphinxModel::defaultModelRoot(), false);
    decoding->decoders = std::make_shared<PocketSphinxDecoderPool>(
        *PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot()), 1);
    // Were the worker holding the only decoder, the pass would load a second
    // one after this wait.
    decoding->decoders->setLongestWait(std::chrono::milliseconds(1));
    std::thread worker;
    decoding->startWorkers(1, [&](std::function<void()> work) { worker = std::thread(std::move(work)); });
    auto passOwn = decoding->decoders->acquire();
    ASSERT_TRUE(passOwn);
    EXPECT_EQ(decoding->decoders->loadedCount(), 1);
    decoding->decoders->release(std::move(passOwn));
    std::vector<int16_t> samples;
    for (const float sample : RealSpeech::readRaw16(testDataPath("goforward.raw")))
        samples.push_back(int16_t(sample * 32767.0f));
    decoding->provide(0, samples);
    decoding->provide(1, samples);
    for (qsizetype window = 0; window < 2; ++window) {
        const auto stretches = decoding->take(window);
        EXPECT_TRUE(stretches && stretches->size() == 1) << window;
        if (stretches && !stretches->isEmpty()) {
            EXPECT_EQ(RealSpeech::normalisedWords(stretches->first().text),
                QStringList({ "go", "forward", "ten", "meters" }));
        }
    }
    worker.join();
    EXPECT_EQ(decoding->decoders->loadedCount(), 1);
}
