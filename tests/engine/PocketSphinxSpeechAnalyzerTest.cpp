#include "engine/PocketSphinxSpeechAnalyzer.h"

#include "RealSpeechSupport.h"
#include "TestAudioFiles.h"
#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxLookahead.h"
#include "engine/PocketSphinxRuntime.h"
#include "engine/PocketSphinxSpeech.h"
#include "engine/PocketSphinxWindowFeed.h"
#include "engine/PocketSphinxWindows.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/PocketSphinxModel.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>
#include <gtest/gtest.h>
#include <iostream>
#include <numeric>

using RealSpeech::testDataPath;

namespace {

struct Outcome {
    QList<SpeechAnalyzerResult> results;
    std::optional<QString> error;
    bool done = false;
    QList<SpeechAnalyzerVoice> voice; // heard once the results have ended
    int deliveries = 0; // of results, or of their end
};

QCoro::Task<void> analyse(SpeechAnalyzer& analyzer, QString path, Outcome& outcome)
{
    try {
        co_await analyzer.start(path);
        while (auto result = co_await analyzer.nextResult())
            outcome.results.append(*result);
    } catch (const SpeechRecognitionError& error) {
        outcome.error = error.description();
    }
    outcome.done = true;
}

QCoro::Task<void> cancelNow(SpeechAnalyzer& analyzer, bool& stopped)
{
    co_await analyzer.cancelAndFinishNow();
    stopped = true;
}

QString writeCaf(const QString& path, const QList<float>& samples)
{
    SndfileAudioFiles().createFile(path, { 16000, 1 })->write(AudioPCMBuffer({ 16000, 1 }, samples));
    return path;
}

// Analyses the finished file at `path` with a new analyser of `speech`.
Outcome analyseFile(PocketSphinxSpeech& speech, const QString& path,
    WholeFileTranscription::Preparation* preparation = nullptr, int* windowsReused = nullptr)
{
    auto analyzer = speech.makeAnalyzer("en-US", preparation);
    Outcome outcome;
    QObject::connect(analyzer.get(), &SpeechAnalyzer::resultsChanged, [&outcome] { ++outcome.deliveries; });
    auto task = analyse(*analyzer, path, outcome);
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return outcome.done; }));
    outcome.voice = analyzer->voiceHeard();
    if (windowsReused)
        *windowsReused = static_cast<PocketSphinxSpeechAnalyzer&>(*analyzer).windowsReused();
    return outcome;
}

// A pass that reused work done ahead gives exactly what a fresh pass gives.
void expectSameResults(const Outcome& outcome, const Outcome& fresh)
{
    EXPECT_FALSE(outcome.error);
    ASSERT_EQ(outcome.results.size(), fresh.results.size());
    for (qsizetype i = 0; i < fresh.results.size(); ++i) {
        EXPECT_EQ(outcome.results[i].text, fresh.results[i].text) << i;
        EXPECT_EQ(outcome.results[i].start, fresh.results[i].start) << i;
        EXPECT_EQ(outcome.results[i].duration, fresh.results[i].duration) << i;
    }
}

// The file at `path` as the decoders hear it.
std::vector<int16_t> decoderSamples(const QString& path)
{
    auto reader = SndfileAudioFiles().openFile(path);
    std::vector<int16_t> samples;
    SpeechAudioConverter().convert(reader->read(reader->length()), samples);
    return samples;
}

QList<float> readAll(const QString& path)
{
    auto reader = SndfileAudioFiles().openFile(path);
    return reader->read(reader->length()).samples();
}

// Writes `phrase` `phrases` times with `writer`, each time once the work
// ahead has decoded the window the last one ended (the pause after a phrase
// ends its window), as a dictation is written; then ends the file and waits
// until the work ahead has caught up with it.
void writeWhileDecodedAhead(std::unique_ptr<AudioFileWriter> writer, const PocketSphinxLookahead& lookahead,
    const QList<float>& phrase, int phrases)
{
    const AudioFormat format = writer->format();
    for (int i = 0; i < phrases; ++i) {
        writer->write(AudioPCMBuffer(format, phrase));
        ASSERT_TRUE(RealSpeech::waitUntil([&] { return lookahead.windowsDecoded() == i + 1; })) << i;
    }
    writer.reset();
    ASSERT_TRUE(RealSpeech::waitUntil(
        [&] { return lookahead.samplesRead() == phrases * phrase.size() && lookahead.openWindowDecoded(); }));
}

} // namespace

