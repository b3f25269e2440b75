#include "platform/audio/linux/SndfileAudioFiles.h"

#include "platform/audio/AudioFileError.h"
#include "platform/audio/linux/MendedCaf.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString sndfileError(SNDFILE* file)
{
    return QString::fromLocal8Bit(sf_strerror(file));
}

// Flushes a file's data to the disk every `interval` while frames are
// written to it, on a thread of its own. It holds its own descriptor of the
// file, so the writer never waits for it.
class PeriodicSync {
public:
    PeriodicSync(int fd, std::chrono::milliseconds interval, std::function<void(qint64)> synced)
        : m_fd(fd)
        , m_interval(interval)
        , m_synced(std::move(synced))
        , m_thread([this](std::stop_token stop) { run(stop); })
    {
    }
    PeriodicSync(const PeriodicSync&) = delete;
    PeriodicSync& operator=(const PeriodicSync&) = delete;
    ~PeriodicSync()
    {
        m_thread.request_stop();
        m_thread.join();
        ::close(m_fd);
    }

    // The writer has `frames` on the file now.
    void written(qint64 frames) { m_frames.store(frames, std::memory_order_relaxed); }

private:
    void run(std::stop_token stop)
    {
        qint64 synced = 0;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait_for(lock, stop, m_interval, [] { return false; });
            if (stop.stop_requested())
                return;
            const qint64 frames = m_frames.load(std::memory_order_relaxed);
            if (frames == synced)
                continue;
            ::fdatasync(m_fd);
            synced = frames;
            if (m_synced)
                m_synced(frames);
        }
    }

    int m_fd;
    std::chrono::milliseconds m_interval;
    std::function<void(qint64)> m_synced;
    std::atomic<qint64> m_frames { 0 };
    std::jthread m_thread;
};

class SndfileWriter final : public AudioFileWriter {
public:
    SndfileWriter(SNDFILE* file, QString path, AudioFormat format, std::unique_ptr<PeriodicSync> sync)
        : m_file(file)
        , m_path(std::move(path))
        , m_format(format)
        , m_sync(std::move(sync))
    {
    }
    ~SndfileWriter() override
    {
        m_sync.reset();
        sf_close(m_file);
    }

    AudioFormat format() const override { return m_format; }
    qint64 length() const override { return m_length; }

    void write(const AudioPCMBuffer& buffer) override
    {
        if (buffer.isEmpty())
            return;
        if (buffer.format().channelCount != m_format.channelCount)
            throw AudioFileError(QStringLiteral("The audio does not match the format of %1.").arg(m_path));
        const sf_count_t written = sf_writef_float(m_file, buffer.samples().constData(), buffer.frameLength());
        if (written > 0) {
            m_length += written;
            if (m_sync)
                m_sync->written(m_length);
        }
        if (written != buffer.frameLength())
            throw AudioFileError(QStringLiteral("Could not write to %1: %2").arg(m_path, sndfileError(m_file)));
    }

private:
    SNDFILE* m_file;
    QString m_path;
    AudioFormat m_format;
    qint64 m_length = 0;
    std::unique_ptr<PeriodicSync> m_sync;
};

// What a reader reads from: the file's descriptor and, for a file cut
// short, the mended view of it that libsndfile reads in its place.
struct ReadSource {
    int fd = -1;
    std::unique_ptr<MendedCaf> mended;

    ReadSource() = default;
    ReadSource(const ReadSource&) = delete;
    ReadSource& operator=(const ReadSource&) = delete;
    ~ReadSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

class SndfileReader final : public AudioFileReader {
public:
    SndfileReader(SNDFILE* file, std::unique_ptr<ReadSource> source, QString path, const SF_INFO& info)
        : m_file(file)
        , m_source(std::move(source))
        , m_path(std::move(path))
        , m_format { double(info.samplerate), info.channels }
        , m_length(info.frames)
    {
    }
    ~SndfileReader() override { sf_close(m_file); } // before the source it reads

    AudioFormat processingFormat() const override { return m_format; }
    qint64 length() const override { return m_length; }
    qint64 framePosition() const override { return m_position; }

