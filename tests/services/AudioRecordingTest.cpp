/*
 * Tests AudioRecording in two parts. The first is its instance side: it writes appended buffers to
 * a file in a folder of its own under a recovery root, counts their duration, forwards them to an
 * attached live speech request, and keeps the first failure. The second is its static writeChunk,
 * which copies a time range of a recording into a separate chunk file. TestAudioFiles stands as
 * the file layer, so tests can inject create and write faults or make a file report a wrong
 * length. numberedFrames fills sources whose sample values show which frames a chunk copied. File
 * permissions are checked through raw stat mode bits.
 */
#include "services/AudioRecording.h"

#include "TestAudioFiles.h"
#include "core/CancellationError.h"
#include "platform/audio/AudioFileError.h"
#include "platform/speech/SpeechAudioBufferRecognitionRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Keeps only the permission bits, so a folder with mode 040700 gives 0700. A failed stat gives -1,
// which matches no expected mode.
int modeOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Frames whose every sample holds the frame's own number, so a copy shows
// which frames it took.
QList<float> numberedFrames(qint64 first, qint64 count, int channels = 1)
{
    QList<float> samples;
    samples.reserve(count * channels);
    // For example, first 5, count 2 and 2 channels give 5, 5, 6, 6.
    for (qint64 frame = first; frame < first + count; ++frame) {
        for (int channel = 0; channel < channels; ++channel)
            samples.append(float(frame));
    }
    return samples;
}

class AudioRecordingTest : public ::testing::Test {
protected:
    // Nothing exists at this path inside the temporary folder, so the recording must create both
    // missing levels itself.
    QString root() const { return m_dir.filePath("Tovaly/Recovery"); }
    QStringList sessionFolders() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
    TestAudioFiles m_files;
    // 48 kHz mono, so 48,000 frames are one second.
    const AudioFormat m_format { 48000, 1 };
};

TEST_F(AudioRecordingTest, EachRecordingGetsItsOwnOwnerOnlyFolderDirectlyInsideTheRoot)
{
    AudioRecording first(m_format, root(), m_files);
    AudioRecording second(m_format, root(), m_files);

    EXPECT_NE(first.directory(), second.directory());
    for (const AudioRecording* recording : { &first, &second }) {
        const QFileInfo folder(recording->directory());
        EXPECT_EQ(folder.absolutePath(), QDir(root()).absolutePath());
        // Each folder name must be an uppercase UUID.
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                        .match(folder.fileName())
                        .hasMatch())
            << folder.fileName().toStdString();
        EXPECT_EQ(recording->url(), QDir(recording->directory()).filePath("recording.caf"));
        EXPECT_EQ(modeOf(recording->directory()), 0700);
        EXPECT_EQ(modeOf(recording->url()), 0600);
    }
    // The missing folders above were made owner-only too.
    EXPECT_EQ(modeOf(root()), 0700);
    EXPECT_EQ(modeOf(m_dir.filePath("Tovaly")), 0700);
}

TEST_F(AudioRecordingTest, AppendCountsFramesWritesThemAndHandsThemToTheLiveRequest)
{
    AudioRecording recording(m_format, root(), m_files);
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    recording.setLiveRequest(request);

    AudioRecording::Status status;
    for (int i = 0; i < 4; ++i)
        status = recording.append(AudioPCMBuffer(m_format, QList<float>(24000, 0.25f)));

    EXPECT_EQ(status.duration, 2.0); // 96,000 frames at 48 kHz
    EXPECT_FALSE(status.failure);
    EXPECT_EQ(request->framesAppended(), 96000);
    recording.close();
    // Read back after closing, the file holds every appended frame.
    EXPECT_EQ(m_files.openFile(recording.url())->length(), 96000);
}