// Only the speech in which results lie is reported for the caller's check:
// a hum or a tune heard as a voice, where no word was found, has no words to
// lose.
TEST(PocketSphinxSpeechAnalyzerTest, OnlySpeechInWhichResultsLieIsReported)
{
    using Parts = QList<std::pair<double, double>>;
    const QList<SpeechAnalyzerVoice> voice { { 0.5, 1.5 }, { 2.0, 2.9 }, { 4.0, 6.0 }, { 7.0, 8.0 } };
    struct Case {
        const char* name;
        Parts results;
        QList<SpeechAnalyzerVoice> reported;
    };
    const Case cases[] = {
        { "no results", {}, {} },
        { "a result in each", { { 0.6, 1.4 }, { 2.1, 2.5 }, { 4.5, 5.0 }, { 7.2, 7.9 } }, voice },
        { "one result over two parts", { { 1.0, 4.2 } }, { { 0.5, 1.5 }, { 2.0, 2.9 }, { 4.0, 6.0 } } },
        { "results beside the parts only", { { 1.5, 2.0 }, { 3.0, 3.9 }, { 8.0, 9.0 } }, {} },
        { "several results in one part", { { 4.1, 4.5 }, { 4.7, 5.2 }, { 5.5, 5.9 } }, { { 4.0, 6.0 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PocketSphinxSpeechAnalyzer::voiceWithWords(voice, c.results), c.reported) << c.name;
}

TEST(PocketSphinxSpeechAnalyzerTest, EachStretchOfSpeechIsOneFinalResultWithItsTimeRange)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    ASSERT_EQ(speech.supportedLocale("en-AU"), QString("en-US"));
    ASSERT_TRUE(speech.assetsInstalled("en-US"));
    QTemporaryDir dir;
    // "go forward ten meters", two seconds of silence, and again.
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    const QList<float> audio = phrase + QList<float>(32000, 0.0f) + phrase;
    const double second = double(phrase.size() + 32000) / 16000;
    auto analyzer = speech.makeAnalyzer("en-US");
    Outcome outcome;
    auto task = analyse(*analyzer, writeCaf(dir.filePath("two.caf"), audio), outcome);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.error);
    ASSERT_EQ(outcome.results.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const SpeechAnalyzerResult& result = outcome.results[i];
        EXPECT_TRUE(result.isFinal);
        EXPECT_EQ(RealSpeech::normalisedWords(result.text), QStringList({ "go", "forward", "ten", "meters" }));
        // The words lie between 0.46 and 2.12 seconds into each phrase.
        EXPECT_NEAR(result.start, i * second + 0.46, 0.15);
        EXPECT_NEAR(result.start + result.duration, i * second + 2.12, 0.15);
    }
}

// What a power loss leaves: a recording whose header claims twice the audio
// that the file holds. The speech that is there is transcribed.
TEST(PocketSphinxSpeechAnalyzerTest, ARecordingCutShortByAPowerLossIsTranscribed)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    QTemporaryDir dir;
    const QString path = writeCaf(dir.filePath("recording.caf"), RealSpeech::readRaw16(testDataPath("goforward.raw")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray caf = file.readAll();
    const qsizetype data = caf.indexOf("data", caf.indexOf("free"));
    ASSERT_GT(data, 0);
    qToBigEndian<qint64>(2 * (caf.size() - data), caf.data() + data + 4);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(caf), caf.size());
    file.close();

    const Outcome outcome = analyseFile(speech, path);
    EXPECT_FALSE(outcome.error);
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_EQ(RealSpeech::normalisedWords(outcome.results[0].text), QStringList({ "go", "forward", "ten", "meters" }));
}

TEST(PocketSphinxSpeechAnalyzerTest, ALongRecordingIsTranscribedInOrderAcrossWindows)
{
    QTemporaryDir dir;
    QList<float> audio;
    QString reference;
    for (const char* id : { "0870", "0880", "0890", "0920", "0930", "0870", "0880" }) {
        audio += readAll(testDataPath(QString("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(id)));
        audio += QList<float>(8000, 0.0f);
    }
    reference = "and mister john dashwood had then leisure to consider how much there might be prudently in his "
                "power to do for them he was not an ill disposed young man unless to be rather cold hearted and "
                "rather selfish is to be ill disposed had he married a more amiable woman he might have been made "
                "still more respectable than he was he might even have been made amiable himself and mister john "
                "dashwood had then leisure to consider how much there might be prudently in his power to do for "
                "them he was not an ill disposed young man";
    const double seconds = audio.size() / 16000.0;
    ASSERT_GT(seconds, PocketSphinxWindows::maximumWindowSeconds);

    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto analyzer = speech.makeAnalyzer("en-US");
    Outcome outcome;
    // How far the pass has got, as it says so: window by window.
    QList<double> progress;
    QObject::connect(analyzer.get(), &SpeechAnalyzer::progressed, [&] {
        progress.append(analyzer->secondsAnalyzed());
    });
    auto task = analyse(*analyzer, writeCaf(dir.filePath("long.caf"), audio), outcome);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return outcome.done; }, std::chrono::minutes(3)));
    EXPECT_FALSE(outcome.error);
    ASSERT_FALSE(outcome.results.isEmpty());
    ASSERT_GT(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    EXPECT_GT(progress.first(), 0.0);
    EXPECT_LT(progress.first(), PocketSphinxWindows::maximumWindowSeconds + 1e-9);
    EXPECT_NEAR(progress.last(), seconds, 1.0 / 16000);
    QStringList texts;
    double previousEnd = 0;
    for (const auto& result : outcome.results) {
        EXPECT_GE(result.start, previousEnd - 1e-9);
        EXPECT_GT(result.duration, 0.0);
        EXPECT_FALSE(result.text.trimmed().isEmpty());
        previousEnd = result.start + result.duration;
        texts << result.text;
    }
    EXPECT_LE(previousEnd, seconds + 0.01);
    const double rate = RealSpeech::wordErrorRate(reference, texts.join(' '));
    std::cout << "[ measured ] whole-file pass over " << seconds << " s: word error rate " << rate << " in "
              << outcome.results.size() << " stretches\n";
    EXPECT_LT(rate, 0.35);
}

// A passage read under a microphone's hiss: a long window is decoded by a
// decoder that searches twice when enough of the recording follows it, and
// the others by one that searches once; the same whether the windows were
// decoded while the recording was written or after it.
TEST(PocketSphinxSpeechAnalyzerTest, LongWindowsFollowedByEnoughOfTheRecordingAreSearchedTwice)
{
    QTemporaryDir dir;
    const AudioFormat format { 16000, 1 };
    QList<float> speech;
    for (const char* id : { "0870", "0880", "0890", "0920", "0930" })
        speech += readAll(testDataPath(QString("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(id)));
    const QList<float> audio = RealSpeech::mixed(speech, RealSpeech::pinkNoise(speech.size(), -45, 3));
    const QString path = dir.filePath("fluent.caf");
    SndfileAudioFiles files;
    PocketSphinxSpeech withLookahead(files);
    PocketSphinxSpeech withoutLookahead(files);

    // Written a second at a time, as a dictation is.
    auto writer = SndfileAudioFiles().createFile(path, format);
    auto preparation = withLookahead.prepareForRecording("en-US", path);
    ASSERT_TRUE(preparation);
    const auto lookahead = PocketSphinxSpeech::lookahead(*preparation);
    for (qsizetype at = 0; at < audio.size(); at += 16000) {
        const QList<float> piece = audio.mid(at, 16000);
        writer->write(AudioPCMBuffer(format, piece));
        ASSERT_TRUE(RealSpeech::waitUntil([&] { return lookahead->samplesRead() == at + piece.size(); }));
    }
    writer.reset();
    const std::vector<int16_t> samples = decoderSamples(path);
    QList<qint64> bounds = PocketSphinxWindows::windowCuts(samples);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return lookahead->windowsDecoded() == bounds.size(); }));
    int reused = -1;
    const Outcome outcome = analyseFile(withLookahead, path, preparation.get(), &reused);
    const Outcome fresh = analyseFile(withoutLookahead, path);
    expectSameResults(outcome, fresh);
    EXPECT_EQ(reused, bounds.size() + 1);

    // What each window gives on its own, with the decoder its place calls for.
    bounds.prepend(0);
    bounds.append(qint64(samples.size()));
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    PocketSphinxDecoderPool pool(*model);
    auto once = pool.acquire();
    auto twice = pool.secondSearches()->acquire();
    ASSERT_TRUE(once && twice);
    QList<SpeechAnalyzerResult> expected;
    int searchedAgain = 0;
    // Each window after the voice of those before it.
    PocketSphinxDecoder::CepstralMean earlier;
    for (qsizetype window = 0; window + 1 < bounds.size(); ++window) {
        const qint64 length = bounds[window + 1] - bounds[window];
        const bool again = PocketSphinxWindows::searchedAgain(length, bounds.last() - bounds[window + 1]);
        searchedAgain += again ? 1 : 0;
        const auto windowSamples = std::span(samples).subspan(size_t(bounds[window]), size_t(length));
        const auto stretches = PocketSphinxSpeechAnalyzer::decodeWindow(
            again ? *twice : *once, windowSamples, bounds[window], earlier);
        earlier = PocketSphinxWindowFeed::followedBy(earlier, PocketSphinxWindowFeed::voiceOf(*model, windowSamples));
        ASSERT_TRUE(stretches);
        for (const auto& stretch : *stretches)
            expected.append({ stretch.text, stretch.start, stretch.end - stretch.start, true });
    }
    // Both kinds are here: the last window has nothing after it.
    EXPECT_GT(searchedAgain, 0);
    EXPECT_LT(searchedAgain, bounds.size() - 1);
    expectSameResults(fresh, { expected, std::nullopt, true });
    pool.release(std::move(once));
    pool.secondSearches()->release(std::move(twice));
}

// A pass asked to resume at a place that a pass over the same recording
// reached decodes only the windows from there on, and gives the results the
// whole pass gave from there; at a place no pass reaches, it starts from
// the beginning.
TEST(PocketSphinxSpeechAnalyzerTest, APassResumedWhereAnEarlierOneGotDecodesOnlyTheRest)
{
    QTemporaryDir dir;
    QList<float> speech; // read with short pauses, under a microphone's hiss
    for (const char* id : { "0870", "0880", "0890", "0920", "0930" }) {
        speech += readAll(testDataPath(QString("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(id)));
        speech += QList<float>(8000, 0.0f);
    }
    const QString path
        = writeCaf(dir.filePath("recording.caf"), RealSpeech::mixed(speech, RealSpeech::pinkNoise(speech.size(), -45, 5)));
    const QList<qint64> cuts = PocketSphinxWindows::windowCuts(decoderSamples(path));
    ASSERT_GT(cuts.size(), 3);
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    SndfileAudioFiles files;
    QThreadPool threads;
    auto runtime = std::make_shared<PocketSphinxRuntime>();
    runtime->threads = &threads;
    runtime->audioFiles = &files;

    struct Pass {
        Outcome outcome;
        qint64 resumedFrom = -1;
        QList<qint64> places; // reported with the progress
        std::uint64_t searches = 0; // by the pool's decoders
    };
    const auto decode = [&](qint64 resumeAt) {
        Pass pass;
        auto pool = std::make_shared<PocketSphinxDecoderPool>(*model, 2, 1);
        PocketSphinxSpeechAnalyzer analyzer(runtime, pool);
        analyzer.resumeAt(resumeAt);
        QObject::connect(&analyzer, &SpeechAnalyzer::progressed, [&] { pass.places.append(analyzer.placeAnalyzed()); });
        auto task = analyse(analyzer, path, pass.outcome);
        EXPECT_TRUE(RealSpeech::waitUntil([&] { return pass.outcome.done; }, std::chrono::minutes(3)));
        pass.resumedFrom = analyzer.resumedFrom();
        EXPECT_TRUE(RealSpeech::waitUntil([&] { return pool->idleCount() == pool->loadedCount(); }));
        // Without work ahead, one decoder of the pool, beside the one that
        // searches twice: the memory of a recovery stays a dictation's.
        EXPECT_EQ(pool->loadedCount(), 1);
        EXPECT_EQ(pool->secondSearches()->loadedCount(), 1);
        std::vector<PocketSphinxDecoderPool::Lease> leases;
        for (int each = 0; each < pool->loadLimit(); ++each)
            leases.push_back(pool->acquire());
        leases.push_back(pool->secondSearches()->acquire());
        for (const PocketSphinxDecoderPool::Lease& lease : leases)
            pass.searches += lease ? lease->searches() : 0;
        return pass;
    };

    // The searches that decoding each window takes, with the decoder its
    // place calls for, after the voice of those before it.
    const std::vector<int16_t> samples = decoderSamples(path);
    QList<qint64> bounds = cuts;
    bounds.prepend(0);
    bounds.append(qint64(samples.size()));
    QList<std::uint64_t> searchesOf;
    {
        PocketSphinxDecoderPool pool(*model);
        auto once = pool.acquire();
        auto twice = pool.secondSearches()->acquire();
        ASSERT_TRUE(once && twice);
        PocketSphinxDecoder::CepstralMean earlier;
        for (qsizetype window = 0; window + 1 < bounds.size(); ++window) {
            const qint64 length = bounds[window + 1] - bounds[window];
            PocketSphinxDecoder& decoder
                = PocketSphinxWindows::searchedAgain(length, bounds.last() - bounds[window + 1]) ? *twice : *once;
            const auto windowSamples = std::span(samples).subspan(size_t(bounds[window]), size_t(length));
            const std::uint64_t before = decoder.searches();
            ASSERT_TRUE(PocketSphinxSpeechAnalyzer::decodeWindow(decoder, windowSamples, bounds[window], earlier));
            searchesOf.append(decoder.searches() - before);
            earlier = PocketSphinxWindowFeed::followedBy(earlier, PocketSphinxWindowFeed::voiceOf(*model, windowSamples));
        }
        pool.release(std::move(once));
        pool.secondSearches()->release(std::move(twice));
    }
    const auto searchesFrom = [&](qsizetype first) {
        return std::accumulate(searchesOf.cbegin() + first, searchesOf.cend(), std::uint64_t(0));
    };

    const Pass whole = decode(0);
    EXPECT_EQ(whole.resumedFrom, 0);
    EXPECT_EQ(whole.searches, searchesFrom(0));
    // The places are where windows start (the last: the recording's end).
    const QList<qint64> starts = bounds.sliced(1);
    ASSERT_EQ(whole.places, starts);

    const qsizetype stoppedAfter = cuts.size() / 2; // windows
    const qint64 place = whole.places[stoppedAfter - 1];
    const Pass rest = decode(place);
    EXPECT_EQ(rest.resumedFrom, place);
    EXPECT_EQ(rest.searches, searchesFrom(stoppedAfter));
    EXPECT_LT(rest.searches, whole.searches);
    EXPECT_EQ(rest.places.first(), place);
    EXPECT_EQ(rest.places.last(), starts.last());
    Outcome fromThere;
    fromThere.done = true;
    for (const SpeechAnalyzerResult& result : whole.outcome.results) {
        if (result.start * 16000 >= double(place))
            fromThere.results.append(result);
    }
    ASSERT_FALSE(fromThere.results.isEmpty());
    ASSERT_LT(fromThere.results.size(), whole.outcome.results.size());
    expectSameResults(rest.outcome, fromThere);

    // Between two windows' starts, or beyond the end: from the beginning.
    for (const qint64 nowhere : { place + 1, starts.last() + 16000 }) {
        const Pass again = decode(nowhere);
        EXPECT_EQ(again.resumedFrom, 0) << nowhere;
        EXPECT_EQ(again.searches, whole.searches) << nowhere;
        expectSameResults(again.outcome, whole.outcome);
    }
    runtime->stopping = true;
    threads.waitForDone();
}

TEST(PocketSphinxSpeechAnalyzerTest, CancelAndFinishNowEndsTheResultsAndAMissingFileFailsTheStart)
{
    QTemporaryDir dir;
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto analyzer = speech.makeAnalyzer("en-US");
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    QList<float> audio;
    for (int i = 0; i < 30; ++i)
        audio += phrase;
    Outcome outcome;
    auto task = analyse(*analyzer, writeCaf(dir.filePath("long.caf"), audio), outcome);
    bool stopped = false;
    auto stop = cancelNow(*analyzer, stopped);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return stopped && outcome.done; }));
    EXPECT_FALSE(outcome.error);
    EXPECT_LT(outcome.results.size(), 30);

    auto second = speech.makeAnalyzer("en-US");
    Outcome missing;
    auto failing = analyse(*second, dir.filePath("absent.caf"), missing);
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return missing.done; }));
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(missing.error->contains("absent.caf"));
}

