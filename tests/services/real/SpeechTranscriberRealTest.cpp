#include "FileFedAudioEngine.h"
#include "PrivateNullSink.h"
#include "RealSpeechBackends.h"
#include "RealSpeechSupport.h"
#include "core/AudioChunk.h"
#include "core/ChunkTranscriptAssembly.h"
#include "engine/PocketSphinxWindowReader.h"
#include "platform/Clock.h"
#include "platform/audio/linux/PulseAudioEngine.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "services/AudioRecording.h"
#include "services/FileSpeechRecognition.h"
#include "services/SpeechTranscriber.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace std::chrono_literals;

namespace {

constexpr double rate = 16000;
const AudioFormat mono16k { rate, 1 };

// One utterance placed in the test recording.
struct Utterance {
    QString text;
    double start = 0;
    double end = 0;
};

// A dictation of 65 to 90 seconds: real read speech from PocketSphinx's test
// data and sentences spoken by festival, with short pauses, and one
// utterance laid across each boundary of the 30-second pieces.
class LongDictation {
public:
    static const LongDictation& shared()
    {
        static LongDictation dictation;
        return dictation;
    }

    bool isUsable() const { return !m_samples.isEmpty(); }
    const QString& path() const { return m_path; }
    double duration() const { return double(m_samples.size()) / rate; }
    const QList<Utterance>& utterances() const { return m_utterances; }
    QString reference() const
    {
        QStringList texts;
        for (const Utterance& utterance : m_utterances)
            texts.append(utterance.text);
        return texts.join(' ');
    }

private:
    LongDictation()
    {
        const QString librivox = QStringLiteral("librivox/sense_and_sensibility_01_austen_64kb-%1.wav");
        add(readFile(RealSpeech::testDataPath(librivox.arg("0870"))),
            "and mister john dashwood had then leisure to consider how much there might be prudently in his power "
            "to do for them");
        add(readFile(RealSpeech::testDataPath(librivox.arg("0880"))), "he was not an ill disposed young man");
        add(synthesised("The weather today is warm and sunny with a light breeze from the west."));
        add(RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")), "go forward ten meters");
        add(synthesised("Please send the quarterly report to the finance team before Friday afternoon."));
        across(30, synthesised("Our meeting has been moved to the large conference room on the second floor."));
        add(readFile(RealSpeech::testDataPath(librivox.arg("0890"))),
            "unless to be rather cold hearted and rather selfish is to be ill disposed");
        add(synthesised("The train to the city leaves every twenty minutes during the morning."));
        add(readFile(RealSpeech::testDataPath(librivox.arg("0920"))),
            "had he married a more amiable woman he might have been made still more respectable than he was");
        add(synthesised("Remember to water the plants and feed the cat while I am away."));
        across(60, synthesised("The children built a tall tower of wooden blocks in the living room."));
        add(readFile(RealSpeech::testDataPath(librivox.arg("0930"))), "he might even have been made amiable himself");
        add(synthesised("We should book the hotel early because prices rise in the summer."));
        m_samples += QList<float>(qsizetype(rate), 0.0f);
        for (const Utterance& utterance : m_utterances) {
            if (utterance.text.isEmpty()) { // festival is missing
                m_samples.clear();
                return;
            }
        }
        m_path = m_dir.filePath("dictation.wav");
        SndfileAudioFiles().createFile(m_path, mono16k)->write(AudioPCMBuffer(mono16k, m_samples));
    }

    struct Speech {
        QList<float> samples;
        QString text;
    };
    Speech synthesised(const QString& text)
    {
        const QString wav = RealSpeech::synthesise(text, m_dir.path(), QStringLiteral("s%1").arg(m_count++));
        if (wav.isEmpty())
            return {};
        return { readFile(wav), text };
    }
    static QList<float> readFile(const QString& path)
    {
        const auto reader = SndfileAudioFiles().openFile(path);
        return reader->read(reader->length()).samples();
    }
    void add(const QList<float>& samples, const QString& text)
    {
        m_samples += QList<float>(qsizetype(0.6 * rate), 0.0f);
        const double start = double(m_samples.size()) / rate;
        m_samples += samples;
        m_utterances.append({ text, start, double(m_samples.size()) / rate });
    }
    void add(const Speech& speech) { add(speech.samples, speech.text); }
    // Pads with silence so that the utterance begins 1.5 s before `boundary`.
    void across(double boundary, const Speech& speech)
    {
        const qsizetype startFrame = qsizetype((boundary - 1.5 - 0.6) * rate);
        if (m_samples.size() < startFrame)
            m_samples += QList<float>(startFrame - m_samples.size(), 0.0f);
        add(speech);
    }

    QTemporaryDir m_dir;
    QList<float> m_samples;
    QList<Utterance> m_utterances;
    QString m_path;
    int m_count = 0;
};

// How often `phrase` (normalised words) occurs in `text`.
int occurrences(const QString& text, const QString& phrase)
{
    const QStringList words = RealSpeech::normalisedWords(text);
    const QStringList wanted = RealSpeech::normalisedWords(phrase);
    int count = 0;
    for (qsizetype i = 0; i + wanted.size() <= words.size(); ++i) {
        if (words.mid(i, wanted.size()) == wanted)
            ++count;
    }
    return count;
}

struct Backends : RealSpeechBackends {
    SystemClock clock;