TEST_F(AudioRecordingTest, ADetachedRequestAndAClosedRecordingReceiveNothingMore)
{
    AudioRecording recording(m_format, root(), m_files);
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    recording.setLiveRequest(request);
    recording.append(AudioPCMBuffer(m_format, QList<float>(4800, 0.1f)));
    // After detaching, frames are still written and counted but no longer reach the request.
    recording.setLiveRequest(nullptr);
    recording.append(AudioPCMBuffer(m_format, QList<float>(4800, 0.1f)));
    EXPECT_EQ(request->framesAppended(), 4800);
    EXPECT_FALSE(request->isAudioEnded()); // let go of, never ended

    auto later = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    recording.setLiveRequest(later);
    // A second close is harmless. A later append neither counts nor writes: the duration stays at
    // the 9,600 frames appended before, 0.2 s at 48 kHz, and the file holds 9,600.
    recording.close();
    recording.close();
    const AudioRecording::Status status = recording.append(AudioPCMBuffer(m_format, QList<float>(4800, 0.1f)));
    EXPECT_DOUBLE_EQ(status.duration, 0.2);
    EXPECT_FALSE(status.failure);
    EXPECT_EQ(later->framesAppended(), 0);
    EXPECT_EQ(m_files.openFile(recording.url())->length(), 9600);
}

TEST_F(AudioRecordingTest, TheFirstFailureStopsWritingForGood)
{
    // The fault strikes once 9,600 frames are written: the first two 4,800-frame buffers succeed
    // and the third fails. The duration then stays at 0.2 s.
    m_files.setWriteFault(TestAudioFiles::Fault { "The disk is full.", {} }, 9600);
    AudioRecording recording(m_format, root(), m_files);
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    recording.setLiveRequest(request);
    const AudioPCMBuffer buffer(m_format, QList<float>(4800, 0.1f));

    recording.append(buffer);
    recording.append(buffer);
    const AudioRecording::Status failed = recording.append(buffer);
    EXPECT_EQ(failed.failure, "Audio capture failed: The disk is full.");
    EXPECT_DOUBLE_EQ(failed.duration, 0.2);

    // Clearing the fault does not resume writing; the first failure stays for good.
    m_files.setWriteFault(std::nullopt);
    const AudioRecording::Status later = recording.append(buffer);
    EXPECT_EQ(later.failure, failed.failure);
    EXPECT_DOUBLE_EQ(later.duration, 0.2);
    // The request got only the two buffers written before the fault.
    EXPECT_EQ(request->framesAppended(), 9600);
}

TEST_F(AudioRecordingTest, AFailureOfTheInputIsRecordedLikeAWriteFailureAndTheFirstOneStays)
{
    AudioRecording recording(m_format, root(), m_files);
    const AudioPCMBuffer buffer(m_format, QList<float>(4800, 0.1f));
    recording.append(buffer);

    // A failure of the input gets the same "Audio capture failed: " prefix as a write failure.
    const AudioRecording::Status failed = recording.recordFailure("The microphone was unplugged.");
    EXPECT_EQ(failed.failure, "Audio capture failed: The microphone was unplugged.");
    EXPECT_EQ(recording.recordFailure("Something else.").failure, failed.failure);
    // After the failure, appends no longer count, so the duration stays at the first buffer's 0.1
    // s.
    EXPECT_DOUBLE_EQ(recording.append(buffer).duration, 0.1);
}

TEST_F(AudioRecordingTest, AFailedConstructionLeavesNoFolderOrFileBehind)
{
    m_files.setCreateFault(TestAudioFiles::Fault { "No space left on the device.", {} });
    try {
        AudioRecording recording(m_format, root(), m_files);
        FAIL() << "the construction should fail";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.description(), "No space left on the device.");
    }
    // Failing to create the file must leave no session folder under the root.
    EXPECT_TRUE(sessionFolders().isEmpty()) << sessionFolders().join(", ").toStdString();
}

