#include "platform/audio/linux/SndfileAudioFiles.h"

#include "platform/audio/AudioFileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QList<float> ramp(qint64 frames, int channels, float scale = 1.0f)
{
    QList<float> samples(frames * channels);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = scale * float((i % 2000) - 1000) / 1000.0f;
    return samples;
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(SndfileAudioFilesTest, WrittenFramesReadBackExactlyFromAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    SndfileAudioFiles files;
    const AudioFormat stereo { 48000, 2 };
    const QList<float> samples = ramp(5000, 2);
    {
        const mode_t previous = ::umask(0); // a permissive umask must not widen the file
        auto writer = files.createFile(path, stereo);
        ::umask(previous);
        EXPECT_EQ(modeOf(path), mode_t(0600));
        writer->write(AudioPCMBuffer(stereo, samples.mid(0, 4000)));
        writer->write(AudioPCMBuffer(stereo, samples.mid(4000)));
        EXPECT_EQ(writer->length(), 5000);
    }
    auto reader = files.openFile(path);
    EXPECT_EQ(reader->processingFormat(), stereo);
    EXPECT_EQ(reader->length(), 5000);
    reader->setFramePosition(1000);
    const AudioPCMBuffer part = reader->read(4096);
    ASSERT_EQ(part.frameLength(), 4000);
    EXPECT_EQ(part.samples(), samples.mid(2000));
    EXPECT_EQ(reader->framePosition(), 5000);
    EXPECT_TRUE(reader->read(4096).isEmpty());
}

TEST(SndfileAudioFilesTest, NeverReplacesAFileAndReportsWhatFailed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    SndfileAudioFiles files;
    EXPECT_THROW(files.createFile(path, { 16000, 1 }), AudioFileError);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));

    EXPECT_THROW(files.createFile(dir.filePath("missing/recording.caf"), { 16000, 1 }), AudioFileError);
    EXPECT_THROW(files.createFile(dir.filePath("none.caf"), { 0, 1 }), AudioFileError);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.caf")));
    try {
        files.openFile(dir.filePath("absent.caf"));
        FAIL() << "opening a missing file succeeded";
    } catch (const AudioFileError& error) {
        EXPECT_TRUE(error.description().contains("absent.caf"));
    }
    EXPECT_THROW(files.openFile(path), AudioFileError); // not audio
}

// A recording cut short by SIGKILL is readable and holds what was written,
// up to the last completed write.
TEST(SndfileAudioFilesTest, ARecordingKilledMidwayStaysReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    const AudioFormat mono { 16000, 1 };
    const qint64 block = 2048;
    const int blocksBeforeKill = 37;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child: write blocks, tell the parent after each, and go on until killed.
        ::close(ready[0]);
        SndfileAudioFiles files;
        auto writer = files.createFile(path, mono);
        for (int written = 0;; ++written) {
            if (written < blocksBeforeKill) {
                writer->write(AudioPCMBuffer(mono, ramp(block, 1, 0.5f)));
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1)
                    ::_exit(1);
            } else {
                ::pause();
            }
        }
    }
    ::close(ready[1]);
    int received = 0;
    char byte;
    while (received < blocksBeforeKill && ::read(ready[0], &byte, 1) == 1)
        ++received;
    ::close(ready[0]);
    ASSERT_EQ(received, blocksBeforeKill);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    SndfileAudioFiles files;
    auto reader = files.openFile(path);
    EXPECT_EQ(reader->processingFormat(), mono);
    EXPECT_GE(reader->length(), (blocksBeforeKill - 1) * block);
    EXPECT_LE(reader->length(), blocksBeforeKill * block);
    qint64 frames = 0;
    for (AudioPCMBuffer buffer = reader->read(4096); !buffer.isEmpty(); buffer = reader->read(4096)) {
        EXPECT_FLOAT_EQ(buffer.sample(0, 0), 0.5f * float(((frames % block) % 2000) - 1000) / 1000.0f);
        frames += buffer.frameLength();
    }
    EXPECT_EQ(frames, reader->length());
}
