// The live text of dictations over the real backends (PocketSphinx,
// libsndfile), with the microphone played in real time: festival's voice
// reading the app bench's passages, a second of the room before and after,
// as they are and under a microphone's hiss (pink noise at -45 dBFS). Each
// level starts a new recogniser, as the app does when it starts, and
// dictates one passage after another. For each dictation: how long after the
// speech began the first live words showed, the word errors of the live
// text when the key comes up (0.8 seconds after the audio's end), how many
// of its words were still missing 0.3 seconds after the speech's end, how
// long after the speech's end the live text last changed (a correction
// counts), the time stop() took, the final text's word errors, and the most
// resident memory sampled while it recorded.
//   LiveTextBench [--dictations N] [--noise none,-45]
#include "FileFedAudioEngine.h"
#include "RealSpeechBackends.h"
#include "RealSpeechSupport.h"
#include "platform/Clock.h"
#include "services/SpeechTranscriber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int rate = 16000;
constexpr int microphoneRate = 48000;
constexpr double roomSeconds = 1.0;

const char* const passages[] = {
    "Please send the quarterly report to the finance team before noon tomorrow. "
    "The weather will be sunny in the morning with showers later in the afternoon.",
    "Remind me to call my sister when I get home from work. "
    "We need three more chairs and a table for the meeting on Thursday.",
    "The new office opens next month and everyone will have a desk by the window. "
    "Could you book a room for ten people and order lunch for the whole group.",
    "I will be travelling on Monday so please keep the notes short and clear. "
    "Thank you all for the hard work this year and enjoy the holidays.",
};

// 16 kHz samples at the microphone's rate, by linear interpolation.
QList<float> atMicrophoneRate(const QList<float>& samples)
{
    constexpr int factor = microphoneRate / rate;
    QList<float> out;
    out.reserve(samples.size() * factor);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const float next = i + 1 < samples.size() ? samples[i + 1] : samples[i];
        for (int step = 0; step < factor; ++step)
            out.append(samples[i] + (next - samples[i]) * float(step) / factor);
    }
    return out;
}

long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QCoro::Task<void> startInto(SpeechTranscriber& transcriber, bool& started, bool& done)
{
    try {
        auto start = transcriber.start(QStringLiteral("en-US"), {});
        co_await start;
        started = true;
    } catch (const std::exception&) {
    }
    done = true;
}

QCoro::Task<void> stopInto(SpeechTranscriber& transcriber, std::optional<QString>& text)
{
    auto stop = transcriber.stop();
    text = co_await stop;
}