TEST_F(AudioRecordingTest, AChunkCopiesItsFrameRangeIntoAnOwnerOnlyFileNamedByItsIndex)
{
    // Stereo at 44.1 kHz: positions are counted in frames, not samples.
    const AudioFormat format { 44100, 2 };
    const QString source = m_dir.filePath("source.caf");
    TestAudioFiles::writeFile(source, format, numberedFrames(0, 2'800'000, 2));

    // The copied range is the second and third fields in seconds. At 44.1 kHz, 29 s is frame
    // 1,278,900 and 61 s is frame 2,690,100, so the chunk holds 1,411,200 frames.
    const QString chunk
        = AudioRecording::writeChunk(m_files, source, AudioChunk { 1, 29.0, 61.0, 30, 60 }, m_dir.path());

    EXPECT_EQ(chunk, m_dir.filePath("chunk-1.caf"));
    EXPECT_EQ(modeOf(chunk), 0600);
    const auto reader = m_files.openFile(chunk);
    EXPECT_EQ(reader->processingFormat(), format);
    ASSERT_EQ(reader->length(), 2'690'100 - 1'278'900);
    const AudioPCMBuffer first = reader->read(1);
    // Both channels of the first frame hold its number, so positions were counted in frames.
    EXPECT_EQ(first.sample(0, 0), 1'278'900.0f);
    EXPECT_EQ(first.sample(0, 1), 1'278'900.0f);
    reader->setFramePosition(reader->length() - 1);
    // The last frame copied is 2,690,099: the end frame itself is left out.
    EXPECT_EQ(reader->read(1).sample(0, 0), 2'690'099.0f);
}

TEST_F(AudioRecordingTest, AChunkIsClampedToTheRecording)
{
    // At 1000 Hz the 10,000-frame source lasts 10 s. For example, 9.0 to 12.0 s keeps frames 9,000
    // to 10,000, which is 1,000 frames, and 0.0015 s is 1.5 frames, rounded up to 2.
    const AudioFormat format { 1000, 1 };
    const QString source = m_dir.filePath("source.caf");
    TestAudioFiles::writeFile(source, format, numberedFrames(0, 10'000));

    struct Case {
        AudioChunk chunk;
        qint64 frames;
    };
    const Case cases[] = {
        { { 0, 9.0, 12.0, 9, 11 }, 1000 }, // the end lies beyond the recording
        { { 1, 10.0, 11.0, 10, 11 }, 0 }, // starts at the end: a file without audio
        { { 2, 20.0, 21.0, 20, 21 }, 0 }, // starts beyond the end
        { { 3, 0.0, 0.0015, 0, 0.0015 }, 2 }, // the end frame is rounded up
    };
    for (const Case& c : cases) {
        const QString chunk = AudioRecording::writeChunk(m_files, source, c.chunk, m_dir.path());
        EXPECT_EQ(m_files.openFile(chunk)->length(), c.frames) << "chunk " << c.chunk.index;
    }
}

TEST_F(AudioRecordingTest, ARecordingThatDeliversFewerFramesThanItReportsFailsTheCut)
{
    const AudioFormat format { 1000, 1 };
    const QString source = m_dir.filePath("source.caf");
    TestAudioFiles::writeFile(source, format, numberedFrames(0, 5'000));
    // The source is made to report a length beyond what it delivers, so reading the 8 s range runs
    // short.
    m_files.setOverstatedLength(3'000, "source");

    try {
        AudioRecording::writeChunk(m_files, source, AudioChunk { 0, 0, 8, 0, 8 }, m_dir.path());
        FAIL() << "the cut should fail";
    } catch (const AudioRecording::RecordingError& error) {
        // The shortfall is its own kind of error, and its text says the original recording was
        // kept.
        EXPECT_EQ(error.kind(), AudioRecording::RecordingError::Case::unexpectedEnd);
        EXPECT_EQ(error.description(),
            "The complete audio chunk could not be read. The original recording was kept for recovery.");
    }
}

TEST_F(AudioRecordingTest, ACancelledCutStopsAndRemovesItsPartialFile)
{
    const AudioFormat format { 1000, 1 };
    const QString source = m_dir.filePath("source.caf");
    TestAudioFiles::writeFile(source, format, numberedFrames(0, 5'000));
    CancellationSource cancellation;
    // The token is cancelled before the call. writeChunk must throw CancellationError and leave no
    // file at chunk index 0's path.
    cancellation.cancel();

    EXPECT_THROW(
        AudioRecording::writeChunk(m_files, source, AudioChunk { 0, 0, 5, 0, 5 }, m_dir.path(), cancellation.token()),
        CancellationError);
    EXPECT_FALSE(QFile::exists(AudioRecording::chunkPath(m_dir.path(), 0)));
}

} // namespace
