#pragma once

#include "platform/audio/AudioFiles.h"

#include <QString>
#include <mutex>
#include <optional>

// Audio files for tests: real files on disk (created owner-only, never
// replacing one), in a trivial format of their own (a small header and the
// raw float samples), with faults to order. A fault applies to the paths that
// contain its `pathPart` (every path when empty).
class TestAudioFiles final : public AudioFiles {
public:
    std::unique_ptr<AudioFileWriter> createFile(const QString& path, const AudioFormat& format) override;
    std::unique_ptr<AudioFileReader> openFile(const QString& path) override;

    struct Fault {
        QString description;
        QString pathPart;
    };
    void setCreateFault(std::optional<Fault> fault);
    void setOpenFault(std::optional<Fault> fault);
    void setReadFault(std::optional<Fault> fault);
    // Writes fail once a file would hold more than `afterFrames` frames.
    void setWriteFault(std::optional<Fault> fault, qint64 afterFrames = 0);
    // Readers report this many frames more than the file holds.
    void setOverstatedLength(qint64 frames, QString pathPart = {});

    int filesCreated() const;
    int filesOpened() const;
    // The frames read from every file so far.
    qint64 framesRead() const;

    // Writes samples straight into a new file of this format (for test input).
    static void writeFile(const QString& path, const AudioFormat& format, const QList<float>& samples);

private:
    class Writer;
    class Reader;
    static bool applies(const std::optional<Fault>& fault, const QString& path);

    mutable std::mutex m_mutex;
    std::optional<Fault> m_create, m_open, m_read, m_write;
    qint64 m_writeAfterFrames = 0;
    qint64 m_overstated = 0;
    QString m_overstatedPathPart;
    int m_created = 0;
    int m_opened = 0;
    qint64 m_framesRead = 0;
};