// Runs the event loop for `seconds`.
void idle(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    RealSpeech::waitUntil([&] { return timer.elapsed() >= qint64(seconds * 1000); },
        std::chrono::milliseconds(qint64(seconds * 1000) + 1000));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int dictations = 3;
    QStringList levels { "none", "-45" };
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--dictations")
            dictations = arguments[i + 1].toInt();
        else if (arguments[i] == "--noise")
            levels = arguments[i + 1].split(',');
    }
    QTemporaryDir folder;
    QList<QList<float>> voices;
    for (const char* passage : passages) {
        const QString path = RealSpeech::synthesise(
            QString::fromUtf8(passage), folder.path(), QStringLiteral("passage-%1").arg(voices.size()));
        if (path.isEmpty()) {
            std::fprintf(stderr, "festival is missing\n");
            return 1;
        }
        auto reader = RealSpeechBackends().files.openFile(path);
        voices.append(reader->read(reader->length()).samples());
    }

    std::printf("%-9s %3s %8s %9s %8s %8s %9s %7s %8s %8s\n", "noise", "#", "speech", "first", "live", "behind",
        "settled", "stop", "final", "memory");
    std::printf("%-9s %3s %8s %9s %8s %8s %9s %7s %8s %8s\n", "", "", "s", "ms", "errors", "words", "ms", "ms",
        "errors", "MiB");
    for (const QString& level : levels) {
        RealSpeechBackends backends;
        SystemClock clock;
        FileFedAudioEngine microphone;
        // As the app does at start: a decoder is loaded before the first dictation.
        backends.speech.prepare(QStringLiteral("en-US"));
        RealSpeech::waitUntil([&] { return backends.speech.decodersLoaded() == 1; });
        QTemporaryDir recovery;
        SpeechTranscriber transcriber(backends.platform(clock, microphone, true), recovery.path());
        for (int dictation = 0; dictation < dictations; ++dictation) {
            const int index = dictation % int(std::size(passages));
            const QList<float> room(qsizetype(roomSeconds * rate), 0.0f);
            QList<float> audio = room + voices[index] + room;
            if (level != "none")
                audio = RealSpeech::mixed(audio, RealSpeech::pinkNoise(audio.size(), level.toDouble(), dictation + 1));
            const double speechSeconds = double(voices[index].size()) / rate;
            microphone.setFormat({ double(microphoneRate), 1 });
            microphone.setSamples(atMicrophoneRate(audio));
            microphone.setRealTime(true);

            QElapsedTimer clockTime;
            qint64 firstWords = -1, lastChange = -1;
            QList<std::pair<qint64, qsizetype>> wordCounts; // (ms, words) at each change
            const auto connection = QObject::connect(&transcriber, &SpeechTranscriber::transcriptChanged, &app, [&] {
                if (!transcriber.isRecording())
                    return;
                if (firstWords < 0 && !transcriber.transcript().isEmpty())
                    firstWords = clockTime.elapsed();
                lastChange = clockTime.elapsed();
                wordCounts.append({ lastChange, RealSpeech::normalisedWords(transcriber.transcript()).size() });
            });
            long memory = 0;
            QTimer sampler;
            QObject::connect(&sampler, &QTimer::timeout, &app, [&] { memory = std::max(memory, residentKib()); });
            sampler.start(20);

            bool started = false, done = false;
            clockTime.start();
            auto start = startInto(transcriber, started, done);
            RealSpeech::waitUntil([&] { return done; });
            if (!started) {
                std::fprintf(stderr, "the dictation did not start\n");
                return 1;
            }
            clockTime.start(); // the microphone plays from here
            RealSpeech::waitUntil([&] { return microphone.framesRemaining() == 0; }, std::chrono::minutes(2));
            const QString live = transcriber.transcript();
            idle(0.8); // the key comes up a moment after the last word
            sampler.stop();
            QObject::disconnect(connection);
            const QString liveAtStop = transcriber.transcript();

            QElapsedTimer stopping;
            stopping.start();
            std::optional<QString> text;
            auto stop = stopInto(transcriber, text);
            RealSpeech::waitUntil([&] { return text.has_value(); }, std::chrono::minutes(2));
            const qint64 stopMs = stopping.elapsed();
            microphone.stop();

            const QString reference = QString::fromUtf8(passages[index]);
            const auto errors = [&](const QString& hypothesis) {
                return int(std::lround(RealSpeech::wordErrorRate(reference, hypothesis)
                    * double(RealSpeech::normalisedWords(reference).size())));
            };
            const qint64 speechStart = qint64(roomSeconds * 1000);
            const qint64 speechEnd = qint64((roomSeconds + speechSeconds) * 1000);
            qsizetype wordsSoon = 0;
            for (const auto& [at, count] : wordCounts) {
                if (at <= speechEnd + 300)
                    wordsSoon = count;
            }
            const qsizetype behind = RealSpeech::normalisedWords(liveAtStop).size() - wordsSoon;
            std::printf("%-9s %3d %8.1f %9lld %8d %8lld %9lld %7lld %8d %8ld\n", qPrintable(level), dictation + 1,
                speechSeconds, firstWords < 0 ? -1LL : (long long)(firstWords - speechStart), errors(liveAtStop),
                (long long)behind, lastChange < 0 ? -1LL : (long long)(lastChange - speechEnd), (long long)stopMs,
                errors(text.value_or(QString())), memory / 1024);
            if (arguments.contains("--verbose"))
                std::printf("  live at the end: %s\n  live at stop:    %s\n  final:           %s\n", qPrintable(live),
                    qPrintable(liveAtStop), qPrintable(text.value_or(QString())));
            std::fflush(stdout);
            idle(1.5); // the next dictation comes a moment later
        }
    }
    return 0;
}