    Platform platform(AudioEngine& engine, bool wholeFile)
    {
        return RealSpeechBackends::platform(clock, engine, wholeFile);
    }
};

template <typename T> struct Result {
    std::optional<T> value;
    std::string error;
    bool done = false;
};

QCoro::Task<void> startInto(SpeechTranscriber& transcriber, Result<bool>& result)
{
    try {
        auto start = transcriber.start(QStringLiteral("en-US"), {});
        co_await start;
        result.value = true;
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    result.done = true;
}

QCoro::Task<void> stopInto(SpeechTranscriber& transcriber, Result<QString>& result)
{
    auto stop = transcriber.stop();
    result.value = co_await stop;
    result.done = true;
}

class SpeechTranscriberRealTest : public ::testing::TestWithParam<bool> { };

TEST_P(SpeechTranscriberRealTest, ALongDictationIsTranscribedWithoutLosingOrDoublingWordsAtTheBoundaries)
{
    const LongDictation& dictation = LongDictation::shared();
    if (!dictation.isUsable())
        GTEST_SKIP() << "festival with the US English voice is needed";
    ASSERT_GE(dictation.duration(), 65);
    ASSERT_LE(dictation.duration(), 90);
    const bool wholeFile = GetParam();

    Backends backends;
    FileFedAudioEngine microphone;
    const auto source = backends.files.openFile(dictation.path());
    microphone.setSource(*source);
    QTemporaryDir recovery;
    SpeechTranscriber transcriber(backends.platform(microphone, wholeFile), recovery.path());
    QStringList progress;
    QObject::connect(&transcriber, &SpeechTranscriber::processingMessageChanged, &transcriber,
        [&] { progress.append(transcriber.processingMessage()); });

    Result<bool> started;
    auto start = startInto(transcriber, started);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return started.done; }));
    ASSERT_TRUE(started.value) << started.error;
    microphone.deliverAll(); // every block is in the recording once the tap has returned
    ASSERT_EQ(microphone.framesRemaining(), 0);

