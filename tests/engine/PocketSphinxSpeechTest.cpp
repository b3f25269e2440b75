#include "engine/PocketSphinxSpeech.h"

#include "RealSpeechSupport.h"
#include "engine/PocketSphinxRecognitionTask.h"
#include "engine/PocketSphinxWindows.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"
#include "platform/speech/SpeechFileRecognitionRequest.h"
#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sphinxbase/err.h>
#include <thread>

using namespace std::chrono_literals;
using RealSpeech::testDataPath;
using RealSpeech::wordErrorRate;

namespace {

// Gathers what a task's handler receives, from whatever thread.
struct Deliveries {
    std::mutex mutex;
    std::condition_variable changed;
    QList<SpeechRecognitionResult> results;
    std::optional<QString> error;
    bool ended = false;
    int calls = 0;
    std::set<std::thread::id> threads;

    SpeechRecognizer::ResultHandler handler()
    {
        return [this](const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& failure) {
            std::lock_guard lock(mutex);
            ++calls;
            threads.insert(std::this_thread::get_id());
            if (result)
                results.append(*result);
            if (failure)
                error = failure;
            if ((result && result->isFinal) || failure)
                ended = true;
            changed.notify_all();
        };
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout = 120s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, done);
    }
    bool waitForEnd()
    {
        return waitFor([this] { return ended; });
    }
    QString finalText()
    {
        std::lock_guard lock(mutex);
        return results.isEmpty() || !results.last().isFinal ? QString()
                                                            : results.last().bestTranscription.formattedString;
    }
};

// Word times start at or after the audio's start, increase, and end within it.
void expectSensibleTimes(const SpeechTranscription& transcription, double audioSeconds)
{
    double previousStart = -1;
    for (const auto& segment : transcription.segments) {
        EXPECT_GE(segment.timestamp, 0.0);
        EXPECT_GT(segment.timestamp, previousStart) << segment.substring.toStdString();
        EXPECT_GT(segment.duration, 0.0);
        EXPECT_LE(segment.timestamp + segment.duration, audioSeconds + 0.05);
        EXPECT_EQ(transcription.formattedString.mid(segment.location, segment.length), segment.substring);
        previousStart = segment.timestamp;
    }
}

// The PocketSphinx test recordings with their transcriptions.
QList<std::pair<QString, QString>> referenceRecordings()
{
    QList<std::pair<QString, QString>> recordings;
    for (const QString& set :
        { QStringLiteral("librivox/transcription"), QStringLiteral("cards/cards.transcription") }) {
        QFile file(testDataPath(set));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString folder = set.section('/', 0, 0);
        QTextStream in(&file);
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
            const qsizetype open = line.lastIndexOf('(');
            if (open < 0)
                continue;
            const QString id = line.mid(open + 1, line.lastIndexOf(')') - open - 1);
            QString text = line.left(open);
            text.remove("<s>").remove("</s>");
            recordings.append({ testDataPath(folder + '/' + id + ".wav"), text.simplified() });
        }
    }
    return recordings;
}

QString writeCaf(const QString& path, const QList<float>& samples, AudioFormat format = { 16000, 1 })
{
    SndfileAudioFiles().createFile(path, format)->write(AudioPCMBuffer(format, samples));
    return path;
}

double durationOf(const QString& path)
{
    auto reader = SndfileAudioFiles().openFile(path);
    return double(reader->length()) / reader->processingFormat().sampleRate;
}

std::unique_ptr<SpeechRecognitionTask> recognizeFile(
    SpeechRecognizer& recognizer, const QString& path, Deliveries& deliveries)
{
    auto request = std::make_shared<SpeechFileRecognitionRequest>(path);
    request->shouldReportPartialResults = false;
    request->contextualStrings = { "Tovaly" };
    return recognizer.recognitionTask(request, deliveries.handler());
}

} // namespace

