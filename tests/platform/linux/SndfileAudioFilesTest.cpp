#include "platform/audio/linux/SndfileAudioFiles.h"

#include "platform/audio/AudioFileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// Only a recording itself is read: a link in its place (to a readable
// recording, even) and a pipe are refused at once.
TEST(SndfileAudioFilesTest, ALinkOrAPipeInARecordingsPlaceIsNotRead)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("elsewhere.caf");
    SndfileAudioFiles files;
    files.createFile(real, { 16000, 1 })->write(AudioPCMBuffer({ 16000, 1 }, ramp(1600, 1)));
    ASSERT_EQ(files.openFile(real)->length(), 1600);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.caf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.caf")).constData(), 0600), 0);
    for (const char* name : { "link.caf", "pipe.caf" }) {
        try {
            files.openFile(dir.filePath(name));
            ADD_FAILURE() << name << " was opened";
        } catch (const AudioFileError& error) {
            EXPECT_TRUE(error.description().contains(name)) << error.description().toStdString();
        }
    }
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

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void replaceFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Where the chunk of `type` starts in a CAF file, walking its chunks.
qsizetype chunkAt(const QByteArray& caf, const QByteArray& type)
{
    qsizetype at = 8;
    while (at + 12 <= caf.size()) {
        if (caf.mid(at, 4) == type)
            return at;
        at += 12 + qFromBigEndian<qint64>(caf.constData() + at + 4);
    }
    return -1;
}

QByteArray withDataSize(QByteArray caf, qint64 size)
{
    qToBigEndian<qint64>(size, caf.data() + chunkAt(caf, "data") + 4);
    return caf;
}

// Every frame the file at `path` gives, read in small pieces.
// Samples as a plain vector: two empty lists of Qt's may hold no storage at
// all, which their comparison hands to memcmp.
std::vector<float> asVector(const QList<float>& samples)
{
    return { samples.begin(), samples.end() };
}

QList<float> allSamples(AudioFileReader& reader)
{
    QList<float> samples;
    for (AudioPCMBuffer buffer = reader.read(300); !buffer.isEmpty(); buffer = reader.read(300))
        samples += buffer.samples();
    return samples;
}

} // namespace