    Result<QString> stopped;
    auto stop = stopInto(transcriber, stopped);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return stopped.done; }, 5min));
    EXPECT_NEAR(transcriber.recordedDuration(), dictation.duration(), 1e-6);
    const QString text = *stopped.value;

    const double errorRate = RealSpeech::wordErrorRate(dictation.reference(), text);
    std::cout << "[ measured ] " << (wholeFile ? "whole-file" : "chunk") << " path over " << dictation.duration()
              << " s: word error rate " << errorRate << "\n";
    EXPECT_LT(errorRate, 0.3) << text.toStdString();
    EXPECT_TRUE(transcriber.transcriptionComplete()) << transcriber.errorMessage().value_or("").toStdString();
    EXPECT_EQ(progress.contains("Transcribing part 3 of 3…"), !wholeFile) << progress.join(", ").toStdString();
    // The chunk files are gone; the recording waits for its text to be safe.
    const QStringList folders = QDir(recovery.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(QDir(recovery.filePath(folders.first())).entryList(QDir::Files), QStringList { "recording.caf" });
    transcriber.takeRecording()->release();
    EXPECT_TRUE(QDir(recovery.path()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    // The sentences laid across the piece boundaries are there once each.
    for (const char* phrase : { "large conference room", "blocks in the living room" })
        EXPECT_EQ(occurrences(text, phrase), 1) << phrase << " in: " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, SpeechTranscriberRealTest, ::testing::Values(true, false),
    [](const auto& info) { return info.param ? "WholeFile" : "Pieces"; });

// A dictation's live text comes from the decoder that decodes its recording
// ahead of the final pass: one decoder all along.
TEST(SpeechTranscriberRealLiveTest, TheLiveTextComesFromTheOneDecoderThatDecodesTheRecording)
{
    Backends backends;
    backends.speech.prepare("en-US"); // as the app does when it starts
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return backends.speech.decodersLoaded() == 1; }));
    FileFedAudioEngine microphone;
    const QList<float> phrase
        = RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")) + QList<float>(qsizetype(0.6 * rate), 0.0f);
    microphone.setSamples(phrase + phrase);
    QTemporaryDir recovery;
    SpeechTranscriber transcriber(backends.platform(microphone, true), recovery.path());
    Result<bool> started;
    auto start = startInto(transcriber, started);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return started.done; }));
    ASSERT_TRUE(started.value) << started.error;
    microphone.deliverAll();

    const QStringList twice { "go", "forward", "ten", "meters", "go", "forward", "ten", "meters" };
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return RealSpeech::normalisedWords(transcriber.transcript()) == twice; }))
        << transcriber.transcript().toStdString();
    EXPECT_TRUE(transcriber.isRecording());
    EXPECT_EQ(backends.speech.decodersLoaded(), 1);

    Result<QString> stopped;
    auto stop = stopInto(transcriber, stopped);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return stopped.done; }));
    EXPECT_EQ(RealSpeech::normalisedWords(*stopped.value), twice);
}

QCoro::Task<void> recognizeInto(FileSpeechRecognition& recognition, QString path,
    std::shared_ptr<SpeechRecognizer> recognizer, Result<FileSpeechRecognition::Result>& result)
{
    auto recognize = recognition.recognize(path, recognizer, {});
    result.value = co_await recognize;
    result.done = true;
}

// The pieces of the final pass, one by one, with the real recogniser: each
// word lands where it was spoken, once.
TEST(SpeechTranscriberRealWordTimesTest, MergedPiecesGiveEachWordOnceWhereItWasSpoken)
{
    const LongDictation& dictation = LongDictation::shared();
    if (!dictation.isUsable())
        GTEST_SKIP() << "festival with the US English voice is needed";
    Backends backends;
    QTemporaryDir dir;
    const std::shared_ptr<SpeechRecognizer> recognizer = backends.speech.recognizer("en-US");
    ChunkTranscriptAssembly merged;
    for (const AudioChunk& chunk : AudioChunk::plan(dictation.duration())) {
        const QString piece = AudioRecording::writeChunk(backends.files, dictation.path(), chunk, dir.path());
        FileSpeechRecognition recognition(backends.clock);
        Result<FileSpeechRecognition::Result> result;
        auto task = recognizeInto(recognition, piece, recognizer, result);
        ASSERT_TRUE(RealSpeech::waitUntil([&] { return result.done; }, 2min));
        ASSERT_FALSE(result.value->error) << result.value->error->toStdString();
        merged.append(ChunkTranscriptAssembly::wordsOfPiece(result.value->words, chunk, merged.words));
    }

    double previous = 0;
    for (const TranscribedWord& word : merged.words) {
        EXPECT_GE(word.start, previous) << word.text.toStdString();
        EXPECT_GT(word.duration, 0) << word.text.toStdString();
        EXPECT_LT(word.duration, 2.0) << word.text.toStdString();
        EXPECT_LE(word.end(), dictation.duration() + 0.05) << word.text.toStdString();
        previous = word.start;
    }
    // The words that only one utterance says sit inside its time span.
    QHash<QString, int> saidBy;
    for (const Utterance& utterance : dictation.utterances()) {
        const QStringList words = RealSpeech::normalisedWords(utterance.text);
        for (const QString& key : QSet<QString>(words.begin(), words.end()))
            ++saidBy[key];
    }
    int placed = 0;
    for (const Utterance& utterance : dictation.utterances()) {
        for (const QString& key : RealSpeech::normalisedWords(utterance.text)) {
            if (key.size() < 5 || saidBy.value(key) != 1)
                continue;
            for (const TranscribedWord& word : merged.words) {
                if (RealSpeech::normalisedWords(word.text) == QStringList { key }) {
                    EXPECT_GE(word.start, utterance.start - 0.3) << key.toStdString();
                    EXPECT_LE(word.end(), utterance.end + 0.3) << key.toStdString();
                    ++placed;
                }
            }
        }
    }
    EXPECT_GE(placed, 10);
    const QString text = merged.text();
    for (const char* phrase : { "large conference room", "wooden blocks" })
        EXPECT_EQ(occurrences(text, phrase), 1) << phrase << " in: " << text.toStdString();
}