TEST(PocketSphinxRecognitionTest, RecognisesTheReferenceRecordingsWithSensibleWordTimes)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto recognizer = speech.recognizer("en-AU");
    ASSERT_TRUE(recognizer);
    EXPECT_TRUE(recognizer->isAvailable());
    EXPECT_TRUE(recognizer->supportsOnDeviceRecognition());
    EXPECT_EQ(recognizer->localeIdentifier(), QString("en-AU"));

    QTemporaryDir dir;
    auto recordings = referenceRecordings();
    recordings.append({ writeCaf(dir.filePath("goforward.caf"), RealSpeech::readRaw16(testDataPath("goforward.raw"))),
        "go forward ten meters" });
    ASSERT_GE(recordings.size(), 6);
    double errors = 0;
    double words = 0;
    for (const auto& [path, reference] : recordings) {
        SCOPED_TRACE(path.toStdString());
        Deliveries deliveries;
        auto task = recognizeFile(*recognizer, path, deliveries);
        ASSERT_TRUE(deliveries.waitForEnd());
        EXPECT_FALSE(deliveries.error);
        ASSERT_EQ(deliveries.results.size(), 1); // partial results were not asked for
        EXPECT_TRUE(deliveries.results[0].isFinal);
        const QString text = deliveries.finalText();
        expectSensibleTimes(deliveries.results[0].bestTranscription, durationOf(path));
        const double rate = wordErrorRate(reference, text);
        EXPECT_LT(rate, 0.5) << text.toStdString();
        errors += rate * RealSpeech::normalisedWords(reference).size();
        words += RealSpeech::normalisedWords(reference).size();
    }
    std::cout << "[ measured ] reference recordings: word error rate " << errors / words << " over " << words
              << " words\n";
    EXPECT_LT(errors / words, 0.25);
}

TEST(PocketSphinxRecognitionTest, RecognisesSynthesisedSentences)
{
    QTemporaryDir dir;
    const QStringList sentences = {
        "Please send the quarterly report to the finance team before noon tomorrow.",
        "The weather will be sunny in the morning with showers later in the afternoon.",
        "Remind me to call my sister when I get home from work.",
        "We need three more chairs and a table for the meeting on Thursday.",
    };
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto recognizer = speech.recognizer("en-US");
    double errors = 0;
    double words = 0;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const QString wav = RealSpeech::synthesise(sentences[i], dir.path(), QString("sentence-%1").arg(i));
        if (wav.isEmpty())
            GTEST_SKIP() << "festival or sox is not installed";
        Deliveries deliveries;
        auto task = recognizeFile(*recognizer, wav, deliveries);
        ASSERT_TRUE(deliveries.waitForEnd());
        ASSERT_FALSE(deliveries.error);
        const QString text = deliveries.finalText();
        expectSensibleTimes(deliveries.results.last().bestTranscription, durationOf(wav));
        const double rate = wordErrorRate(sentences[i], text);
        EXPECT_LT(rate, 0.4) << text.toStdString();
        errors += rate * RealSpeech::normalisedWords(sentences[i]).size();
        words += RealSpeech::normalisedWords(sentences[i]).size();
    }
    std::cout << "[ measured ] synthesised sentences: word error rate " << errors / words << " over " << words
              << " words\n";
    EXPECT_LT(errors / words, 0.2);
}