TEST(PocketSphinxSpeechAnalyzerTest, WithoutAModelNothingIsInstalledAndOtherLanguagesAreNotSupported)
{
    QTemporaryDir empty;
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files, empty.path());
    EXPECT_TRUE(speech.isAvailable());
    EXPECT_EQ(speech.supportedLocale("en-GB"), QString("en-US"));
    EXPECT_FALSE(speech.assetsInstalled("en-US"));
    EXPECT_EQ(speech.supportedLocale("ja-JP"), std::nullopt);
    EXPECT_FALSE(speech.assetsInstalled("ja-JP"));
}

// A recording decoded while it is being written: the pass over the finished
// file reuses each window decoded ahead whose samples are still the same and
// whose decoding started from the same voice heard earlier in the recording,
// and gives exactly what a pass without that work gives: when the work
// ahead followed the whole recording, when the file changed at its start
// afterwards (the windows after a changed one start from another voice: none
// is reused), and when the work ahead stopped after two windows (the pass
// decodes the rest after the voice of those two).
TEST(PocketSphinxSpeechAnalyzerTest, WindowsDecodedWhileTheRecordingIsWrittenAreReusedOnlyForTheSameSamples)
{
    QTemporaryDir dir;
    const AudioFormat format { 16000, 1 };
    const QList<float> pause(9600, 0.0f);
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw")) + pause;
    // The same phrase upside down: it is cut and heard the same, but its samples differ.
    QList<float> inverted = phrase;
    for (float& sample : inverted)
        sample = -sample;
    const int phrases = 5;
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    PocketSphinxSpeech withoutLookahead(files);

    enum Case { Followed, Replaced, FollowedPartly };
    for (const Case which : { Followed, Replaced, FollowedPartly }) {
        SCOPED_TRACE(which);
        const QString path = dir.filePath(QStringLiteral("recording-%1.caf").arg(which));
        auto writer = SndfileAudioFiles().createFile(path, format);
        auto preparation = speech.prepareForRecording("en-US", path);
        ASSERT_TRUE(preparation);
        const auto lookahead = PocketSphinxSpeech::lookahead(*preparation);
        ASSERT_TRUE(lookahead);
        // A phrase at a time: the pause after each one ends its window.
        const int followed = which == FollowedPartly ? 2 : phrases;
        for (int i = 0; i < phrases; ++i) {
            writer->write(AudioPCMBuffer(format, phrase));
            if (i < followed) {
                ASSERT_TRUE(RealSpeech::waitUntil([&] { return lookahead->windowsDecoded() == i + 1; })) << i;
            }
            if (i + 1 == followed && which == FollowedPartly) {
                lookahead->stop();
                ASSERT_TRUE(RealSpeech::waitUntil([&] { return !lookahead->isRunning(); }));
            }
        }
        writer.reset();
        if (which != FollowedPartly) {
            ASSERT_TRUE(RealSpeech::waitUntil([&] {
                return lookahead->samplesRead() == phrases * phrase.size() && lookahead->openWindowDecoded();
            }));
        }
        if (which == Replaced) {
            // The file changed at its start after it was decoded.
            QFile::remove(path);
            QList<float> audio = inverted;
            for (int i = 1; i < phrases; ++i)
                audio += phrase;
            writeCaf(path, audio);
        }

        int reused = -1;
        const Outcome outcome = analyseFile(speech, path, preparation.get(), &reused);
        const Outcome fresh = analyseFile(withoutLookahead, path);
        expectSameResults(outcome, fresh);
        EXPECT_EQ(outcome.voice, fresh.voice);
        // Every window was decoded ahead, the rest of the last pause with the
        // file complete, when the work followed it all.
        const int expectedReused[] = { phrases + 1, 0, followed };
        EXPECT_EQ(reused, expectedReused[which]);
        ASSERT_FALSE(outcome.results.isEmpty());
        EXPECT_EQ(outcome.results.size(), phrases);
        for (const SpeechAnalyzerResult& result : outcome.results)
            EXPECT_EQ(RealSpeech::normalisedWords(result.text), QStringList({ "go", "forward", "ten", "meters" }));

        // The work ends with its preparation, and its decoder goes back to the pool.
        preparation.reset();
        EXPECT_FALSE(lookahead->isRunning());
    }
}