    void setFramePosition(qint64 frame) override
    {
        const qint64 target = std::clamp<qint64>(frame, 0, m_length);
        if (sf_seek(m_file, target, SEEK_SET) < 0)
            throw AudioFileError(QStringLiteral("Could not seek in %1: %2").arg(m_path, sndfileError(m_file)));
        m_position = target;
    }

    AudioPCMBuffer read(qint64 maxFrames) override
    {
        // No more than the file still holds, and a bounded block whatever
        // the channel count its header gives.
        const qint64 frames = std::clamp<qint64>(
            maxFrames, 0, std::min<qint64>(m_length - m_position, (1 << 20) / m_format.channelCount));
        QList<float> samples(frames * m_format.channelCount);
        const sf_count_t read = frames > 0 ? sf_readf_float(m_file, samples.data(), frames) : 0;
        if (read < 0 || (read == 0 && sf_error(m_file) != SF_ERR_NO_ERROR))
            throw AudioFileError(QStringLiteral("Could not read %1: %2").arg(m_path, sndfileError(m_file)));
        samples.resize(read * m_format.channelCount);
        m_position += read;
        return AudioPCMBuffer(m_format, std::move(samples));
    }

private:
    SNDFILE* m_file;
    std::unique_ptr<ReadSource> m_source;
    QString m_path;
    AudioFormat m_format;
    qint64 m_length;
    qint64 m_position = 0;
};

} // namespace

std::unique_ptr<AudioFileWriter> SndfileAudioFiles::createFile(const QString& path, const AudioFormat& format)
{
    if (!format.isRecordable())
        throw AudioFileError(QStringLiteral("Could not create %1: the audio format is not usable.").arg(path));
    const QByteArray name = QFile::encodeName(path);
    // Owner-only from creation: there is no moment at which the file is readable by others.
    const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AudioFileError(QStringLiteral("Could not create %1: %2").arg(path, systemError(errno)));
    SF_INFO info {};
    info.samplerate = int(format.sampleRate);
    info.channels = format.channelCount;
    info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    // libsndfile owns the descriptor from here on, and closes it also when it fails.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        const QString reason = sndfileError(nullptr);
        ::unlink(name.constData()); // the empty file this call made, which holds no audio
        throw AudioFileError(QStringLiteral("Could not create %1: %2").arg(path, reason));
    }
    // Rewrite the header after every write, so the file on disk is always complete.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    std::unique_ptr<PeriodicSync> sync;
    if (const int syncFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); syncFd >= 0)
        sync = std::make_unique<PeriodicSync>(syncFd, m_syncInterval, m_synced);
    return std::make_unique<SndfileWriter>(file, path, format, std::move(sync));
}

SndfileAudioFiles::SndfileAudioFiles(std::chrono::milliseconds syncInterval, std::function<void(qint64)> synced)
    : m_syncInterval(syncInterval)
    , m_synced(std::move(synced))
{
}

std::unique_ptr<AudioFileReader> SndfileAudioFiles::openFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    auto source = std::make_unique<ReadSource>();
    // Only the recording itself: never what a link there points to, and
    // nothing that is not a plain file (opening a pipe would wait forever).
    source->fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (source->fd < 0 && errno == ELOOP)
        throw AudioFileError(QStringLiteral("Could not open %1: it is a link, which is not followed.").arg(path));
    if (source->fd < 0)
        throw AudioFileError(QStringLiteral("Could not open %1: %2").arg(path, systemError(errno)));
    struct stat status { };
    if (::fstat(source->fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw AudioFileError(QStringLiteral("Could not open %1: it is not a file.").arg(path));
    SF_INFO info {};
    // A recording cut short by a power loss: its header claims more than
    // the file holds (libsndfile refuses it, or reads less than is there).
    // The samples that are there are read.
    source->mended = MendedCaf::of(source->fd);
    SNDFILE* file = source->mended ? sf_open_virtual(MendedCaf::io(), SFM_READ, &info, source->mended.get())
                                   : sf_open_fd(source->fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        const QString reason = sndfileError(nullptr);
        throw AudioFileError(QStringLiteral("Could not open %1: %2").arg(path, reason));
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(file);
        throw AudioFileError(QStringLiteral("Could not open %1: it holds no usable audio.").arg(path));
    }
    return std::make_unique<SndfileReader>(file, std::move(source), path, info);
}