TEST(PocketSphinxRecognitionTest, ALiveRequestGivesPartialResultsOnAWorkerAndAFinalOneAfterTheAudioEnds)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto recognizer = speech.recognizer("en");
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Deliveries deliveries;
    auto task = recognizer->recognitionTask(request, deliveries.handler());

    // Fed as the microphone would: 44.1 kHz stereo blocks of 2048 frames from a capture thread.
    const QList<float> mono = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    ASSERT_FALSE(mono.isEmpty());
    QList<float> stereo;
    for (qsizetype i = 0; i * 16000.0 / 44100.0 < mono.size() - 1; ++i) {
        const double at = i * 16000.0 / 44100.0;
        const auto before = qsizetype(at);
        const float value = float(mono[before] + (mono[before + 1] - mono[before]) * (at - before));
        stereo << value << value;
    }
    std::thread capture([&] {
        for (qsizetype at = 0; at < stereo.size(); at += 2 * 2048)
            request->append(AudioPCMBuffer({ 44100, 2 }, stereo.mid(at, 2 * 2048)));
    });
    capture.join();
    ASSERT_TRUE(deliveries.waitFor([&] { return !deliveries.results.isEmpty(); }));
    EXPECT_FALSE(deliveries.results.first().isFinal);
    EXPECT_FALSE(deliveries.ended);
    request->endAudio();
    ASSERT_TRUE(deliveries.waitForEnd());
    EXPECT_FALSE(deliveries.error);
    EXPECT_EQ(RealSpeech::normalisedWords(deliveries.finalText()), QStringList({ "go", "forward", "ten", "meters" }));
    expectSensibleTimes(deliveries.results.last().bestTranscription, 2.8);
    EXPECT_FALSE(deliveries.threads.contains(std::this_thread::get_id()));
}

TEST(PocketSphinxRecognitionTest, NothingIsDeliveredOnceCancelHasReturned)
{
    Deliveries deliveries;
    int callsAtCancel = 0;
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    {
        SndfileAudioFiles files;
        PocketSphinxSpeech speech(files);
        auto recognizer = speech.recognizer("en-GB");
        auto task = recognizer->recognitionTask(request, deliveries.handler());
        const QList<float> samples = RealSpeech::readRaw16(testDataPath("goforward.raw"));
        request->append(AudioPCMBuffer({ 16000, 1 }, samples.mid(0, 24000)));
        ASSERT_TRUE(deliveries.waitFor([&] { return deliveries.calls > 0; }));
        task->cancel();
        EXPECT_TRUE(task->isCancelled());
        {
            std::lock_guard lock(deliveries.mutex);
            callsAtCancel = deliveries.calls;
        }
        request->append(AudioPCMBuffer({ 16000, 1 }, samples.mid(24000)));
        request->endAudio();
        task.reset();
        // Destroying the service waits until every worker has stopped.
    }
    std::lock_guard lock(deliveries.mutex);
    EXPECT_EQ(deliveries.calls, callsAtCancel);
    EXPECT_FALSE(deliveries.ended);
}

// Audio that came far faster than it is decoded (20 minutes of it here, some
// two minutes of work) is dropped by a cancel: the task stops before its next
// buffer and its decoder is back in the pool at once, so a new task can take
// it instead of loading another model.
TEST(PocketSphinxRecognitionTest, ACancelledLiveTaskHandsItsDecoderBackWithoutDecodingItsQueue)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    auto decoders = std::make_shared<PocketSphinxDecoderPool>(*model, 2);
    decoders->prepare();
    ASSERT_EQ(decoders->idleCount(), 1);
    QThreadPool threads;
    auto runtime = std::make_shared<PocketSphinxRuntime>();
    runtime->threads = &threads;

    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    const AudioPCMBuffer speech({ 16000, 1 }, RealSpeech::readRaw16(testDataPath("goforward.raw")));
    ASSERT_GT(speech.frameLength(), 16000);
    for (qint64 frames = 0; frames < 20 * 60 * 16000; frames += speech.frameLength())
        request->append(speech);
    Deliveries deliveries;
    auto task = std::make_unique<PocketSphinxRecognitionTask>(runtime, decoders, request, deliveries.handler());
    // The worker has taken the decoder, and with it the whole queue.
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return decoders->idleCount() == 0; }));
    task->cancel();
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return decoders->idleCount() == 1; }, 20s));
    task.reset();
    runtime->stopping = true;
    threads.waitForDone();
    EXPECT_EQ(deliveries.calls, 0);
}

