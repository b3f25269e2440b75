/*
 * Test audio files. createFile opens a new file exclusively with owner-only mode and writes a
 * 24-byte header holding magic, sample rate, channel count and a reserved field. It returns a
 * Writer that appends raw floats. openFile reads the whole file, checks the header and returns a
 * Reader over the samples, held in memory. Faults, counters and the overstated length live in the
 * TestAudioFiles object under one mutex. Writer and Reader lock it through their back pointer, so
 * that object must outlive them. Each fault is checked before the real work.
 */
#include "TestAudioFiles.h"

#include "platform/audio/AudioFileError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char magic[8] = { 'T', 'V', 'A', 'U', 'D', 'I', 'O', '1' };
struct Header {
    char magic[8];
    double sampleRate;
    qint32 channels;
    qint32 reserved;
};
// Pins 8 + 8 + 4 + 4 bytes with no padding, since the struct is copied raw to and from disk.
static_assert(sizeof(Header) == 24);

} // namespace

class TestAudioFiles::Writer final : public AudioFileWriter {
public:
    Writer(TestAudioFiles* files, QString path, int fd, AudioFormat format)
        : m_files(files)
        , m_path(std::move(path))
        , m_fd(fd)
        , m_format(format)
    {
    }
    // The writer owns the descriptor and closes it when destroyed.
    ~Writer() override { ::close(m_fd); }
    AudioFormat format() const override { return m_format; }
    qint64 length() const override { return m_length; }
    void write(const AudioPCMBuffer& buffer) override
    {
        {
            std::lock_guard lock(m_files->m_mutex);
            // Example: with afterFrames 100 and 80 frames written, a 30-frame buffer throws
            // because 110 > 100, while a 20-frame buffer still fits.
            if (applies(m_files->m_write, m_path) && m_length + buffer.frameLength() > m_files->m_writeAfterFrames)
                throw AudioFileError(m_files->m_write->description);
        }
        // The byte count covers every sample of every channel. A short write throws before
        // m_length grows, so length() reports only complete writes.
        const auto bytes = qsizetype(buffer.samples().size() * sizeof(float));
        if (::write(m_fd, buffer.samples().constData(), bytes) != bytes)
            throw AudioFileError(QStringLiteral("Could not write %1.").arg(m_path));
        m_length += buffer.frameLength();
    }

private:
    TestAudioFiles* m_files;
    QString m_path;
    int m_fd;
    AudioFormat m_format;
    qint64 m_length = 0;
};

class TestAudioFiles::Reader final : public AudioFileReader {
public:
    Reader(TestAudioFiles* files, QString path, AudioFormat format, QList<float> samples, qint64 overstated)
        : m_files(files)
        , m_path(std::move(path))
        , m_format(format)
        , m_samples(std::move(samples))
        , m_overstated(overstated)
    {
    }
    AudioFormat processingFormat() const override { return m_format; }
    // The overstated extra frames are reported but never delivered; read stops at the frames
    // actually held.
    qint64 length() const override { return m_samples.size() / m_format.channelCount + m_overstated; }
    qint64 framePosition() const override { return m_position; }
    // Seeking is clamped to the reported length, which may lie past the frames held.
    void setFramePosition(qint64 frame) override { m_position = std::clamp<qint64>(frame, 0, length()); }
    AudioPCMBuffer read(qint64 maxFrames) override
    {
        {
            std::lock_guard lock(m_files->m_mutex);
            if (applies(m_files->m_read, m_path))
                throw AudioFileError(m_files->m_read->description);
        }
        const qint64 held = m_samples.size() / m_format.channelCount;
        // min(maxFrames, held - position), clamped at 0, so a position inside the overstated tail
        // gives an empty buffer. Example: 1000 held, position 900, asking for 256 gives 100.
        const qint64 frames = std::clamp<qint64>(std::min(maxFrames, held - m_position), 0, held);
        {
            std::lock_guard lock(m_files->m_mutex);
            // Empty reads count as zero frames, so the total is the frames delivered.
            m_files->m_framesRead += frames;
        }
        if (frames == 0)
            return AudioPCMBuffer(m_format, {});
        // Samples are interleaved, so frame offsets and counts are multiplied by the channel
        // count.
        QList<float> block = m_samples.mid(m_position * m_format.channelCount, frames * m_format.channelCount);
        m_position += frames;
        return AudioPCMBuffer(m_format, std::move(block));
    }

private:
    TestAudioFiles* m_files;
    QString m_path;
    AudioFormat m_format;
    QList<float> m_samples;
    qint64 m_overstated;
    qint64 m_position = 0;
};