// What a power loss leaves: a recording whose header claims more audio than
// the file holds, cut anywhere, or less than it holds. Every whole frame that is there is read, the
// file is not changed, and a file whose format is not there is refused.
TEST(SndfileAudioFilesTest, ARecordingCutShortReadsTheFramesThatAreThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    SndfileAudioFiles files;
    for (const AudioFormat format : { AudioFormat { 16000, 1 }, AudioFormat { 44100, 2 } }) {
        SCOPED_TRACE(format.channelCount);
        QFile::remove(path);
        const qint64 frames = 700;
        const QList<float> samples = ramp(frames, format.channelCount, 0.5f);
        files.createFile(path, format)->write(AudioPCMBuffer(format, samples));
        const QByteArray whole = contentsOf(path);
        const qsizetype data = chunkAt(whole, "data");
        ASSERT_GT(data, 0);
        const qsizetype payload = data + 16;
        const qsizetype frameBytes = 4 * format.channelCount;
        ASSERT_EQ(whole.size(), payload + frames * frameBytes);
        const qsizetype described = chunkAt(whole, "desc") + 12 + 32;

        struct Case {
            QByteArray bytes;
            qint64 frames; // -1: refused
        };
        QList<Case> cases;
        // Cut at every byte of the file header, the format and each chunk's
        // header around its start, the data chunk's header and its first
        // frames (mid-sample, mid-frame), and every 61st byte elsewhere.
        QList<qsizetype> cuts;
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const bool nearChunk = std::abs(cut - chunkAt(whole, "peak")) <= 13
                || std::abs(cut - chunkAt(whole, "free")) <= 13;
            if (cut <= described + 13 || nearChunk || (cut >= data - 13 && cut <= payload + 2 * frameBytes + 1)
                || cut % 61 == 0 || cut == whole.size() - 1)
                cuts.append(cut);
        }
        for (const qsizetype cut : std::as_const(cuts))
            cases.append({ whole.left(cut), cut < described ? -1 : std::max<qint64>(0, (cut - payload) / frameBytes) });
        // A header that claims more than is there, or "up to the end" (-1).
        cases.append({ withDataSize(whole, 4 + 2 * frames * frameBytes), frames });
        cases.append({ withDataSize(whole, 4 + frames * frameBytes + 1), frames });
        cases.append({ withDataSize(whole, -1), frames });
        cases.append({ withDataSize(whole, -1).left(payload + 5 * frameBytes + 3), 5 });
        // A header that claims less than is there: the writer was stopped
        // between writing samples and updating it.
        cases.append({ withDataSize(whole, 4 + 100 * frameBytes), frames });
        cases.append({ withDataSize(whole, 4 + 100 * frameBytes + 3), frames });
        cases.append({ withDataSize(whole, 4), frames });
        cases.append({ withDataSize(whole, 4 + (frames - 1) * frameBytes), frames });
        cases.append({ withDataSize(whole, 4 + 100 * frameBytes) + QByteArray(3, '\x7f'), frames });
        // Chunks of their own after the data: only the claimed frames are samples.
        QByteArray trailer("strg", 4);
        trailer += QByteArray("\0\0\0\0\0\0\0\x05", 8) + QByteArray("\0\0\0\0\0", 5);
        cases.append({ withDataSize(whole, 4 + 100 * frameBytes).left(payload + 100 * frameBytes) + trailer, 100 });
        // No audio at all.
        cases.append({ withDataSize(whole.left(payload), 4), 0 });
        cases.append({ withDataSize(whole.left(payload), -1), 0 });

        for (const Case& test : std::as_const(cases)) {
            SCOPED_TRACE(testing::Message() << "size " << test.bytes.size() << ", frames " << test.frames);
            replaceFile(path, test.bytes);
            if (test.frames < 0) {
                EXPECT_THROW(files.openFile(path), AudioFileError);
                continue;
            }
            {
                auto reader = files.openFile(path);
                EXPECT_EQ(reader->processingFormat(), format);
                ASSERT_EQ(reader->length(), test.frames);
                EXPECT_EQ(asVector(allSamples(*reader)), asVector(samples.mid(0, test.frames * format.channelCount)));
                reader->setFramePosition(test.frames / 2);
                EXPECT_EQ(asVector(reader->read(frames).samples()),
                    asVector(samples.mid((test.frames / 2) * format.channelCount,
                        (test.frames - test.frames / 2) * format.channelCount)));
            }
            EXPECT_EQ(contentsOf(path), test.bytes);
        }
    }
}

// What a recording holds reaches the disk while it is written, flushed by
// the writer's own thread (never the one that writes, which a slow disk
// would hold up), with a header that counts what is there at each flush; a
// file closed before its first flush (a chunk of a recording) is not
// flushed at all.
TEST(SndfileAudioFilesTest, WrittenFramesAreFlushedToTheDiskOffTheWritingThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.caf");
    std::mutex mutex;
    std::condition_variable flushed;
    QList<qint64> syncedFrames;
    bool onWritingThread = false;
    const std::thread::id writing = std::this_thread::get_id();
    SndfileAudioFiles files(std::chrono::milliseconds(5), [&](qint64 frames) {
        std::lock_guard lock(mutex);
        syncedFrames.append(frames);
        onWritingThread = onWritingThread || std::this_thread::get_id() == writing;
        flushed.notify_all();
    });
    const AudioFormat mono { 16000, 1 };
    auto writer = files.createFile(path, mono);
    for (const qint64 total : { 1600, 4800 }) {
        writer->write(AudioPCMBuffer(mono, ramp(total - writer->length(), 1, 0.5f)));
        std::unique_lock lock(mutex);
        ASSERT_TRUE(flushed.wait_for(lock, std::chrono::seconds(30), [&] { return syncedFrames.contains(total); }))
            << total;
        EXPECT_EQ(files.openFile(path)->length(), total);
    }
    writer.reset();
    EXPECT_FALSE(onWritingThread);
    EXPECT_EQ(syncedFrames, (QList<qint64> { 1600, 4800 })); // nothing new, nothing flushed

    int chunkSyncs = 0;
    SndfileAudioFiles slow(std::chrono::hours(1), [&](qint64) { ++chunkSyncs; });
    slow.createFile(dir.filePath("chunk-0.caf"), mono)->write(AudioPCMBuffer(mono, ramp(1600, 1)));
    EXPECT_EQ(chunkSyncs, 0);
}
