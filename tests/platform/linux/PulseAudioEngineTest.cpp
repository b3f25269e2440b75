/*
 * Tests capture through PulseAudio in three settings. With no reachable server, the input format
 * is empty and start throws. With a private null sink whose monitor is the default source, played
 * speech must reach the tap off the main thread, in small blocks and loud enough to be speech, and
 * must also be recognisable. With a server the test starts and then kills, the engine must report
 * a single streamFailed and stop. Captured gathers tap data under its mutex, since the tap runs on
 * the capture thread, and waitUntil polls it. The last two tests run only when the environment
 * variable below is set.
 */
#include "platform/audio/linux/PulseAudioEngine.h"

#include "PrivateNullSink.h"
#include "RealSpeechSupport.h"
#include "engine/PocketSphinxSpeech.h"
#include "platform/audio/AudioEngineError.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechFileRecognitionRequest.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>

using RealSpeech::waitUntil;

namespace {

// What the tap received, from the capture thread.
struct Captured {
    // Guards every field below: the tap writes from the capture thread while the test reads.
    std::mutex mutex;
    QList<float> samples;
    QList<qint64> blockSizes;
    AudioFormat format;
    // Sticky: once any call has run on the main thread, this stays true.
    bool onMainThread = false;
    int calls = 0;

    // The returned closure keeps a pointer to this Captured and locks the mutex on every call.
    AudioEngine::TapBlock tap(std::thread::id mainThread)
    {
        return [this, mainThread](const AudioPCMBuffer& buffer) {
            std::lock_guard lock(mutex);
            ++calls;
            samples += buffer.samples();
            blockSizes.append(buffer.frameLength());
            format = buffer.format();
            onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
        };
    }
    int callCount()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    // The loudest 100 ms of what was captured, as RMS.
    double loudestRms()
    {
        std::lock_guard lock(mutex);
        double loudest = 0;
        for (qsizetype at = 0; at + 1600 <= samples.size(); at += 1600) {
            double sum = 0;
            for (qsizetype i = at; i < at + 1600; ++i)
                sum += double(samples[i]) * samples[i];
            loudest = std::max(loudest, std::sqrt(sum / 1600));
        }
        return loudest;
    }
};

bool pulseAvailable()
{
    // The tests that need a live sound server run only when this variable is set.
    return qEnvironmentVariableIsSet("TOVALY_TEST_PULSE");
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Records whether the variable was set and its old value, so the destructor can restore it or
    // unset it.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(PulseAudioEngineTest, WithoutASoundServerThereIsNoInputAndStartFails)
{
    QTemporaryDir dir;
    // A socket path with no server behind it, so connecting fails.
    ScopedEnvironment server("PULSE_SERVER", "unix:" + dir.filePath("no-server").toUtf8());
    PulseAudioEngine engine;
    // Without a server, the input format is the empty default, which is not usable.
    EXPECT_EQ(engine.inputFormat(), AudioFormat {});
    EXPECT_FALSE(engine.inputFormat().isUsable());
    try {
        engine.start();
        FAIL() << "started without a server";
    } catch (const AudioEngineError& error) {
        EXPECT_TRUE(error.description().startsWith("The microphone could not be started: "));
    }
    EXPECT_FALSE(engine.isRunning());
    // stop on an engine that never started.
    engine.stop(); // harmless
}

TEST(PulseAudioEngineTest, TheDefaultSourceIsCapturedInTapBlocksOnTheCaptureThread)
{
    if (!pulseAvailable())
        GTEST_SKIP() << "no private PulseAudio server (run under scripts/with-desktop)";
    const PrivateNullSink sink; // no other test's sound in this capture
    ASSERT_TRUE(sink.isValid());
    PulseAudioEngine engine;
    // The default source is expected to present 16 kHz mono.
    ASSERT_EQ(engine.inputFormat(), (AudioFormat { 16000, 1 }));
    Captured captured;
    engine.installTap(2048, captured.tap(std::this_thread::get_id()));
    engine.start();
    EXPECT_TRUE(engine.isRunning());

    // Speech played into the sink whose monitor is the default source.
    QProcess player;
    player.start("pacat",
        { "--playback", "--device=" + sink.name(), "--format=s16le", "--rate=16000", "--channels=1",
            RealSpeech::testDataPath("goforward.raw") });
    ASSERT_TRUE(player.waitForStarted());
    // Polls until the player has exited.
    ASSERT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }));
    EXPECT_EQ(player.exitCode(), 0);
    // The tail of the speech reaches the source a moment after the player ends.
    const int callsAtEnd = captured.callCount();
    // Eight more tap calls after the player ends give the tail of the speech time to arrive before
    // stopping.
    ASSERT_TRUE(waitUntil([&] { return captured.callCount() >= callsAtEnd + 8; }));
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    // Taken right after stop returns and compared at the end of the test, to show that no later
    // tap call came.
    const int callsAtStop = captured.callCount();

    {
        std::lock_guard lock(captured.mutex);
        EXPECT_FALSE(captured.onMainThread);
        EXPECT_EQ(captured.format, (AudioFormat { 16000, 1 }));
        // Blocks of at most 2048 frames, handed over as they arrive: most
        // of them a fragment of the stream, well under the size asked for.
        ASSERT_FALSE(captured.blockSizes.isEmpty());
        qsizetype small = 0;
        for (const qint64 size : std::as_const(captured.blockSizes)) {
            EXPECT_GE(size, 1);
            EXPECT_LE(size, 2048);
            // Counts blocks of at most half the 2048 frames asked for. More than half of them must
            // be this small, showing that blocks are handed over as fragments arrive rather than
            // filled up to 2048.
            small += size <= 1024 ? 1 : 0;
        }
        EXPECT_GT(small, captured.blockSizes.size() / 2);
    }
    const double rms = captured.loudestRms();
    std::cout << "[ measured ] captured speech: loudest 100 ms RMS " << rms << '\n';
    // A loudest-window RMS above 0.02 shows that speech, not silence, reached the source.
    EXPECT_GT(rms, 0.02);

    // Recognising what was heard (a bonus: the round trip is lossy).
    QTemporaryDir dir;
    const QString path = dir.filePath("heard.caf");
    {
        std::lock_guard lock(captured.mutex);
        // The captured samples are written to a 16 kHz mono file, which the recognizer then reads
        // as a file request.
        SndfileAudioFiles().createFile(path, { 16000, 1 })->write(AudioPCMBuffer({ 16000, 1 }, captured.samples));
    }
    SndfileAudioFiles files;
    PocketSphinxSpeech speech(files);
    std::mutex mutex;
    std::optional<QString> heard;
    auto request = std::make_shared<SpeechFileRecognitionRequest>(path);
    // Without partial results the handler fires for the final result or for an error. An error
    // stores an empty string, so the wait below ends either way.
    request->shouldReportPartialResults = false;
    auto task = speech.recognizer("en-US")->recognitionTask(request, [&](const auto& result, const auto&) {
        std::lock_guard lock(mutex);
        heard = result ? result->bestTranscription.formattedString : QString();
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return heard.has_value();
    }));
    std::cout << "[ measured ] recognised from the microphone: \"" << heard->toStdString() << "\"\n";
    // A loose limit of 0.75 on word error rate, since playing, capturing and recognising loses
    // detail.
    EXPECT_LT(RealSpeech::wordErrorRate("go forward ten meters", *heard), 0.75);

    // Nothing reaches the tap after stop() has returned.
    EXPECT_EQ(captured.callCount(), callsAtStop);
}