bool TestAudioFiles::applies(const std::optional<Fault>& fault, const QString& path)
{
    // An empty pathPart matches every path.
    return fault && (fault->pathPart.isEmpty() || path.contains(fault->pathPart));
}

std::unique_ptr<AudioFileWriter> TestAudioFiles::createFile(const QString& path, const AudioFormat& format)
{
    {
        std::lock_guard lock(m_mutex);
        if (applies(m_create, path))
            throw AudioFileError(m_create->description);
    }
    if (!format.isUsable())
        throw AudioFileError(QStringLiteral("Unusable audio format."));
    // O_EXCL makes creation fail when the path already exists; the file is readable and writable
    // by its owner only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AudioFileError(
            QStringLiteral("Could not create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    Header header {};
    std::memcpy(header.magic, magic, sizeof magic);
    header.sampleRate = format.sampleRate;
    header.channels = format.channelCount;
    if (::write(fd, &header, sizeof header) != sizeof header) {
        ::close(fd);
        throw AudioFileError(QStringLiteral("Could not write %1.").arg(path));
    }
    // Only creations whose header was fully written are counted.
    std::lock_guard lock(m_mutex);
    ++m_created;
    return std::make_unique<Writer>(this, path, fd, format);
}

std::unique_ptr<AudioFileReader> TestAudioFiles::openFile(const QString& path)
{
    qint64 overstated = 0;
    {
        std::lock_guard lock(m_mutex);
        if (applies(m_open, path))
            throw AudioFileError(m_open->description);
        // Unlike the faults, the overstatement is always applied. A count of zero adds nothing,
        // and an empty part applies it to every path.
        if (m_overstatedPathPart.isEmpty() || path.contains(m_overstatedPathPart))
            overstated = m_overstated;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AudioFileError(QStringLiteral("Could not open %1.").arg(path));
    const QByteArray data = file.readAll();
    Header header {};
    // The header size is checked before the copy, so a short file is rejected rather than read
    // past its end.
    if (data.size() < qsizetype(sizeof header))
        throw AudioFileError(QStringLiteral("%1 is not an audio file.").arg(path));
    std::memcpy(&header, data.constData(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.channels <= 0 || header.sampleRate <= 0)
        throw AudioFileError(QStringLiteral("%1 is not an audio file.").arg(path));
    // Trailing bytes too few for a float are dropped.
    const qsizetype count = (data.size() - qsizetype(sizeof header)) / qsizetype(sizeof(float));
    QList<float> samples(count);
    if (count > 0) // an empty list has no data pointer
        std::memcpy(samples.data(), data.constData() + sizeof header, count * sizeof(float));
    // A trailing partial frame is cut: 7 samples in stereo keep 6.
    samples.resize(count - count % header.channels);
    {
        std::lock_guard lock(m_mutex);
        ++m_opened;
    }
    return std::make_unique<Reader>(
        this, path, AudioFormat { header.sampleRate, header.channels }, std::move(samples), overstated);
}

void TestAudioFiles::setCreateFault(std::optional<Fault> fault)
{
    std::lock_guard lock(m_mutex);
    m_create = std::move(fault);
}

void TestAudioFiles::setOpenFault(std::optional<Fault> fault)
{
    std::lock_guard lock(m_mutex);
    m_open = std::move(fault);
}

void TestAudioFiles::setReadFault(std::optional<Fault> fault)
{
    std::lock_guard lock(m_mutex);
    m_read = std::move(fault);
}

void TestAudioFiles::setWriteFault(std::optional<Fault> fault, qint64 afterFrames)
{
    std::lock_guard lock(m_mutex);
    m_write = std::move(fault);
    // afterFrames is replaced together with the fault; passing nullopt turns write faults off.
    m_writeAfterFrames = afterFrames;
}

void TestAudioFiles::setOverstatedLength(qint64 frames, QString pathPart)
{
    std::lock_guard lock(m_mutex);
    m_overstated = frames;
    m_overstatedPathPart = std::move(pathPart);
}

int TestAudioFiles::filesCreated() const
{
    std::lock_guard lock(m_mutex);
    return m_created;
}

int TestAudioFiles::filesOpened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

qint64 TestAudioFiles::framesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_framesRead;
}

void TestAudioFiles::writeFile(const QString& path, const AudioFormat& format, const QList<float>& samples)
{
    // A fresh instance has no faults, and its counters are thrown away, so test input never shows
    // in the fixture's counts. The writer is destroyed at the end of the statement, closing the
    // file.
    TestAudioFiles files;
    files.createFile(path, format)->write(AudioPCMBuffer(format, samples));
}
