#include "platform/audio/linux/MendedCaf.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 fileHeaderBytes = 8; // "caff", version, flags
constexpr qint64 chunkHeaderBytes = 12; // type, size
constexpr qint64 editCountBytes = 4; // at the start of the data chunk
constexpr qint64 descriptionBytes = 32;
constexpr int mostChunks = 4096;

bool readAt(int fd, qint64 offset, void* into, qint64 count)
{
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += got;
        count -= got;
    }
    return true;
}

// The bytes of one frame in a format description, or 0 when its frames
// are not of one fixed size each (a packet format).
qint64 frameBytesOf(const unsigned char* description)
{
    const QByteArray format(reinterpret_cast<const char*>(description + 8), 4);
    const quint32 bytesPerPacket = qFromBigEndian<quint32>(description + 16);
    const quint32 framesPerPacket = qFromBigEndian<quint32>(description + 20);
    const quint32 channels = qFromBigEndian<quint32>(description + 24);
    const bool linear = format == "lpcm" || format == "alaw" || format == "ulaw";
    if (!linear || framesPerPacket != 1 || bytesPerPacket == 0 || channels == 0)
        return 0;
    return bytesPerPacket;
}

// Whether whole chunks, each of a type of four printable characters, fill
// the file from `at` to its end.
bool chunksRunToTheEnd(int fd, qint64 at, qint64 fileLength)
{
    for (int chunk = 0; chunk < mostChunks && at < fileLength; ++chunk) {
        unsigned char head[chunkHeaderBytes];
        if (at + chunkHeaderBytes > fileLength || !readAt(fd, at, head, chunkHeaderBytes))
            return false;
        if (!std::all_of(head, head + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; }))
            return false;
        const qint64 size = qFromBigEndian<qint64>(head + 4);
        if (size < 0 || size > fileLength - at - chunkHeaderBytes)
            return false;
        at += chunkHeaderBytes + size;
    }
    return at == fileLength;
}

} // namespace

std::unique_ptr<MendedCaf> MendedCaf::of(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    const qint64 fileLength = info.st_size;
    unsigned char header[fileHeaderBytes];
    if (fileLength < fileHeaderBytes || !readAt(fd, 0, header, fileHeaderBytes) || std::memcmp(header, "caff", 4) != 0
        || qFromBigEndian<quint16>(header + 4) != 1)
        return nullptr;

    // Walk the chunks up to the data chunk, or up to the chunk the file
    // ends in.
    qint64 frameBytes = 0;
    qint64 at = fileHeaderBytes;
    qint64 dataFrom = 0;
    qint64 available = 0;
    for (int chunk = 0;; ++chunk) {
        if (chunk == mostChunks)
            return nullptr;
        unsigned char head[chunkHeaderBytes];
        if (at + chunkHeaderBytes > fileLength || !readAt(fd, at, head, chunkHeaderBytes))
            break; // cut at or inside a chunk's header: no audio beyond
        const QByteArray type(reinterpret_cast<const char*>(head), 4);
        const qint64 size = qFromBigEndian<qint64>(head + 4);
        if (type == "data") {
            dataFrom = at + chunkHeaderBytes + editCountBytes;
            available = std::max<qint64>(0, fileLength - dataFrom);
            if (size >= editCountBytes && size - editCountBytes == available)
                return nullptr; // the file holds what the header claims
            // More than the header claims: the writer was stopped between
            // writing samples and updating the header, unless chunks of
            // their own follow the claimed data.
            if (size >= editCountBytes && size - editCountBytes < available
                && chunksRunToTheEnd(fd, dataFrom + size - editCountBytes, fileLength))
                return nullptr;
            break;
        }
        if (size < 0 || size > fileLength - at - chunkHeaderBytes)
            break; // cut inside this chunk: no audio beyond
        if (type == "desc") {
            unsigned char description[descriptionBytes];
            if (size < descriptionBytes || !readAt(fd, at + chunkHeaderBytes, description, descriptionBytes))
                return nullptr;
            frameBytes = frameBytesOf(description);
            if (frameBytes == 0)
                return nullptr;
        }
        at += chunkHeaderBytes + size;
    }
    if (frameBytes == 0)
        return nullptr; // the samples' format is not known

    std::unique_ptr<MendedCaf> view(new MendedCaf(fd));
    view->m_dataBytes = available - available % frameBytes;
    view->append({ 0, at, {} });
    QByteArray dataHeader(chunkHeaderBytes + editCountBytes, '\0');
    std::memcpy(dataHeader.data(), "data", 4);
    qToBigEndian<qint64>(editCountBytes + view->m_dataBytes, dataHeader.data() + 4);
    view->append({ -1, dataHeader.size(), dataHeader });
    view->append({ dataFrom, view->m_dataBytes, {} });
    return view;
}

void MendedCaf::append(Segment segment)
{
    if (segment.length <= 0)
        return;
    m_length += segment.length;
    m_segments.push_back(std::move(segment));
}

sf_count_t MendedCaf::read(void* into, sf_count_t count)
{
    auto* bytes = static_cast<char*>(into);
    sf_count_t done = 0;
    qint64 segmentStart = 0;
    for (const Segment& segment : m_segments) {
        const qint64 segmentEnd = segmentStart + segment.length;
        while (done < count && m_position >= segmentStart && m_position < segmentEnd) {
            const qint64 offset = m_position - segmentStart;
            const qint64 part = std::min<qint64>(count - done, segment.length - offset);
            if (segment.fileOffset < 0)
                std::memcpy(bytes + done, segment.bytes.constData() + offset, size_t(part));
            else if (!readAt(m_fd, segment.fileOffset + offset, bytes + done, part))
                return done;
            done += part;
            m_position += part;
        }
        segmentStart = segmentEnd;
    }
    return done;
}

sf_count_t MendedCaf::seek(sf_count_t offset, int whence)
{
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += m_position;
    else if (whence == SEEK_END)
        target += m_length;
    if (target < 0)
        return -1;
    m_position = target;
    return m_position;
}

SF_VIRTUAL_IO* MendedCaf::io()
{
    static SF_VIRTUAL_IO callbacks {
        [](void* view) -> sf_count_t { return static_cast<MendedCaf*>(view)->m_length; },
        [](sf_count_t offset, int whence, void* view) { return static_cast<MendedCaf*>(view)->seek(offset, whence); },
        [](void* into, sf_count_t count, void* view) { return static_cast<MendedCaf*>(view)->read(into, count); },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; }, // read only
        [](void* view) -> sf_count_t { return static_cast<MendedCaf*>(view)->m_position; },
    };
    return &callbacks;
}