// A sound server of the test's own, which the test can take away.
TEST(PulseAudioEngineTest, ASoundServerThatGoesAwayEndsTheCaptureWithAStreamFailure)
{
    if (!pulseAvailable())
        GTEST_SKIP() << "no private PulseAudio server (run under scripts/with-desktop)";
    QTemporaryDir dir;
    const QString socket = dir.filePath("native");
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The runtime and state paths go in the temporary directory, so this server shares nothing
    // with the desktop's own.
    environment.insert("XDG_RUNTIME_DIR", dir.path());
    environment.insert("PULSE_RUNTIME_PATH", dir.filePath("runtime"));
    environment.insert("PULSE_STATE_PATH", dir.filePath("state"));
    // Off the session bus, where the desktop's own server holds the name.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("DISPLAY");
    server.setProcessEnvironment(environment);
    // -n skips the default configuration. Only the native protocol on the private socket and a 16
    // kHz mono null sink named vanishing are loaded, and PULSE_SOURCE below selects that sink's
    // monitor.
    server.start("pulseaudio",
        { "--daemonize=no", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix socket=" + socket,
            "--load=module-null-sink sink_name=vanishing rate=16000 channels=1" });
    ASSERT_TRUE(server.waitForStarted());
    // Set before the engine is constructed, so the engine connects to this server and source.
    ScopedEnvironment address("PULSE_SERVER", "unix:" + socket.toUtf8());
    ScopedEnvironment source("PULSE_SOURCE", "vanishing.monitor");
    PulseAudioEngine engine;
    // Waits up to 5 s for the server to come up, and prints the server's error output if it does
    // not.
    ASSERT_TRUE(waitUntil([&] { return engine.inputFormat().isUsable(); }, std::chrono::seconds(5)))
        << server.readAllStandardError().toStdString();

    QStringList failures;
    QObject::connect(&engine, &AudioEngine::streamFailed, [&](const QString& description) { failures << description; });
    Captured captured;
    engine.installTap(2048, captured.tap(std::this_thread::get_id()));
    engine.start();
    // Two tap calls show that the capture is running before the server is killed.
    ASSERT_TRUE(waitUntil([&] { return captured.callCount() >= 2; }));
    server.kill();
    server.waitForFinished();

    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    // Losing the server yields exactly one failure, and its text marks a stop mid-capture rather
    // than a failed start.
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith("The microphone stopped: "));
    EXPECT_FALSE(engine.isRunning());
    const int calls = captured.callCount();
    engine.stop();
    // Stopping after the failure brings no further tap calls, and the input format is back to the
    // empty default.
    EXPECT_EQ(captured.callCount(), calls);
    EXPECT_EQ(engine.inputFormat(), AudioFormat {});
}
