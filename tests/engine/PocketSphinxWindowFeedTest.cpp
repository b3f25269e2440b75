#include "engine/PocketSphinxWindowFeed.h"

#include "RealSpeechSupport.h"
#include "platform/audio/linux/SndfileAudioFiles.h"

#include <gtest/gtest.h>

using RealSpeech::testDataPath;

namespace {

std::vector<int16_t> samplesOf(const QList<float>& audio)
{
    std::vector<int16_t> samples;
    for (const float sample : audio)
        samples.push_back(int16_t(sample * 32767.0f));
    return samples;
}

std::unique_ptr<PocketSphinxDecoder> newDecoder()
{
    return PocketSphinxDecoder::create(
        *PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot()));
}

void expectSameStretches(const std::optional<PocketSphinxWindowFeed::Stretches>& actual,
    const std::optional<PocketSphinxWindowFeed::Stretches>& expected)
{
    ASSERT_TRUE(actual);
    ASSERT_TRUE(expected);
    ASSERT_EQ(actual->size(), expected->size());
    for (qsizetype i = 0; i < expected->size(); ++i) {
        EXPECT_EQ((*actual)[i].text, (*expected)[i].text) << i;
        EXPECT_EQ((*actual)[i].start, (*expected)[i].start) << i;
        EXPECT_EQ((*actual)[i].end, (*expected)[i].end) << i;
    }
}

} // namespace