// The service gets a decoder ready before any task; a second one, loaded while
// two tasks run at once, is freed once the decoders have rested, and one
// stays loaded for the next dictation.
TEST(PocketSphinxRecognitionTest, ASecondDecoderIsFreedOnceTheDecodersRest)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files, PocketSphinxModel::defaultModelRoot(), 0ms);
    speech.prepare("en-GB");
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return speech.decodersLoaded() == 1; }));
    auto recognizer = speech.recognizer("en-US");
    ASSERT_TRUE(recognizer);

    // A live task holds its decoder from its first audio to its end.
    auto live = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    live->shouldReportPartialResults = true;
    Deliveries liveDeliveries;
    auto liveTask = recognizer->recognitionTask(live, liveDeliveries.handler());
    const QList<float> speechSamples = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    live->append(AudioPCMBuffer({ 16000, 1 }, speechSamples));
    ASSERT_TRUE(liveDeliveries.waitFor([&] { return liveDeliveries.calls > 0; }));

    QTemporaryDir dir;
    Deliveries fileDeliveries;
    auto fileTask = recognizeFile(*recognizer, writeCaf(dir.filePath("goforward.caf"), speechSamples), fileDeliveries);
    ASSERT_TRUE(fileDeliveries.waitForEnd());
    EXPECT_FALSE(fileDeliveries.error);
    EXPECT_EQ(speech.decodersLoaded(), 2);

    live->endAudio();
    ASSERT_TRUE(liveDeliveries.waitForEnd());
    EXPECT_FALSE(liveDeliveries.error);
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return speech.decodersLoaded() == 1; }));
}

// A dictation's second decoder does not wait for the decoders to rest: it is
// freed a moment after the work on its recording is over.
TEST(PocketSphinxRecognitionTest, ADictationsSecondDecoderIsFreedAMomentAfterItsPass)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files, PocketSphinxModel::defaultModelRoot(), std::chrono::hours(1));
    auto recognizer = speech.recognizer("en-US");
    ASSERT_TRUE(recognizer);
    // Two decoders, both handed back: a live task holds one while a file task runs.
    auto live = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Deliveries liveDeliveries;
    auto liveTask = recognizer->recognitionTask(live, liveDeliveries.handler());
    const QList<float> speechSamples = RealSpeech::readRaw16(testDataPath("goforward.raw"));
    live->append(AudioPCMBuffer({ 16000, 1 }, speechSamples));
    QTemporaryDir dir;
    const QString path = writeCaf(dir.filePath("goforward.caf"), speechSamples);
    Deliveries fileDeliveries;
    auto fileTask = recognizeFile(*recognizer, path, fileDeliveries);
    ASSERT_TRUE(fileDeliveries.waitForEnd());
    live->endAudio();
    ASSERT_TRUE(liveDeliveries.waitForEnd());
    EXPECT_EQ(speech.decodersLoaded(), 2);

    auto preparation = speech.prepareForRecording("en-US", path);
    ASSERT_TRUE(preparation);
    // The pass takes over from the work ahead, and is over.
    const auto lookahead = PocketSphinxSpeech::lookahead(*preparation);
    ASSERT_TRUE(lookahead);
    lookahead->finish();
    preparation.reset();
    EXPECT_TRUE(RealSpeech::waitUntil([&] { return speech.decodersLoaded() == 1; }));
}

