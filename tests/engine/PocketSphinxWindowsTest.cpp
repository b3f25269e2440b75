#include "engine/PocketSphinxWindows.h"

#include "RealSpeechSupport.h"

#include <gtest/gtest.h>

using RealSpeech::testDataPath;

TEST(PocketSphinxWindowsTest, WindowsAreCutAtTheQuietestMomentAndNeverExceedTheMaximum)
{
    // 70 seconds of loud noise with a quiet half second at 24.5 s.
    std::vector<int16_t> samples(70 * 16000);
    uint32_t seed = 1;
    for (auto& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        sample = int16_t(int(seed >> 16) % 20000 - 10000);
    }
    std::fill(samples.begin() + 24 * 16000 + 8000, samples.begin() + 25 * 16000, int16_t(0));
    const QList<qint64> cuts = PocketSphinxWindows::windowCuts(samples, 30);
    ASSERT_GE(cuts.size(), 2);
    EXPECT_GE(cuts[0], 24 * 16000 + 8000);
    EXPECT_LE(cuts[0], 25 * 16000);
    qint64 start = 0;
    for (qint64 cut : cuts) {
        EXPECT_GT(cut, start);
        EXPECT_LE(cut - start, 30 * 16000);
        start = cut;
    }
    EXPECT_LE(qint64(samples.size()) - start, 30 * 16000);
    EXPECT_TRUE(PocketSphinxWindows::windowCuts(std::span(samples).first(30 * 16000), 30, 30).isEmpty());

    // While the recording is written, the open window's settled samples
    // never reach past the cut that ends it, even where it outgrows the
    // maximum: at most its last half second waits.
    for (qint64 length = 0; length <= qint64(samples.size()); length += 4000) {
        const QList<qint64> early = PocketSphinxWindows::windowCuts(std::span(samples).first(size_t(length)), 30);
        ASSERT_EQ(early, cuts.first(early.size())) << length;
        const qint64 open = early.isEmpty() ? 0 : early.last();
        const qint64 end = early.size() < cuts.size() ? cuts[early.size()] : qint64(samples.size());
        const qint64 settled = PocketSphinxWindows::settledLength(
            std::span(samples).subspan(size_t(open), size_t(length - open)), 30);
        EXPECT_LE(open + settled, end) << length;
        EXPECT_GE(settled, std::min<qint64>(length - open, 30 * 16000 - 8000) - 2560) << length;
    }
}