// A window decoded as its samples arrive, in blocks of any size, by a decoder
// that has decoded other audio before, gives exactly what the window decoded
// at once by a new decoder gives: over digital silence and over hiss, with
// and without a voice heard earlier in the recording. Every sample is
// decoded as soon as it arrives.
TEST(PocketSphinxWindowFeedTest, AWindowDecodedAsItArrivesDecodesAsTheWholeWindowAtOnce)
{
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    const auto reader = SndfileAudioFiles().openFile(
        testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0870.wav"));
    const QList<float> other = reader->read(reader->length()).samples();
    const QList<float> quiet(12000, 0.0f);
    const QList<float> speech = quiet + phrase + phrase.mid(0, 20000) + quiet;
    const struct {
        const char* name;
        QList<float> audio;
    } windows[] = {
        { "over digital silence", speech },
        { "over hiss", RealSpeech::mixed(speech, RealSpeech::pinkNoise(speech.size(), -45, 9)) },
    };
    auto busy = newDecoder();
    ASSERT_TRUE(busy);
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    for (const auto& window : windows)
    for (const bool heardBefore : { false, true }) {
        SCOPED_TRACE(window.name);
        SCOPED_TRACE(heardBefore ? "a voice heard earlier" : "no voice heard earlier");
        const std::vector<int16_t> samples = samplesOf(window.audio);
        // The same speaker and microphone, earlier in the recording.
        const auto voice = heardBefore ? PocketSphinxDecoder::meanOf(*model, samples) : PocketSphinxDecoder::CepstralMean();
        const qint64 start = 48000;
        auto fresh = newDecoder();
        const auto atOnce = PocketSphinxWindowFeed(start, voice).finish(*fresh, samples);

        const std::vector<int16_t> before = samplesOf(other);
        ASSERT_TRUE(PocketSphinxWindowFeed(0).finish(*busy, before));
        PocketSphinxWindowFeed feed(start, voice);
        size_t arrived = 0;
        for (const size_t block : { 700, 5000, 13, 16000, 2400, 30001 }) {
            arrived = std::min(samples.size(), arrived + block);
            ASSERT_TRUE(feed.advance(*busy, std::span(samples).first(arrived)));
            // Nothing that has arrived waits for more.
            EXPECT_TRUE(feed.caughtUpWith(std::span(samples).first(arrived))) << arrived;
        }
        EXPECT_GT(feed.samplesUsed(), 16000);
        EXPECT_TRUE(feed.continuesWith(samples));
        expectSameStretches(feed.finish(*busy, samples), atOnce);
        ASSERT_FALSE(atOnce->isEmpty());
        EXPECT_EQ(RealSpeech::normalisedWords(atOnce->first().text).value(0), QStringLiteral("go"));
        EXPECT_GT(atOnce->first().start, start / 16000.0);
    }
}

// Finishing a window (a whole window a worker fell behind on, say) stops
// before the next piece once it is asked to, with no result, rather than
// decode the rest of the window first; unasked, it gives the window's result.
TEST(PocketSphinxWindowFeedTest, FinishingAWindowStopsBeforeTheNextPieceWhenAsked)
{
    const std::vector<int16_t> samples = samplesOf(RealSpeech::readRaw16(testDataPath("goforward.raw")));
    auto decoder = newDecoder();
    ASSERT_TRUE(decoder);
    int asked = 0;
    EXPECT_FALSE(PocketSphinxWindowFeed(0).finish(*decoder, samples, [&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_LT(decoder->longestUtteranceSeconds(), 0.5);
    auto fresh = newDecoder();
    ASSERT_TRUE(fresh);
    expectSameStretches(PocketSphinxWindowFeed(0).finish(*decoder, samples, [] { return false; }),
        PocketSphinxWindowFeed(0).finish(*fresh, samples));
}

// A feed given samples that differ from those it decoded cannot be finished with them.
TEST(PocketSphinxWindowFeedTest, AWindowWhoseDecodedSamplesChangedDoesNotContinueTheFeed)
{
    const std::vector<int16_t> samples = samplesOf(RealSpeech::readRaw16(testDataPath("goforward.raw")));
    auto decoder = newDecoder();
    ASSERT_TRUE(decoder);
    PocketSphinxWindowFeed feed(0);
    // The decoding has begun.
    ASSERT_TRUE(feed.advance(*decoder, std::span(samples).first(40000)));
    ASSERT_TRUE(feed.started());
    std::vector<int16_t> changed = samples;
    changed[20000] = int16_t(changed[20000] + 100);
    EXPECT_FALSE(feed.continuesWith(changed));
    EXPECT_FALSE(feed.continuesWith(std::span(samples).first(20000)));
    EXPECT_TRUE(feed.continuesWith(samples));
}

// A part that digital silence has ended (more of it than a window keeps) is
// decoded before the window ends, as the same window decoded at once. A
// sound after that silence belongs to the part: the decoding goes on with it
// and gives what that window decoded at once gives.
TEST(PocketSphinxWindowFeedTest, APartEndedByDigitalSilenceIsDecodedBeforeTheWindowEnds)
{
    // "go forward", then digital silence.
    std::vector<int16_t> window = samplesOf(RealSpeech::readRaw16(testDataPath("goforward.raw")).mid(7200, 11000));
    window.resize(window.size() + 8000, 0);
    std::vector<int16_t> complete = window;
    complete.resize(window.size() + 8000, 0);
    std::vector<int16_t> soundAfter = window;
    soundAfter.resize(window.size() + 800, 1600);
    soundAfter.resize(soundAfter.size() + 8000, 0);
    auto fresh = newDecoder();
    auto decoder = newDecoder();
    ASSERT_TRUE(fresh && decoder);
    for (const std::vector<int16_t>* ending : { &complete, &soundAfter }) {
        SCOPED_TRACE(ending == &complete ? "silence after" : "a sound after");
        const auto atOnce = PocketSphinxWindowFeed(0).finish(*fresh, *ending);
        PocketSphinxWindowFeed feed(0);
        ASSERT_TRUE(feed.advance(*decoder, window));
        EXPECT_TRUE(feed.started());
        EXPECT_TRUE(feed.caughtUpWith(window));
        ASSERT_TRUE(feed.continuesWith(*ending));
        expectSameStretches(feed.finish(*decoder, *ending), atOnce);
        ASSERT_FALSE(atOnce->isEmpty());
        EXPECT_EQ(RealSpeech::normalisedWords(atOnce->first().text).value(0), QStringLiteral("go"));
    }
}

// What a decoder heard before leaves no trace in a window's decoding: the
// front end's noise estimate that the window's cepstral mean is taken with
// starts afresh. A reused decoder once gave "olds" where a fresh one gave
// "oldest", for a read sentence under a microphone's hiss.
TEST(PocketSphinxWindowFeedTest, AWindowDecodesTheSameWhateverItsDecoderHeardBefore)
{
    auto read = [](const char* id) {
        const auto reader = SndfileAudioFiles().openFile(
            testDataPath(QStringLiteral("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(id)));
        return reader->read(reader->length()).samples();
    };
    const QList<float> sentence = read("0890");
    const std::vector<int16_t> window
        = samplesOf(RealSpeech::mixed(sentence, RealSpeech::pinkNoise(sentence.size(), -45, 5)));
    auto fresh = newDecoder();
    ASSERT_TRUE(fresh);
    const auto expected = PocketSphinxWindowFeed(0).finish(*fresh, window);
    const QList<float> other = read("0880");
    const struct {
        const char* name;
        QList<float> audio;
    } histories[] = {
        { "the same sentence without hiss", sentence },
        { "another sentence under hiss", RealSpeech::mixed(other, RealSpeech::pinkNoise(other.size(), -35, 3)) },
    };
    for (const auto& history : histories) {
        SCOPED_TRACE(history.name);
        auto decoder = newDecoder();
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(PocketSphinxWindowFeed(0).finish(*decoder, samplesOf(history.audio)));
        expectSameStretches(PocketSphinxWindowFeed(0).finish(*decoder, window), expected);
    }
}

// A window's decoding begins with its first tenth of a second, whether a
// voice was heard earlier in the recording or not (the model's own voice
// stands in for it).
TEST(PocketSphinxWindowFeedTest, AWindowsDecodingBeginsAtOnceWithOrWithoutAVoiceHeardEarlier)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    const auto reader = SndfileAudioFiles().openFile(
        testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0870.wav"));
    const std::vector<int16_t> other = samplesOf(reader->read(reader->length()).samples());
    const PocketSphinxDecoder::CepstralMean voice = PocketSphinxDecoder::meanOf(*model, other);
    auto decoder = newDecoder();
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(voice.isEmpty());
    EXPECT_TRUE(PocketSphinxDecoder::meanOf(*model, std::vector<int16_t>(16000, 0)).isEmpty());

    const std::vector<int16_t> samples = samplesOf(RealSpeech::readRaw16(testDataPath("goforward.raw")));
    const auto firstPieces = std::span(samples).first(8000);
    for (const PocketSphinxDecoder::CepstralMean& earlier : { voice, PocketSphinxDecoder::CepstralMean() }) {
        SCOPED_TRACE(earlier.isEmpty() ? "no voice heard earlier" : "a voice heard earlier");
        PocketSphinxWindowFeed feed(0, earlier);
        ASSERT_TRUE(feed.advance(*decoder, firstPieces));
        EXPECT_TRUE(feed.started());
        EXPECT_TRUE(feed.caughtUpWith(firstPieces.first(firstPieces.size() - 4800)));
    }
}


// The windows after a window hear its voice only when it holds speech: not
// when it holds seconds of music, chords, a piano or a tune, however loud,
// but when it holds a sentence.
TEST(PocketSphinxWindowFeedTest, OnlyAWindowThatHoldsSpeechPassesItsVoiceOn)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    const auto window = [](const QList<float>& sound) {
        const QList<float> quiet(8000, 0.0f);
        const QList<float> samples = quiet + sound + quiet;
        return samplesOf(RealSpeech::mixed(samples, RealSpeech::pinkNoise(samples.size(), -45, 13)));
    };
    for (const RealSpeech::Sound& sound : RealSpeech::pitchedSoundsWithoutVoice())
        EXPECT_TRUE(PocketSphinxWindowFeed::voiceOf(*model, window(sound.samples)).isEmpty()) << sound.name;
    const QList<float> phrase = RealSpeech::atLevel(RealSpeech::readRaw16(testDataPath("goforward.raw")), -25);
    EXPECT_FALSE(PocketSphinxWindowFeed::voiceOf(*model, window(phrase)).isEmpty());
}