// Live requests on a recording that is being prepared for follow the work
// ahead on it: their words are what the one decoder of the recording hears,
// each request's from where its audio begins in the recording and timed from
// there. A request with no work ahead to follow decodes with a decoder of
// its own; one whose work ahead ends before it does ends with an error.
TEST(PocketSphinxRecognitionTest, ALiveRequestOnAPreparedRecordingFollowsTheWorkAheadFromWhereItsAudioBegins)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files, PocketSphinxModel::defaultModelRoot(), std::chrono::hours(1));
    speech.prepare("en-US");
    ASSERT_TRUE(RealSpeech::waitUntil([&] { return speech.decodersLoaded() == 1; }));
    auto recognizer = speech.recognizer("en-US");
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    const AudioFormat format { 16000, 1 };
    auto writer = SndfileAudioFiles().createFile(path, format);
    std::shared_ptr<WholeFileTranscription::Preparation> preparation = speech.prepareForRecording("en-US", path);
    ASSERT_TRUE(preparation);

    // "go forward ten meters" and a pause, twice, each time in a request of
    // its own, as a recording's tap writes it and hands it on.
    const AudioPCMBuffer phrase(
        format, RealSpeech::readRaw16(testDataPath("goforward.raw")) + QList<float>(9600, 0.0f));
    const double phraseSeconds = double(phrase.frameLength()) / 16000;
    for (int segment = 0; segment < 2; ++segment) {
        SCOPED_TRACE(segment);
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        request->preparation = preparation;
        request->setRecordingStart(segment * phraseSeconds);
        Deliveries deliveries;
        auto task = recognizer->recognitionTask(request, deliveries.handler());
        writer->write(phrase);
        request->append(phrase);
        ASSERT_TRUE(deliveries.waitFor([&] { return !deliveries.results.isEmpty(); }));
        EXPECT_FALSE(deliveries.results.first().isFinal);
        request->endAudio();
        ASSERT_TRUE(deliveries.waitForEnd());
        EXPECT_FALSE(deliveries.error);
        EXPECT_EQ(RealSpeech::normalisedWords(deliveries.finalText()),
            QStringList({ "go", "forward", "ten", "meters" }));
        // Within the request's own audio: the words lie between 0.46 and
        // 2.12 seconds into the phrase.
        const QList<SpeechTranscriptionSegment> words = deliveries.results.last().bestTranscription.segments;
        ASSERT_FALSE(words.isEmpty());
        EXPECT_NEAR(words.first().timestamp, 0.46, 0.15);
        EXPECT_NEAR(words.last().timestamp + words.last().duration, 2.12, 0.15);
        expectSensibleTimes(deliveries.results.last().bestTranscription, phraseSeconds);
        EXPECT_EQ(speech.decodersLoaded(), 1); // the work ahead's
    }

    // Beside them, a request that names no work ahead.
    auto own = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    Deliveries ownDeliveries;
    auto ownTask = recognizer->recognitionTask(own, ownDeliveries.handler());
    own->append(phrase);
    own->endAudio();
    ASSERT_TRUE(ownDeliveries.waitForEnd());
    EXPECT_EQ(RealSpeech::normalisedWords(ownDeliveries.finalText()),
        QStringList({ "go", "forward", "ten", "meters" }));
    EXPECT_EQ(speech.decodersLoaded(), 2);

    // A request from the recording's start, given no audio: the words come
    // from the work ahead all the same, until the work ends.
    auto late = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    late->preparation = preparation;
    Deliveries lateDeliveries;
    auto lateTask = recognizer->recognitionTask(late, lateDeliveries.handler());
    ASSERT_TRUE(lateDeliveries.waitFor([&] { return !lateDeliveries.results.isEmpty(); }));
    EXPECT_EQ(RealSpeech::normalisedWords(lateDeliveries.results.first().bestTranscription.formattedString).size(), 8);
    preparation.reset(); // the recording was dropped
    ASSERT_TRUE(lateDeliveries.waitForEnd());
    EXPECT_TRUE(lateDeliveries.error);
}

TEST(PocketSphinxRecognitionTest, FailuresArriveAsErrorsThatEndTheTask)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto recognizer = speech.recognizer("en-US");
    QTemporaryDir dir;
    Deliveries missing;
    auto task = recognizeFile(*recognizer, dir.filePath("absent.caf"), missing);
    ASSERT_TRUE(missing.waitForEnd());
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(missing.error->contains("absent.caf"));
    EXPECT_TRUE(missing.results.isEmpty());

    QTemporaryDir emptyRoot;
    PocketSphinxSpeech withoutModel(files, emptyRoot.path());
    auto unavailable = withoutModel.recognizer("en-US");
    ASSERT_TRUE(unavailable);
    EXPECT_FALSE(unavailable->isAvailable());
    Deliveries noModel;
    auto failing = recognizeFile(*unavailable, writeCaf(dir.filePath("a.caf"), QList<float>(1600)), noModel);
    ASSERT_TRUE(noModel.waitForEnd());
    EXPECT_EQ(noModel.error, QString("The speech recognition model could not be loaded."));

    EXPECT_EQ(speech.recognizer("fr-FR"), nullptr);
    EXPECT_EQ(speech.recognizer("../../en"), nullptr);
}

