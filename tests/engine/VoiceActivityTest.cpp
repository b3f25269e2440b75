#include "engine/VoiceActivity.h"

#include "RealSpeechSupport.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<int16_t> decoderSamples(const QList<float>& samples)
{
    std::vector<int16_t> converted;
    SpeechAudioConverter().convert(AudioPCMBuffer({ 16000, 1 }, samples), converted);
    return converted;
}

QList<float> readAll(const QString& path)
{
    auto reader = SndfileAudioFiles().openFile(path);
    return reader->read(reader->length()).samples();
}

} // namespace

TEST(VoiceActivityTest, SteadySoundAndClicksHoldNoVoiceAtAnyLevel)
{
    for (const RealSpeech::Sound& sound : RealSpeech::soundsWithoutVoice(10)) {
        for (const double gain : { 1.0, 0.1, 0.01 }) {
            QList<float> samples = sound.samples;
            for (float& sample : samples)
                sample *= float(gain);
            const VoiceActivity activity(decoderSamples(samples));
            EXPECT_EQ(activity.voicedSeconds(), 0) << sound.name << " at " << gain;
            EXPECT_FALSE(activity.heardBetween(0, 10)) << sound.name << " at " << gain;
            EXPECT_TRUE(activity.voicedParts(0.05, 0.4).isEmpty()) << sound.name << " at " << gain;
        }
    }
}

