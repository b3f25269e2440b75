// The final transcription of a dictation over the real backends (PocketSphinx,
// libsndfile), whole-file and in pieces, timed against the audio's length;
// and the memory of a 30-minute dictation captured from a file, which must
// not grow with the recording.
#include "ManualClock.h"
#include "RealSpeechBackends.h"
#include "RealSpeechSupport.h"
#include "engine/PocketSphinxSpeech.h"
#include "engine/VoiceActivity.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/linux/SpeechAudioConverter.h"
#include "services/SpeechTranscriber.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include <malloc.h>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr double rate = 16000;
const AudioFormat mono16k { rate, 1 };

// Read speech, over and over with short pauses: the test recordings of
// PocketSphinx.
const QList<float>& speechLoop()
{
    static const QList<float> loop = [] {
        QList<float> samples;
        const QString librivox = QStringLiteral("librivox/sense_and_sensibility_01_austen_64kb-%1.wav");
        for (const char* id : { "0870", "0880", "0890", "0920", "0930" }) {
            const auto reader = SndfileAudioFiles().openFile(RealSpeech::testDataPath(librivox.arg(id)));
            samples += reader->read(reader->length()).samples();
            samples += QList<float>(qsizetype(0.6 * rate), 0.0f);
        }
        samples += RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw"));
        samples += QList<float>(qsizetype(0.6 * rate), 0.0f);
        return samples;
    }();
    return loop;
}

// Writes `seconds` of speech to a new audio file at `path`, a block at a time.
void writeSpeech(const QString& path, double seconds)
{
    const auto file = SndfileAudioFiles().createFile(path, mono16k);
    const QList<float>& loop = speechLoop();
    qsizetype remaining = qsizetype(seconds * rate);
    while (remaining > 0) {
        const qsizetype frames = std::min(remaining, loop.size());
        file->write(AudioPCMBuffer(mono16k, loop.first(frames)));
        remaining -= frames;
    }
}

// A microphone that plays an audio file into the tap, a block at a time, as
// fast as the tap takes it; only one block is in memory at a time.
class FileMicrophone final : public AudioEngine {
public:
    explicit FileMicrophone(const QString& path)
        : m_file(SndfileAudioFiles().openFile(path))
    {
    }

    AudioFormat inputFormat() override { return m_file->processingFormat(); }
    void installTap(qint64 frameCount, TapBlock block) override
    {
        std::lock_guard lock(m_mutex);
        m_frames = frameCount;
        m_tap = std::move(block);
    }
    void removeTap() override
    {
        std::lock_guard lock(m_mutex);
        m_tap = nullptr;
    }
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    // Plays up to `seconds` of the file; answers false at its end.
    bool play(double seconds)
    {
        qint64 remaining = qint64(seconds * rate);
        std::lock_guard lock(m_mutex);
        while (remaining > 0 && m_running && m_tap) {
            const AudioPCMBuffer buffer = m_file->read(std::min(remaining, m_frames));
            if (buffer.isEmpty())
                return false;
            m_tap(buffer);
            remaining -= buffer.frameLength();
        }
        return m_file->framePosition() < m_file->length();
    }

private:
    std::unique_ptr<AudioFileReader> m_file;
    std::mutex m_mutex;
    TapBlock m_tap;
    qint64 m_frames = 2048;
    bool m_running = false;
};

QCoro::Task<void> startRecording(SpeechTranscriber& transcriber, bool& started)
{
    auto start = transcriber.start(QStringLiteral("en-US"), {});
    co_await start;
    started = true;
}

QCoro::Task<void> stopRecording(SpeechTranscriber& transcriber, std::optional<QString>& text)
{
    auto stop = transcriber.stop();
    text = co_await stop;
}

// A transcriber on the real backends, listening to a file, already
// recording (null when it did not start).
struct Dictation {
    FileMicrophone microphone;
    std::unique_ptr<SpeechTranscriber> transcriber;

    Dictation(const QString& source, RealSpeechBackends& backends, Clock& clock, bool wholeFile, const QString& root)
        : microphone(source)
    {
        transcriber = std::make_unique<SpeechTranscriber>(backends.platform(clock, microphone, wholeFile), root);
        bool started = false;
        auto start = startRecording(*transcriber, started);
        if (!RealSpeech::waitUntil([&] { return started; }))
            transcriber.reset();
    }
};