TEST(PocketSphinxRecognitionTest, SaysWhichLanguagesAreInstalled)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    QTemporaryDir emptyRoot;
    PocketSphinxSpeech withoutModel(files, emptyRoot.path());
    const struct {
        const char* locale;
        bool installed;
    } cases[] = { { "en-US", true }, { "en-GB", true }, { "en-AU", true }, { "fr-FR", false }, { "de-DE", false },
        { "es-ES", false }, { "ja-JP", false }, { "", false } };
    for (const auto& c : cases) {
        EXPECT_EQ(speech.isInstalled(c.locale), c.installed) << c.locale;
        EXPECT_FALSE(withoutModel.isInstalled(c.locale)) << c.locale;
    }
}

TEST(PocketSphinxRecognitionTest, SilenceGivesAFinalResultWithoutWords)
{
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    auto recognizer = speech.recognizer("en-US");
    QTemporaryDir dir;
    Deliveries deliveries;
    auto task = recognizeFile(*recognizer, writeCaf(dir.filePath("quiet.caf"), QList<float>(32000)), deliveries);
    ASSERT_TRUE(deliveries.waitForEnd());
    EXPECT_FALSE(deliveries.error);
    ASSERT_EQ(deliveries.results.size(), 1);
    EXPECT_TRUE(deliveries.results[0].bestTranscription.segments.isEmpty());
}

// A decoder taken from the pool hears a recording exactly as a new one does,
// whatever it decoded before: same words, same times.
TEST(PocketSphinxDecoderReuseTest, AReusedDecoderGivesTheSameWordsAndTimesAsANewOne)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    auto decode = [](PocketSphinxDecoder& decoder, const QString& path) {
        auto reader = SndfileAudioFiles().openFile(path);
        const AudioPCMBuffer all = reader->read(reader->length());
        std::vector<int16_t> samples;
        for (float value : all.samples())
            samples.push_back(int16_t(std::lrint(value * 32767.0f)));
        EXPECT_TRUE(decoder.decodeWhole(samples));
        QStringList words;
        for (const auto& word : decoder.words())
            words << QString("%1@%2+%3").arg(word.text).arg(word.timestamp).arg(word.duration);
        return words;
    };
    const QString first = testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0870.wav");
    const QString second = testDataPath("librivox/sense_and_sensibility_01_austen_64kb-0880.wav");
    auto fresh = PocketSphinxDecoder::create(*model);
    const QStringList alone = decode(*fresh, second);
    auto reused = PocketSphinxDecoder::create(*model);
    decode(*reused, first);
    EXPECT_EQ(decode(*reused, second), alone);
    EXPECT_FALSE(alone.isEmpty());
}