// A recording decoded while it was written: the pass over it reads it once,
// to know its windows; the windows decoded ahead give their results without
// being read again, all at once, and the voice the work ahead measured in them (where
// they hold speech, for the caller's check that no words were lost) is the
// one the pass measures. A window of other samples is read again, decoded
// and measured by the pass, and so are the windows after it.
TEST(PocketSphinxSpeechAnalyzerTest, ThePassReadsTheWindowsDecodedAheadOnlyOnce)
{
    QTemporaryDir dir;
    const AudioFormat format { 16000, 1 };
    const QList<float> pause(9600, 0.0f);
    const QList<float> phrase = RealSpeech::readRaw16(testDataPath("goforward.raw")) + pause;
    const int phrases = 5;
    const qint64 length = phrases * phrase.size();
    TestAudioFiles files;
    PocketSphinxSpeech speech(files);
    PocketSphinxSpeech withoutLookahead(files);

    for (const bool replaced : { false, true }) {
        SCOPED_TRACE(replaced);
        const QString path = dir.filePath(replaced ? "replaced" : "growing");
        auto preparation = speech.prepareForRecording("en-US", path);
        ASSERT_TRUE(preparation);
        const auto lookahead = PocketSphinxSpeech::lookahead(*preparation);
        writeWhileDecodedAhead(files.createFile(path, format), *lookahead, phrase, phrases);
        if (HasFatalFailure())
            return;

        // Each window's voice, as the pass measures it.
        std::vector<int16_t> samples;
        SpeechAudioConverter().convert(files.openFile(path)->read(length), samples);
        QList<qint64> bounds = PocketSphinxWindows::windowCuts(samples);
        bounds.prepend(0);
        const QList<PocketSphinxLookahead::Window> decoded = lookahead->decodedWindows();
        ASSERT_EQ(decoded.size(), phrases);
        for (qsizetype window = 0; window < phrases; ++window) {
            EXPECT_EQ(decoded[window].windowStart, bounds[window]) << window;
            ASSERT_TRUE(decoded[window].voicedParts) << window;
            EXPECT_FALSE(decoded[window].voicedParts->isEmpty()) << window;
            EXPECT_EQ(*decoded[window].voicedParts,
                PocketSphinxSpeechAnalyzer::voiceIn(
                    std::span(samples).subspan(size_t(bounds[window]), size_t(bounds[window + 1] - bounds[window])),
                    bounds[window]))
                << window;
        }
        if (replaced) {
            // The file changed at its start after it was decoded.
            QList<float> audio = phrase;
            for (float& sample : audio)
                sample = -sample;
            for (int i = 1; i < phrases; ++i)
                audio += phrase;
            QFile::remove(path);
            TestAudioFiles::writeFile(path, format, audio);
        }

        const qint64 readBefore = files.framesRead();
        int reused = -1;
        const Outcome outcome = analyseFile(speech, path, preparation.get(), &reused);
        const qint64 read = files.framesRead() - readBefore;
        const Outcome fresh = analyseFile(withoutLookahead, path);
        expectSameResults(outcome, fresh);
        EXPECT_EQ(outcome.voice, fresh.voice);
        EXPECT_FALSE(outcome.voice.isEmpty());
        // The windows after a changed one start from another voice, so none
        // is reused: all are read again and decoded here.
        EXPECT_EQ(reused, replaced ? 0 : phrases + 1);
        EXPECT_EQ(read, replaced ? 2 * length : length);
        // The results decoded ahead at once, then their end.
        if (!replaced)
            EXPECT_EQ(outcome.deliveries, 2);
        preparation.reset();
    }
}

