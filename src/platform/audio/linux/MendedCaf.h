#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <sndfile.h>
#include <vector>

// A Core Audio Format file cut short, as libsndfile can read it: a power
// loss can leave a recording whose header claims more audio than the file
// holds (or a data chunk whose size is -1, "up to the end of the file"),
// which libsndfile refuses or reads short, and a writer stopped between
// writing samples and updating the header leaves one that claims less than
// its data chunk, the file's last, holds. The view presents the file with its data chunk
// mended to the whole frames that are there: the chunks before it as they
// are, a data chunk header of the right size, then the samples. A file cut
// inside a chunk before its data, or exactly at the data chunk, is presented
// with an empty data chunk in place of that chunk. The file itself is only
// read, never changed.
//
// Only linear sample formats (one frame a packet) are mended; the view
// reads the file's descriptor, which it does not own.
class MendedCaf {
public:
    // The mended view of the CAF file open on `fd`, or none when there is
    // nothing a mend can do: not a CAF file, no complete format
    // description, a packet format, or a data chunk whose size the file
    // holds exactly or followed by whole chunks (the file is whole, or
    // broken some other way).
    static std::unique_ptr<MendedCaf> of(int fd);

    // Callbacks for sf_open_virtual(), with this view as the user data.
    static SF_VIRTUAL_IO* io();

    // The view's length in bytes, and how many bytes of samples its data
    // chunk holds (whole frames).
    qint64 length() const { return m_length; }
    qint64 dataBytes() const { return m_dataBytes; }

private:
    // A run of the view: `length` bytes of the file from `fileOffset`, or
    // the bytes given.
    struct Segment {
        qint64 fileOffset = -1;
        qint64 length = 0;
        QByteArray bytes;
    };

    explicit MendedCaf(int fd)
        : m_fd(fd)
    {
    }
    void append(Segment segment);
    sf_count_t read(void* into, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence);

    int m_fd;
    std::vector<Segment> m_segments;
    qint64 m_length = 0;
    qint64 m_dataBytes = 0;
    qint64 m_position = 0;
};