// A recording decoded whole leaves the decoder sound for live audio: after a
// short one (half a second of a hum or of a microphone's hiss, as a key
// pressed and let go at once gives) a live utterance is decoded as usual,
// its normalisation starting from what the decoder heard last. The library's
// own batch mode left the next live utterance misaligned: without the
// flat-lexicon pass, the library aborted.
TEST(PocketSphinxDecoderReuseTest, ALiveUtteranceAfterAShortRecordingDecodedWholeIsDecodedAsUsual)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    std::vector<int16_t> speech;
    for (const float value : RealSpeech::readRaw16(testDataPath("goforward.raw")))
        speech.push_back(int16_t(std::lrint(value * 32767.0f)));
    std::vector<int16_t> hiss;
    for (const float value : RealSpeech::pinkNoise(8000, -45.0, 3))
        hiss.push_back(int16_t(std::lrint(value * 32767.0f)));
    const std::vector<std::pair<const char*, std::vector<int16_t>>> shortRecordings {
        { "hum", std::vector<int16_t>(8000, 200) },
        { "hiss", hiss },
    };
    for (const auto& [name, recording] : shortRecordings) {
        SCOPED_TRACE(name);
        auto decoder = PocketSphinxDecoder::create(*model);
        ASSERT_TRUE(decoder && decoder->decodeWhole(recording));
        EXPECT_TRUE(decoder->words().isEmpty());
        ASSERT_TRUE(decoder->startUtterance());
        ASSERT_TRUE(decoder->process(speech) && decoder->endUtterance());
        QStringList words;
        for (const auto& word : decoder->words())
            words << word.text;
        EXPECT_EQ(words.mid(0, 2), QStringList({ "go", "forward" })) << words.join(' ').toStdString();
    }
}

namespace {

// Collects what the recognition library says while it is alive.
class LibraryMessages {
public:
    LibraryMessages() { err_set_callback(&LibraryMessages::collect, this); }
    ~LibraryMessages()
    {
        err_set_callback(&err_logfp_cb, nullptr);
        err_set_logfp(nullptr);
    }
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    QStringList containing(const QString& text) const { return m_lines.filter(text); }

private:
    static void collect(void* self, err_lvl_t, const char* format, ...)
    {
        char line[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        static_cast<LibraryMessages*>(self)->m_lines << QString::fromUtf8(line);
    }

    QStringList m_lines;
};

} // namespace

// A decoder's search table (an entry for every word that ends in a frame) is
// made for the longest window of speech rather than for minutes of it: the
// longest window of clean speech fits in it as it is. Loud hiss under the
// same speech fills it in half the time, and the table grows for it, while
// the words so far are asked for after every buffer as the live text asks.
TEST(PocketSphinxDecoderTest, TheSearchTableHoldsTheLongestWindowOfSpeechAndGrowsForMore)
{
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    ASSERT_TRUE(model);
    QList<float> speech;
    for (const char* name : { "0870", "0880", "0890", "0920", "0930" }) {
        auto reader = SndfileAudioFiles().openFile(
            testDataPath(QString("librivox/sense_and_sensibility_01_austen_64kb-%1.wav").arg(name)));
        speech += reader->read(reader->length()).samples();
        speech += QList<float>(8000, 0.0f); // half a second's pause
    }
    const auto window = qsizetype(PocketSphinxWindows::maximumWindowSeconds * 16000);
    ASSERT_GE(speech.size(), window);
    speech.resize(window);

    const struct {
        const char* name;
        std::optional<double> hiss; // dBFS
        bool grows;
    } cases[] = { { "clean", std::nullopt, false }, { "under hiss at -35 dBFS", -35.0, true } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QList<float> audio = test.hiss ? RealSpeech::mixed(speech, RealSpeech::pinkNoise(window, *test.hiss)) : speech;
        std::vector<int16_t> samples;
        for (const float value : audio)
            samples.push_back(int16_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
        auto decoder = PocketSphinxDecoder::create(*model);
        ASSERT_TRUE(decoder);
        LibraryMessages messages;
        ASSERT_TRUE(decoder->startWindow());
        qsizetype partialWords = 0;
        for (size_t at = 0; at < samples.size(); at += 2048) {
            ASSERT_TRUE(decoder->process(std::span(samples).subspan(at, std::min<size_t>(2048, samples.size() - at))));
            partialWords = std::max(partialWords, decoder->words().size());
        }
        ASSERT_TRUE(decoder->endUtterance());

        EXPECT_EQ(!messages.containing("Resized backpointer table").isEmpty(), test.grows);
        EXPECT_GT(partialWords, 30);
        EXPECT_GT(decoder->words().size(), 30);
    }
}