// Speech is heard loud and quiet, under a microphone's hiss and over hum:
// nearly all of the time its words take.
TEST(VoiceActivityTest, SpeechIsHeardLoudQuietUnderHissAndOverHum)
{
    QTemporaryDir dir;
    const QString festival = RealSpeech::synthesise(
        "The weather today is warm and sunny with a light breeze from the west.", dir.path(), "weather");
    struct Speech {
        const char* name;
        QList<float> samples;
        double wordSeconds; // how long its words take
    };
    QList<Speech> speeches {
        { "goforward", RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")), 1.6 },
        { "librivox",
            readAll(RealSpeech::testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0870.wav")), 6.0 },
    };
    if (!festival.isEmpty())
        speeches.append({ "festival", readAll(festival), 3.5 });
    for (const Speech& speech : speeches) {
        const qsizetype count = speech.samples.size();
        QList<float> hum = RealSpeech::soundsWithoutVoice(double(count) / 16000 + 1).at(1).samples.first(count);
        const std::pair<const char*, QList<float>> conditions[] = {
            { "at -20 dBFS", RealSpeech::atLevel(speech.samples, -20) },
            { "at -45 dBFS", RealSpeech::atLevel(speech.samples, -45) },
            { "at -35 dBFS under -45 dBFS hiss",
                RealSpeech::mixed(RealSpeech::atLevel(speech.samples, -35), RealSpeech::pinkNoise(count, -45, 3)) },
            { "at -25 dBFS over -30 dBFS hum",
                RealSpeech::mixed(RealSpeech::atLevel(speech.samples, -25), RealSpeech::atLevel(hum, -30)) },
        };
        for (const auto& [condition, samples] : conditions) {
            const VoiceActivity activity(decoderSamples(samples), true);
            EXPECT_GE(activity.voicedSeconds(), 0.3 * speech.wordSeconds) << speech.name << " " << condition;
            // Its vowels are pitched.
            EXPECT_GE(activity.pitchedSeconds(), 0.5 * activity.voicedSeconds()) << speech.name << " " << condition;
            double spoken = 0;
            for (const auto& [from, to] : activity.voicedParts(0.5, 0.4, 0.2))
                spoken += to - from;
            EXPECT_GE(spoken, 0.6 * speech.wordSeconds) << speech.name << " " << condition;
        }
    }
}

// Door slams, keyboard clatter, coughs and music come and go as a voice
// does; a slam's ringing and music are pitched, but none holds half a second
// of voice of which a fifth of a second is pitched.
TEST(VoiceActivityTest, SoundsThatComeAndGoHoldNoPitchedVoiceForLong)
{
    for (const RealSpeech::Sound& sound : RealSpeech::soundsThatComeAndGo(10)) {
        for (const double gain : { 1.0, 0.1 }) {
            QList<float> samples = sound.samples;
            for (float& sample : samples)
                sample *= float(gain);
            const VoiceActivity activity(decoderSamples(samples), true);
            EXPECT_TRUE(activity.voicedParts(0.5, 0.4, 0.2).isEmpty()) << sound.name << " at " << gain;
        }
    }
    // Coughs are voice by their loudness alone, but hold no pitch.
    const VoiceActivity coughs(decoderSamples(RealSpeech::soundsThatComeAndGo(10).at(2).samples), true);
    EXPECT_GE(coughs.voicedSeconds(), 1.0);
    EXPECT_EQ(coughs.pitchedSeconds(), 0);
    // Without measuring the pitch, none of it counts.
    const QList<float> phrase = RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw"));
    EXPECT_EQ(VoiceActivity(decoderSamples(phrase)).pitchedSeconds(), 0);
}

TEST(VoiceActivityTest, OnlyStretchesAndWordsWhereAVoiceIsHeardAreKept)
{
    // Half a second of hiss, "go forward ten meters" (0.46 to 2.12 s into
    // it), and two more seconds of the hiss.
    const QList<float> phrase = RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw"));
    const QList<float> hiss = RealSpeech::pinkNoise(16000 * 5, -45, 4);
    QList<float> samples = hiss.first(8000) + phrase;
    samples += hiss.mid(8000, 16000 * 5 - samples.size());
    samples = RealSpeech::mixed(samples, hiss);
    const VoiceActivity activity(decoderSamples(samples));
    const double offset = 100; // where the audio lies in its recording
    const QList<PocketSphinxDecoder::Stretch> stretches {
        { "in the hiss before", offset + 0.05, offset + 0.3 },
        { "go forward", offset + 0.96, offset + 1.8 },
        { "ten meters", offset + 1.9, offset + 2.62 },
        { "in the hiss after", offset + 3.6, offset + 4.4 },
    };
    const QList<PocketSphinxDecoder::Stretch> kept = activity.voicedStretches(stretches, offset);
    QStringList texts;
    for (const auto& stretch : kept)
        texts.append(stretch.text);
    EXPECT_EQ(texts, QStringList({ "go forward", "ten meters" }));

    const QList<SpeechTranscription::Word> words {
        { "hiss", offset + 0.1, 0.2 },
        { "go", offset + 0.96, 0.2 },
        { "meters", offset + 2.2, 0.4 },
        { "after", offset + 3.7, 0.5 },
    };
    QStringList within;
    for (const auto& word : VoiceActivity::wordsWithin(words, kept))
        within.append(word.text);
    EXPECT_EQ(within, QStringList({ "go", "meters" }));

    // The phrase is one stretch of voice, between its first and last words.
    const QList<std::pair<double, double>> parts = activity.voicedParts(0.5, 0.4);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_NEAR(parts[0].first, 0.96, 0.15);
    EXPECT_NEAR(parts[0].second, 2.62, 0.15);
}

// The pitch of a voice never holds still; the ringing of a slam, a plucked
// string, a piano, chords and music hold theirs: the stretches the decoder
// finds in them give no words, whatever their level under a microphone's
// hiss, while speech keeps its own.
TEST(VoiceActivityTest, APitchThatHoldsStillIsNoVoice)
{
    const auto underHiss = [](const QList<float>& samples, double gain) {
        QList<float> scaled = QList<float>(8000, 0.0f) + samples + QList<float>(8000, 0.0f);
        for (float& sample : scaled)
            sample *= float(gain);
        return RealSpeech::mixed(scaled, RealSpeech::pinkNoise(scaled.size(), -45, 5));
    };
    QList<RealSpeech::Sound> sounds = RealSpeech::pitchedSoundsWithoutVoice();
    for (const RealSpeech::Sound& sound : RealSpeech::soundsBesideSpeech()) {
        if (QLatin1String(sound.name) == "door slam" || QLatin1String(sound.name) == "plucked tune")
            sounds.append(sound);
    }
    for (const RealSpeech::Sound& sound : sounds) {
        // A door that rings in two modes at once moves its pitch as their
        // levels change: it is rung (see below), not steady.
        if (QLatin1String(sound.name) == "slam ringing in two modes")
            continue;
        for (const double gain : { 1.0, 0.3 }) {
            const QList<float> samples = underHiss(sound.samples, gain);
            const double seconds = double(samples.size()) / 16000;
            const VoiceActivity activity(decoderSamples(samples), true);
            // Too little of a faint short slam is pitched to measure: the
            // rule leaves it alone.
            const std::optional<double> steady = activity.steadyPitchShare(0, seconds);
            if (!steady) {
                EXPECT_EQ(QLatin1String(sound.name), "slam ringing low and short") << gain;
                continue;
            }
            EXPECT_GT(*steady, VoiceActivity::mostSteadyShare) << sound.name << " at " << gain;
            EXPECT_TRUE(activity.voicedStretches({ { "words", 0, seconds } }, 0).isEmpty()) << sound.name << " at " << gain;
        }
    }

    QTemporaryDir dir;
    QList<std::pair<QString, QList<float>>> speeches {
        { "goforward", RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")) },
        { "librivox", readAll(RealSpeech::testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0920.wav")) },
    };
    const QString festival = RealSpeech::synthesise(
        "The children built a tall tower of wooden blocks in the living room.", dir.path(), "children");
    if (!festival.isEmpty())
        speeches.append({ "festival", readAll(festival) });
    for (const auto& [name, speech] : speeches) {
        const QList<float> samples = underHiss(RealSpeech::atLevel(speech, -25), 1.0);
        const double seconds = double(samples.size()) / 16000;
        const VoiceActivity activity(decoderSamples(samples), true);
        ASSERT_TRUE(activity.steadyPitchShare(0, seconds)) << name.toStdString();
        EXPECT_LT(*activity.steadyPitchShare(0, seconds), VoiceActivity::mostSteadyShare) << name.toStdString();
        EXPECT_EQ(activity.voicedStretches({ { "words", 0, seconds } }, 0).size(), 1) << name.toStdString();
    }
}

// A door slammed or a table knocked rings in its low modes and dies away,
// however its pitch moves as the modes fade at their own rates: what the
// decoder finds there gives no words. A word spoken alone, over a hum, rises
// into its vowel or keeps its formants, and is kept.
TEST(VoiceActivityTest, ASoundThatIsStruckAndRingsIsNoVoice)
{
    const auto underHiss = [](const QList<float>& samples) {
        const QList<float> padded = QList<float>(8000, 0.0f) + samples + QList<float>(8000, 0.0f);
        return RealSpeech::mixed(padded, RealSpeech::pinkNoise(padded.size(), -45, 5));
    };
    QList<RealSpeech::Sound> struck;
    for (const RealSpeech::Sound& sound : RealSpeech::pitchedSoundsWithoutVoice() + RealSpeech::soundsBesideSpeech()) {
        if (QLatin1String(sound.name).contains(QLatin1String("slam")) && QLatin1String(sound.name) != "three slams")
            struck.append(sound);
    }
    ASSERT_EQ(struck.size(), 4);
    for (const RealSpeech::Sound& sound : struck) {
        for (const double gain : { 1.0, 0.3 }) {
            QList<float> samples = sound.samples;
            for (float& sample : samples)
                sample *= float(gain);
            samples = underHiss(samples);
            const double seconds = double(samples.size()) / 16000;
            const VoiceActivity activity(decoderSamples(samples), true);
            EXPECT_TRUE(activity.voicedStretches({ { "words", 0, seconds } }, 0).isEmpty()) << sound.name << " at " << gain;
            EXPECT_EQ(activity.speechSeconds(0.4), 0) << sound.name << " at " << gain;
        }
    }

    QTemporaryDir dir;
    const QList<float> hum = RealSpeech::soundsUnderSpeech(3).at(0).samples;
    int count = 0;
    for (const char* word : { "Yes.", "Eight.", "Stop.", "One." }) {
        const QString wav = RealSpeech::synthesise(word, dir.path(), QStringLiteral("w%1").arg(count++));
        if (wav.isEmpty())
            GTEST_SKIP() << "festival with the US English voice is needed";
        const QList<float> alone = underHiss(RealSpeech::atLevel(readAll(wav), -25));
        for (const double below : { 0.0, 12.0, 20.0 }) {
            const QList<float> samples = below == 0 ? alone
                : RealSpeech::mixed(alone, RealSpeech::atLevel(hum.first(alone.size()), -25 - below));
            const double seconds = double(samples.size()) / 16000;
            const VoiceActivity activity(decoderSamples(samples), true);
            EXPECT_EQ(activity.voicedStretches({ { "word", 0, seconds } }, 0).size(), 1) << word << " " << below << " dB over the hum";
        }
    }
}

// Music or a hum that goes on under the voice, 12 or 20 dB below it, is
// pitched where the voice pauses, and holds its pitch there: the voice's own
// pitch, which moves, is what counts, and the speech is kept, a sentence or
// a single word.
TEST(VoiceActivityTest, TheVoicesPitchCountsOverMusicUnderIt)
{
    QTemporaryDir dir;
    QList<std::pair<QString, QList<float>>> speeches {
        { "goforward", RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")) },
    };
    int count = 0;
    for (const char* text : { "Remind me to buy milk, eggs and bread on the way home.", "Yes.", "Eight.", "Stop." }) {
        const QString wav = RealSpeech::synthesise(text, dir.path(), QStringLiteral("s%1").arg(count++));
        if (!wav.isEmpty())
            speeches.append({ text, readAll(wav) });
    }
    for (const auto& [name, speech] : speeches) {
        QList<float> samples = QList<float>(8000, 0.0f) + RealSpeech::atLevel(speech, -25) + QList<float>(16000, 0.0f);
        samples = RealSpeech::mixed(samples, RealSpeech::pinkNoise(samples.size(), -45, 11));
        const double seconds = double(samples.size()) / 16000;
        for (const RealSpeech::Sound& sound : RealSpeech::soundsUnderSpeech(seconds)) {
            for (const double below : { 12.0, 20.0 }) {
                const VoiceActivity activity(
                    decoderSamples(RealSpeech::mixed(samples, RealSpeech::atLevel(sound.samples, -25 - below))), true);
                const std::string condition = name.toStdString() + " over " + sound.name + " " + std::to_string(int(below)) + " dB under";
                ASSERT_TRUE(activity.steadyPitchShare(0, seconds)) << condition;
                EXPECT_LE(*activity.steadyPitchShare(0, seconds), VoiceActivity::mostSteadyShare) << condition;
                EXPECT_EQ(activity.voicedStretches({ { "words", 0, seconds } }, 0).size(), 1) << condition;
            }
        }
    }
}