// A recording from a source that goes digitally silent when nobody speaks:
// its last words are decoded before the recording ends, once more silence
// follows them than a window keeps, and the work ahead finishes that
// decoding once the recording is complete; a sound after them is decoded with
// them, from the window's start again.
TEST(PocketSphinxSpeechAnalyzerTest, TheLastWordsBeforeDigitalSilenceAreDecodedWhileTheRecordingIsWritten)
{
    QTemporaryDir dir;
    const AudioFormat format { 16000, 1 };
    // "go forward", shorter than a window: it is not cut off from what follows.
    const QList<float> words = RealSpeech::readRaw16(testDataPath("goforward.raw")).mid(7200, 11000);
    const QList<float> silence(8000, 0.0f);
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    PocketSphinxSpeech withoutLookahead(files);

    for (const bool soundAfter : { false, true }) {
        SCOPED_TRACE(soundAfter);
        const QString path = dir.filePath(soundAfter ? "sound-after.caf" : "silent-end.caf");
        auto writer = SndfileAudioFiles().createFile(path, format);
        auto preparation = speech.prepareForRecording("en-US", path);
        ASSERT_TRUE(preparation);
        const auto lookahead = PocketSphinxSpeech::lookahead(*preparation);
        ASSERT_TRUE(lookahead);
        writer->write(AudioPCMBuffer(format, words + silence));
        ASSERT_TRUE(RealSpeech::waitUntil([&] { return lookahead->openWindowDecoded(); }));
        EXPECT_EQ(lookahead->windowsDecoded(), 0);
        // More silence leaves what the window decodes as it is; a sound does not.
        const QList<float> after = soundAfter ? QList<float>(800, 0.05f) + silence : silence;
        writer->write(AudioPCMBuffer(format, after));
        writer.reset();
        const qint64 total = words.size() + silence.size() + after.size();
        ASSERT_TRUE(RealSpeech::waitUntil(
            [&] { return lookahead->samplesRead() == total && lookahead->openWindowDecoded(); }));

        int reused = -1;
        const Outcome outcome = analyseFile(speech, path, preparation.get(), &reused);
        const Outcome fresh = analyseFile(withoutLookahead, path);
        EXPECT_EQ(reused, 1);
        expectSameResults(outcome, fresh);
        ASSERT_FALSE(outcome.results.isEmpty());
        EXPECT_EQ(RealSpeech::normalisedWords(outcome.results.first().text).value(0), QStringLiteral("go"));
        preparation.reset();
    }
}