// What one dictation of given audio came to.
struct Dictated {
    QString text;
    bool complete = false;
    std::optional<QString> keptRecording;
};

// `wholeFile`: the whole-file transcription in place of the real one.
Dictated dictate(Backends& backends, const QList<float>& samples, WholeFileTranscription* wholeFile = nullptr)
{
    FileFedAudioEngine microphone;
    microphone.setSamples(samples);
    QTemporaryDir recovery;
    Platform platform = backends.platform(microphone, true);
    if (wholeFile)
        platform.wholeFileTranscription = wholeFile;
    SpeechTranscriber transcriber(platform, recovery.path());
    Result<bool> started;
    auto start = startInto(transcriber, started);
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return started.done; }));
    EXPECT_TRUE(started.value) << started.error;
    microphone.deliverAll();
    Result<QString> stopped;
    auto stop = stopInto(transcriber, stopped);
    // Ten seconds of full-scale noise keep many hypotheses alive: on a busy
    // machine their decoding takes a while.
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return stopped.done; }, 10min));
    Dictated dictated { stopped.value.value_or(QString()), transcriber.transcriptionComplete(), {} };
    if (const auto& kept = transcriber.recoveryAudioPath(); kept && QFile::exists(*kept))
        dictated.keptRecording = kept;
    return dictated;
}

// A user who holds the key in a noisy room without speaking gets no text:
// the decoder finds words in anything, but none of what it finds here is
// where a voice is.
TEST(SpeechTranscriberRealNonSpeechTest, TenSecondsOfSoundWithoutAVoiceGiveNoTextAndAreComplete)
{
    Backends backends;
    for (const RealSpeech::Sound& sound : RealSpeech::soundsWithoutVoice(10)) {
        const Dictated dictated = dictate(backends, sound.samples);
        EXPECT_EQ(dictated.text, "") << sound.name;
        EXPECT_TRUE(dictated.complete) << sound.name;
    }
}

// Door slams, keyboard clatter, coughs and music come and go as a voice does:
// none of it is the user's, the dictation is complete (its recording is not
// kept as if speech had been lost), and gives no text.
TEST(SpeechTranscriberRealNonSpeechTest, TenSecondsOfSoundsThatComeAndGoAreCompleteAndGiveNoText)
{
    Backends backends;
    for (const RealSpeech::Sound& sound : RealSpeech::soundsThatComeAndGo(10)) {
        const Dictated dictated = dictate(backends, sound.samples);
        EXPECT_EQ(dictated.text.toStdString(), "") << sound.name;
        EXPECT_TRUE(dictated.complete) << sound.name;
        EXPECT_FALSE(dictated.keptRecording) << sound.name;
    }
}

// A sentence to dictate.
struct Sentence {
    QString text;
    QList<float> samples;
};