// Real speech (about -30 dBFS) with pauses, over silence, a faint white hiss
// and the pink hiss of a real microphone 15 dB below the speech: windows are
// cut early in the pauses once they are two seconds long, a trailing pause is
// a window of its own, and a recording being written is cut where the
// finished one is.
TEST(PocketSphinxWindowsTest, WindowsAreCutInPausesTheSameWayWhileTheRecordingGrows)
{
    // "go forward ten meters" without the quiet before and after it.
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw")).mid(7200, 32800);
    const qint64 phraseLength = phrase.size();
    const qint64 pause = 16000; // one second
    // Phrase, pause, phrase, short pause (0.1 s), phrase, pause.
    const QList<float> audio = phrase + QList<float>(pause, 0.0f) + phrase + QList<float>(1600, 0.0f) + phrase
        + QList<float>(pause, 0.0f);
    QList<float> whiteHiss(audio.size());
    uint32_t seed = 7;
    for (float& sample : whiteHiss) {
        seed = seed * 1664525u + 1013904223u;
        sample = 0.003f * (float(seed >> 16) / 32768.0f - 1.0f);
    }
    // Under a hiss 15 dB below the speech, the fading end of the last word
    // lies at the noise floor: the pause may start up to 0.05 seconds early.
    const struct {
        const char* name;
        QList<float> noise;
        qint64 early;
    } floors[] = {
        { "silence", QList<float>(audio.size(), 0.0f), 0 },
        { "white hiss at -55 dBFS", whiteHiss, 0 },
        { "pink hiss at -45 dBFS", RealSpeech::pinkNoise(audio.size(), -45), 800 },
    };
    for (const auto& floor : floors) {
        SCOPED_TRACE(floor.name);
        const QList<float> noisy = RealSpeech::mixed(audio, floor.noise);
        std::vector<int16_t> samples(size_t(noisy.size()));
        for (qsizetype i = 0; i < noisy.size(); ++i)
            samples[size_t(i)] = int16_t(noisy[i] * 32767.0f);

        const QList<qint64> cuts = PocketSphinxWindows::windowCuts(samples);
        // The two long pauses are cut early on; the short one is no pause.
        ASSERT_EQ(cuts.size(), 2) << cuts.size();
        EXPECT_EQ(PocketSphinxWindows::firstCut(samples), cuts.first());
        EXPECT_GT(cuts[0], phraseLength - floor.early);
        EXPECT_LT(cuts[0], phraseLength + 8000);
        const qint64 lastPause = qint64(samples.size()) - pause;
        EXPECT_GT(cuts[1], lastPause - floor.early);
        EXPECT_LT(cuts[1], lastPause + 8000);

        // The open window's settled samples never reach past its cut; while
        // it ends in speech they are all settled, and in a pause at most
        // the first 0.15 seconds of quiet wait.
        int allSettled = 0;
        for (qint64 length = 0; length <= qint64(samples.size()); length += 160) {
            const QList<qint64> early
                = PocketSphinxWindows::windowCuts(std::span(samples).first(size_t(length)));
            ASSERT_LE(early.size(), cuts.size()) << length;
            EXPECT_EQ(early, cuts.first(early.size())) << length;
            const qint64 start = early.isEmpty() ? 0 : early.last();
            const qint64 end = early.size() < cuts.size() ? cuts[early.size()] : qint64(samples.size());
            const qint64 settled = PocketSphinxWindows::settledLength(
                std::span(samples).subspan(size_t(start), size_t(length - start)));
            EXPECT_LE(start + settled, end) << length;
            EXPECT_GE(settled, length - start - 2560) << length;
            allSettled += settled == length - start ? 1 : 0;
        }
        EXPECT_GT(allSettled, qint64(samples.size()) / 160 / 2);
    }
}

// Speech whose gaps are all shorter than a pause (0.1 seconds, under a
// microphone's hiss) is cut in gaps between its words once a window is ten
// seconds long, not only when it would outgrow the maximum, and the same
// while it is written.
TEST(PocketSphinxWindowsTest, ALongWindowIsCutInAGapBetweenWords)
{
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw")).mid(7200, 32800);
    const qint64 gap = 1600;
    QList<float> audio;
    QList<qint64> gapStarts;
    for (int i = 0; i < 12; ++i) {
        audio += phrase;
        gapStarts.append(audio.size());
        audio += QList<float>(gap, 0.0f);
    }
    const QList<float> noisy = RealSpeech::mixed(audio, RealSpeech::pinkNoise(audio.size(), -45));
    std::vector<int16_t> samples(size_t(noisy.size()));
    for (qsizetype i = 0; i < noisy.size(); ++i)
        samples[size_t(i)] = int16_t(noisy[i] * 32767.0f);

    // Without the gaps' cuts: one window of 26 seconds.
    const QList<qint64> cuts = PocketSphinxWindows::windowCuts(samples);
    ASSERT_GE(cuts.size(), 2);
    qint64 start = 0;
    for (const qint64 cut : cuts) {
        // In a gap, which the fading end of the word before, at the noise
        // floor, may start early.
        EXPECT_TRUE(std::any_of(gapStarts.begin(), gapStarts.end(),
            [&](qint64 gapStart) { return cut > gapStart - 2400 && cut < gapStart + gap; }))
            << cut;
        EXPECT_LT(cut - start, 15 * 16000) << cut;
        start = cut;
    }
    for (qint64 length = 0; length <= qint64(samples.size()); length += 1600) {
        const QList<qint64> early = PocketSphinxWindows::windowCuts(std::span(samples).first(size_t(length)));
        ASSERT_LE(early.size(), cuts.size()) << length;
        EXPECT_EQ(early, cuts.first(early.size())) << length;
    }
}