// The final pass of a dictation of state.range(0) seconds; the time counted
// is stop()'s. Counter "ratio": seconds of work per second of audio.
void finalPass(benchmark::State& state, bool wholeFile)
{
    const double seconds = double(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.filePath("source.caf");
    writeSpeech(source, seconds);
    RealSpeechBackends backends;
    SystemClock clock;
    for (auto _ : state) {
        Dictation dictation(source, backends, clock, wholeFile, dir.filePath("Recovery"));
        if (!dictation.transcriber) {
            state.SkipWithError("the dictation did not start");
            return;
        }
        SpeechTranscriber& transcriber = *dictation.transcriber;
        dictation.microphone.play(seconds);
        RealSpeech::waitUntil([&] { return transcriber.recordedDuration() >= seconds - 0.01; });

        QElapsedTimer timer;
        timer.start();
        std::optional<QString> text;
        auto stop = stopRecording(transcriber, text);
        if (!RealSpeech::waitUntil([&] { return text.has_value(); }, 30min)) {
            state.SkipWithError("the final pass did not end");
            return;
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        state.counters["ratio"] = elapsed / seconds;
        state.counters["words"] = double(RealSpeech::normalisedWords(*text).size());
        state.counters["complete"] = transcriber.transcriptionComplete() ? 1 : 0;
        if (const std::unique_ptr<KeptRecording> recording = transcriber.takeRecording())
            recording->release(); // nothing here keeps the text
    }
}

void BM_FinalPassWholeFile(benchmark::State& state)
{
    finalPass(state, true);
}
void BM_FinalPassPieces(benchmark::State& state)
{
    finalPass(state, false);
}
BENCHMARK(BM_FinalPassWholeFile)->Arg(10)->Arg(60)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FinalPassPieces)->Arg(10)->Arg(60)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Resident memory of this process, in MiB ("VmRSS" or "VmHWM").
double memoryMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Bytes the allocator has handed out and not had back, in MiB.
double heapInUseMiB()
{
    return double(mallinfo2().uordblks) / (1024 * 1024);
}

// A long dictation captured from a file (state.range(0) minutes, played at
// state.range(1) times real time so that the live recogniser keeps up about
// as it does with a microphone): every buffer is written to the recording and
// fed to the live recogniser, whose segment is renewed every 30 seconds of
// audio. Counters: resident memory after the first minute, at the end and at
// its highest, and the growth from the first minute to the end.
void BM_LongCapture(benchmark::State& state)
{
    const double minutes = double(state.range(0));
    const double speedUp = double(state.range(1));
    QTemporaryDir dir;
    const QString source = dir.filePath("source.caf");
    writeSpeech(source, minutes * 60);
    RealSpeechBackends backends;
    ManualClock clock;
    for (auto _ : state) {
        Dictation dictation(source, backends, clock, false, dir.filePath("Recovery"));
        if (!dictation.transcriber) {
            state.SkipWithError("the dictation did not start");
            return;
        }
        QElapsedTimer wall;
        wall.start();
        double afterFirstMinute = 0;
        double heapAfterFirstMinute = 0;
        double peak = 0;
        for (int second = 1; dictation.microphone.play(1); ++second) {
            ManualClock::settle();
            clock.advance(1s); // the live segment is renewed every 30 of these
            RealSpeech::waitUntil([&] { return double(wall.elapsed()) >= second * 1000.0 / speedUp; });
            if (second % 30 == 0)
                peak = std::max(peak, memoryMiB("VmRSS"));
            if (second == 60) {
                afterFirstMinute = memoryMiB("VmRSS");
                heapAfterFirstMinute = heapInUseMiB();
            }
        }
        ManualClock::settle();
        const double atEnd = memoryMiB("VmRSS");
        state.counters["rss_1min_MiB"] = afterFirstMinute;
        state.counters["rss_end_MiB"] = atEnd;
        state.counters["rss_peak_MiB"] = std::max(peak, atEnd);
        state.counters["growth_MiB"] = atEnd - afterFirstMinute;
        state.counters["heap_1min_MiB"] = heapAfterFirstMinute;
        state.counters["heap_end_MiB"] = heapInUseMiB();
        state.counters["recorded_min"] = dictation.transcriber->recordedDuration() / 60;
        state.counters["transcript_words"]
            = double(RealSpeech::normalisedWords(dictation.transcriber->transcript()).size());
        dictation.transcriber->cancel();
    }
}
BENCHMARK(BM_LongCapture)->Args({ 30, 1 })->Iterations(1)->Unit(benchmark::kSecond);

QCoro::Task<void> firstResults(SpeechAnalyzer& analyzer, QString path, int wanted, int& received, bool& done)
{
    try {
        co_await analyzer.start(path);
        while (received < wanted && co_await analyzer.nextResult())
            ++received;
    } catch (const std::exception&) {
    }
    done = true;
}

QCoro::Task<void> stopPass(SpeechAnalyzer& analyzer, bool& stopped)
{
    co_await analyzer.cancelAndFinishNow();
    stopped = true;
}

// The whole-file pass over a long recording (state.range(0) minutes of
// speech, as recovery meets a dictation that ran for hours), until its first
// 20 results have come, when the recording has been read and its decoding
// is under way; then it is cancelled. Counters: resident memory before the
// pass and at its highest, in MiB, and the recording's size on disk. Run it
// on its own (--benchmark_filter): the highest mark is the process's.
void BM_WholeFilePassMemory(benchmark::State& state)
{
    const double minutes = double(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.filePath("recording.caf");
    writeSpeech(source, minutes * 60);
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    for (auto _ : state) {
        state.counters["rss_before_MiB"] = memoryMiB("VmRSS");
        auto analyzer = speech.makeAnalyzer(QStringLiteral("en-US"));
        int received = 0;
        bool done = false;
        auto pass = firstResults(*analyzer, source, 20, received, done);
        if (!RealSpeech::waitUntil([&] { return done; }, 60min)) {
            state.SkipWithError("the pass gave no results");
            return;
        }
        bool stopped = false;
        auto stop = stopPass(*analyzer, stopped);
        RealSpeech::waitUntil([&] { return stopped; }, 10min);
        state.counters["results"] = received;
        state.counters["peak_rss_MiB"] = memoryMiB("VmHWM");
        state.counters["file_MiB"] = double(QFileInfo(source).size()) / (1024 * 1024);
    }
}
BENCHMARK(BM_WholeFilePassMemory)->Arg(560)->Iterations(1)->Unit(benchmark::kSecond);

// The voice measure over a minute of read speech under a microphone's hiss,
// 16 kHz as the decoders hear it. "pass": once over the minute, as the
// whole-file pass measures each window and the windows filter their words;
// "live": as the work ahead filters the open window's words, again over the
// window so far each time another 0.05 s has been decoded, for windows of
// state.range(0) seconds (20: the longest). Counters: milliseconds of work
// per minute of audio.
void BM_VoiceActivity(benchmark::State& state)
{
    const QList<float>& loop = speechLoop();
    QList<float> minute;
    while (minute.size() < qsizetype(60 * rate))
        minute += loop;
    minute = RealSpeech::mixed(minute.first(qsizetype(60 * rate)), RealSpeech::pinkNoise(qsizetype(60 * rate), -45, 5));
    std::vector<int16_t> samples;
    SpeechAudioConverter().convert(AudioPCMBuffer(mono16k, minute), samples);
    const auto window = size_t(state.range(0) * rate);
    constexpr size_t piece = 800;
    double passSeconds = 0;
    double liveSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The pass measures the pitch too.
        const VoiceActivity whole(samples, true);
        benchmark::DoNotOptimize(whole.voicedParts(0.5, 0.4, 0.2));
        passSeconds += double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        for (size_t start = 0; start < samples.size(); start += window) {
            const size_t length = std::min(window, samples.size() - start);
            for (size_t used = piece; used <= length; used += piece)
                benchmark::DoNotOptimize(VoiceActivity(std::span(samples).subspan(start, used)).voicedSeconds());
        }
        liveSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["pass_ms_per_min"] = 1000 * passSeconds / double(state.iterations());
    state.counters["live_ms_per_min"] = 1000 * liveSeconds / double(state.iterations());
}
BENCHMARK(BM_VoiceActivity)->Arg(5)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