// "go forward ten meters" read by a man and a sentence spoken by festival,
// each at -25 dBFS; none when festival is missing.
struct TwoSentences {
    Sentence go;
    Sentence milk;
};
std::optional<TwoSentences> twoSentences(const QString& directory)
{
    const QString milkText = "remind me to buy milk eggs and bread on the way home";
    const QString milkWav = RealSpeech::synthesise(milkText + ".", directory, "milk");
    if (milkWav.isEmpty())
        return std::nullopt;
    const auto reader = SndfileAudioFiles().openFile(milkWav);
    return TwoSentences {
        { "go forward ten meters",
            RealSpeech::atLevel(RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")), -25) },
        { milkText, RealSpeech::atLevel(reader->read(reader->length()).samples(), -25) },
    };
}

QList<float> quiet(double seconds)
{
    return QList<float>(qsizetype(seconds * rate), 0.0f);
}

// Under a microphone's hiss, at -45 dBFS.
QList<float> underHiss(const QList<float>& samples)
{
    return RealSpeech::mixed(samples, RealSpeech::pinkNoise(samples.size(), -45, 11));
}

int wordErrors(const QString& reference, const QString& text)
{
    return int(std::lround(
        RealSpeech::wordErrorRate(reference, text) * double(RealSpeech::normalisedWords(reference).size())));
}

// The word errors of `sentences` dictated one after the other under the
// hiss alone; the dictation is complete.
int errorsAlone(Backends& backends, const QList<const Sentence*>& sentences)
{
    QList<float> samples = quiet(0.5);
    QStringList reference;
    for (const Sentence* sentence : sentences) {
        samples += sentence->samples + quiet(1.0);
        reference.append(sentence->text);
    }
    const Dictated dictated = dictate(backends, underHiss(samples));
    EXPECT_TRUE(dictated.complete) << reference.join(' ').toStdString();
    return wordErrors(reference.join(' '), dictated.text);
}

// A microphone's hiss (-45 dBFS) under sentences and the short sounds of a
// room: a hum, a hummed tone, a "hmm", a cough, a slam, a beep, a plucked
// tune, keys, and slams and music of many kinds. A sound alone gives no
// text; a sentence beside one (before, after or between two sentences) is
// complete and pasted, with at most one word error more than the same
// sentences dictated alone.
TEST(SpeechTranscriberRealNonSpeechTest, ShortSoundsBesideSentencesLeaveTheirWordsAndAloneGiveNoText)
{
    QTemporaryDir dir;
    const std::optional<TwoSentences> sentences = twoSentences(dir.path());
    if (!sentences)
        GTEST_SKIP() << "festival with the US English voice is needed";
    const Sentence& go = sentences->go;
    const Sentence& milk = sentences->milk;
    Backends backends;

    QHash<QString, QList<float>> sounds;
    for (const RealSpeech::Sound& sound : RealSpeech::soundsBesideSpeech() + RealSpeech::pitchedSoundsWithoutVoice()) {
        sounds.insert(sound.name, sound.samples);
        const Dictated alone = dictate(backends, underHiss(quiet(0.5) + sound.samples + quiet(1.0)));
        EXPECT_EQ(alone.text.toStdString(), "") << sound.name;
        EXPECT_TRUE(alone.complete) << sound.name;
    }

    enum Place { before, after, between };
    struct Case {
        const char* sound;
        Place place;
        const Sentence* first;
        const Sentence* second; // between only
    };
    const Case cases[] = {
        { "110 Hz hum", before, &go, nullptr },
        { "beep", before, &go, nullptr },
        { "hummed tone", before, &milk, nullptr },
        { "door slam", before, &milk, nullptr },
        { "hmm", after, &go, nullptr },
        { "plucked tune", after, &milk, nullptr },
        { "cough", between, &go, &milk },
        { "keys", between, &milk, &go },
        { "three slams", after, &go, nullptr },
        { "slam ringing in two modes", before, &go, nullptr },
        { "chords", before, &go, nullptr },
        { "pop music", between, &go, &milk },
    };
    QHash<QString, int> alone;
    for (const Case& c : cases) {
        QList<const Sentence*> sentences { c.first };
        if (c.second)
            sentences.append(c.second);
        QStringList reference;
        for (const Sentence* sentence : sentences)
            reference.append(sentence->text);
        const QString key = reference.join(' ');
        if (!alone.contains(key))
            alone.insert(key, errorsAlone(backends, sentences));

        const QList<float>& sound = sounds.value(c.sound);
        QList<float> samples = quiet(0.5);
        if (c.place == before)
            samples += sound + quiet(1.2) + c.first->samples + quiet(1.0);
        else if (c.place == after)
            samples += c.first->samples + quiet(0.8) + sound + quiet(1.0);
        else
            samples += c.first->samples + quiet(1.0) + sound + quiet(1.0) + c.second->samples + quiet(1.0);
        const Dictated dictated = dictate(backends, underHiss(samples));
        const std::string name = std::string(c.sound) + (c.place == before ? " before " : c.place == after ? " after " : " between ") + key.toStdString();
        EXPECT_TRUE(dictated.complete) << name << ": " << dictated.text.toStdString();
        EXPECT_FALSE(dictated.keptRecording) << name;
        EXPECT_LE(wordErrors(key, dictated.text), alone.value(key) + 1) << name << ": " << dictated.text.toStdString();
    }
}

// Music or a hum that goes on while the user speaks (a radio in the room, a
// fan), over a microphone's hiss: the dictation is complete and pasted, and
// 12 or 20 dB under the voice it keeps the words the decoder hears, at least
// half as many as were said (the music's notes and harmonics mislead the
// decoder itself on some words); 20 dB under, it has at most one word error
// more than dictated over the hiss alone. A hum keeps the words 6 dB under
// the voice too; what music that loud leaves is measured. The sound alone
// gives no text.
TEST(SpeechTranscriberRealNonSpeechTest, SentencesOverMusicOrAHumKeepTheirWords)
{
    QTemporaryDir dir;
    const std::optional<TwoSentences> sentences = twoSentences(dir.path());
    if (!sentences)
        GTEST_SKIP() << "festival with the US English voice is needed";
    const QList<Sentence> spoken { sentences->go, sentences->milk };
    Backends backends;
    for (const Sentence& sentence : spoken) {
        const int alone = errorsAlone(backends, { &sentence });
        const QList<float> samples = underHiss(quiet(0.5) + sentence.samples + quiet(1.0));
        for (const RealSpeech::Sound& sound : RealSpeech::soundsUnderSpeech(double(samples.size()) / rate)) {
            for (const double below : { 6.0, 12.0, 20.0 }) {
                const Dictated dictated
                    = dictate(backends, RealSpeech::mixed(samples, RealSpeech::atLevel(sound.samples, -25 - below)));
                const std::string name
                    = QStringLiteral("%1 %2 dB under \"%3\"").arg(sound.name).arg(int(below)).arg(sentence.text).toStdString();
                const int errors = wordErrors(sentence.text, dictated.text);
                std::cout << "[ measured ] " << name << ": \"" << dictated.text.toStdString() << "\", " << errors
                          << " word errors, " << alone << " alone\n";
                EXPECT_TRUE(dictated.complete) << name << ": " << dictated.text.toStdString();
                EXPECT_FALSE(dictated.keptRecording) << name;
                if (below >= 12 || QLatin1String(sound.name) == "110 Hz hum") {
                    EXPECT_GE(2 * RealSpeech::normalisedWords(dictated.text).size(),
                        RealSpeech::normalisedWords(sentence.text).size())
                        << name << ": " << dictated.text.toStdString();
                }
                if (below >= 20) {
                    EXPECT_LE(errors, alone + 1) << name << ": " << dictated.text.toStdString();
                }
            }
        }
    }
    for (const RealSpeech::Sound& sound : RealSpeech::soundsUnderSpeech(3)) {
        for (const double level : { -25.0, -37.0 }) {
            const Dictated dictated = dictate(backends, underHiss(quiet(0.5) + RealSpeech::atLevel(sound.samples, level) + quiet(1.0)));
            EXPECT_EQ(dictated.text.toStdString(), "") << sound.name << " at " << level << " dBFS";
            EXPECT_TRUE(dictated.complete) << sound.name << " at " << level << " dBFS";
        }
    }
}

// A dictation decodes alike whatever was dictated before it: very quiet
// speech, full-scale noise, or nothing.
TEST(SpeechTranscriberRealNonSpeechTest, ADictationDecodesAlikeWhateverCameBeforeIt)
{
    const QList<float> phrase = RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw"));
    const QList<float> voice = phrase + QList<float>(16000, 0.0f);
    const QList<float> hum = RealSpeech::soundsWithoutVoice(double(voice.size()) / 16000 + 1).at(1).samples;
    const QList<float> dictation
        = RealSpeech::mixed(RealSpeech::atLevel(voice, -25), RealSpeech::atLevel(hum.first(voice.size()), -40));
    Backends first;
    const QString alone = dictate(first, dictation).text;
    EXPECT_FALSE(alone.isEmpty());
    const std::pair<const char*, QList<float>> before[] = {
        { "after very quiet speech", RealSpeech::atLevel(voice, -50) },
        { "after full-scale noise", RealSpeech::soundsWithoutVoice(4).at(3).samples },
    };
    for (const auto& [name, samples] : before) {
        Backends backends;
        dictate(backends, samples);
        EXPECT_EQ(dictate(backends, dictation).text.toStdString(), alone.toStdString()) << name;
    }
}

// Speech is still speech: very quiet, under a microphone's hiss, and over hum.
TEST(SpeechTranscriberRealNonSpeechTest, QuietSpeechUnderHissOrOverHumIsStillTranscribed)
{
    QTemporaryDir dir;
    const QString sentence = "Please send the quarterly report to the finance team before Friday afternoon.";
    const QString festival = RealSpeech::synthesise(sentence, dir.path(), "spoken");
    struct Speech {
        QString text;
        QList<float> samples;
    };
    Backends backends;
    QList<Speech> speeches { { "go forward ten meters",
        RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")) } };
    if (!festival.isEmpty()) {
        const auto reader = SndfileAudioFiles().openFile(festival);
        speeches.append({ sentence, reader->read(reader->length()).samples() });
    }
    for (const Speech& speech : speeches) {
        const qsizetype count = speech.samples.size() + 16000;
        const QList<float> voice = speech.samples + QList<float>(16000, 0.0f);
        const QList<float> hum = RealSpeech::soundsWithoutVoice(double(count) / 16000 + 1).at(1).samples.first(count);
        const std::pair<const char*, QList<float>> conditions[] = {
            { "-25 dBFS under -45 dBFS hiss",
                RealSpeech::mixed(RealSpeech::atLevel(voice, -25), RealSpeech::pinkNoise(count, -45, 11)) },
            { "-50 dBFS, quiet and clean", RealSpeech::atLevel(voice, -50) },
            { "-25 dBFS over -40 dBFS hum",
                RealSpeech::mixed(RealSpeech::atLevel(voice, -25), RealSpeech::atLevel(hum, -40)) },
        };
        for (const auto& [condition, samples] : conditions) {
            const Dictated dictated = dictate(backends, samples);
            const double errorRate = RealSpeech::wordErrorRate(speech.text, dictated.text);
            std::cout << "[ measured ] " << condition << ": \"" << dictated.text.toStdString() << "\", word error rate "
                      << errorRate << "\n";
            EXPECT_LE(errorRate, 0.5) << condition << ": " << dictated.text.toStdString();
            EXPECT_TRUE(dictated.complete) << condition;
        }
    }
}

// The real whole-file transcription, except that one window's results are
// lost: those that start in the second window the pass cuts the recording
// into. The pass's own voice measure is passed on as it is.
class LosingTranscription final : public WholeFileTranscription {
public:
    explicit LosingTranscription(WholeFileTranscription& real)
        : m_real(real)
    {
    }

    bool isAvailable() const override { return m_real.isAvailable(); }
    std::optional<QString> supportedLocale(const QString& locale) const override
    {
        return m_real.supportedLocale(locale);
    }
    bool assetsInstalled(const QString& locale) const override { return m_real.assetsInstalled(locale); }
    std::unique_ptr<Preparation> prepareForRecording(const QString& locale, const QString& path) override
    {
        return m_real.prepareForRecording(locale, path);
    }
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const QString& locale, Preparation* preparation) override
    {
        return std::make_unique<Analyzer>(m_real.makeAnalyzer(locale, preparation), m_dropped);
    }

    // The results dropped by the latest analysis.
    const QStringList& dropped() const { return m_dropped; }

private:
    class Analyzer final : public SpeechAnalyzer {
    public:
        Analyzer(std::unique_ptr<SpeechAnalyzer> real, QStringList& dropped)
            : m_real(std::move(real))
            , m_dropped(dropped)
        {
        }

        QCoro::Task<void> start(const QString& path) override
        {
            // The windows as the pass cuts them.
            const auto file = SndfileAudioFiles().openFile(path);
            PocketSphinxWindowReader windows(*file);
            QList<qint64> starts;
            while (const auto window = windows.next())
                starts.append(window->start);
            starts.append(windows.position());
            if (starts.size() > 2)
                m_lost = { double(starts[1]) / rate, double(starts[2]) / rate };
            m_dropped.clear();
            auto started = m_real->start(path);
            co_await started;
            relay();
        }
        QCoro::Task<void> cancelAndFinishNow() override
        {
            auto stopped = m_real->cancelAndFinishNow();
            co_await stopped;
        }

    private:
        QCoro::Task<void> relay()
        {
            QPointer<Analyzer> self(this);
            std::optional<QString> failure;
            try {
                for (;;) {
                    auto next = m_real->nextResult();
                    const std::optional<SpeechAnalyzerResult> result = co_await next;
                    if (!self)
                        co_return;
                    if (!result)
                        break;
                    if (result->start >= m_lost.first && result->start < m_lost.second)
                        m_dropped.append(result->text);
                    else
                        deliverResult(*result);
                }
            } catch (const SpeechRecognitionError& error) {
                failure = error.description();
            }
            if (!self)
                co_return;
            hearVoice(m_real->voiceHeard());
            finishResults(failure);
        }

        std::unique_ptr<SpeechAnalyzer> m_real;
        QStringList& m_dropped;
        std::pair<double, double> m_lost { -1, -1 };
    };

    WholeFileTranscription& m_real;
    QStringList m_dropped;
};

// A window whose words the whole-file pass lost is seen: the result is
// incomplete and the recording is kept, though the live text came from the
// same decoding and most of the words are there.
TEST(SpeechTranscriberRealIntegrityTest, AWindowWhoseResultsAreLostMakesTheResultIncompleteAndKeepsTheRecording)
{
    const QList<float> phrase = RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw"));
    QList<float> samples;
    for (int i = 0; i < 4; ++i)
        samples += phrase + QList<float>(16000, 0.0f);
    samples = RealSpeech::mixed(samples, RealSpeech::pinkNoise(samples.size(), -50, 3));
    Backends backends;
    LosingTranscription losing(backends.speech);

    const Dictated whole = dictate(backends, samples);
    EXPECT_TRUE(whole.complete) << whole.text.toStdString();
    EXPECT_FALSE(whole.keptRecording);

    const Dictated lost = dictate(backends, samples, &losing);
    ASSERT_FALSE(losing.dropped().isEmpty()) << "the second window held no results";
    EXPECT_FALSE(lost.complete) << lost.text.toStdString();
    EXPECT_TRUE(lost.keptRecording);
    // What was not lost is still the text.
    EXPECT_EQ(occurrences(lost.text, "go forward"), 3) << lost.text.toStdString();
}

// The real microphone: speech played into a null sink of the test's own,
// whose monitor is the default source, is recorded and transcribed.
TEST(SpeechTranscriberRealMicrophoneTest, SpeechPlayedIntoTheSinkIsRecordedAndTranscribed)
{
    if (qEnvironmentVariable("TOVALY_TEST_PULSE") != "1")
        GTEST_SKIP() << "needs the private desktop's sound server (scripts/with-desktop)";
    const QString paplay = QStandardPaths::findExecutable("paplay");
    ASSERT_FALSE(paplay.isEmpty());
    QTemporaryDir dir;
    const QString sentence = "Please send the quarterly report to the finance team before Friday afternoon.";
    const QString wav = RealSpeech::synthesise(sentence, dir.path(), "spoken");
    if (wav.isEmpty())
        GTEST_SKIP() << "festival with the US English voice is needed";

    const PrivateNullSink sink; // no other test's sound in this recording
    ASSERT_TRUE(sink.isValid());
    Backends backends;
    PulseAudioEngine microphone;
    SpeechTranscriber transcriber(backends.platform(microphone, true), dir.filePath("Recovery"));
    Result<bool> started;
    auto start = startInto(transcriber, started);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return started.done; }));
    ASSERT_TRUE(started.value) << started.error;

    QProcess player;
    player.start(paplay, { "--device=" + sink.name(), wav });
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return player.state() == QProcess::NotRunning; }));
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    // A little more of the quiet after the sentence is captured.
    const double played = transcriber.recordedDuration();
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return transcriber.recordedDuration() >= played + 0.5; }));

    Result<QString> stopped;
    auto stop = stopInto(transcriber, stopped);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return stopped.done; }, 2min));
    const double errorRate = RealSpeech::wordErrorRate(sentence, *stopped.value);
    std::cout << "[ measured ] microphone: \"" << stopped.value->toStdString() << "\", word error rate " << errorRate
              << "\n";
    EXPECT_LT(errorRate, 0.35);
    EXPECT_TRUE(transcriber.transcriptionComplete()) << transcriber.errorMessage().value_or("").toStdString();
}

} // namespace
