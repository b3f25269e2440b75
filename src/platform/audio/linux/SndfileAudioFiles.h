#pragma once

#include "platform/audio/AudioFiles.h"

#include <chrono>
#include <functional>

// Audio files through libsndfile: Core Audio Format, 32-bit float samples.
// A new file is created with open(O_CREAT | O_EXCL, 0600), so it is owner-only
// from the moment it exists, and its header is rewritten after every write so
// that a recording cut short (even by SIGKILL) stays readable up to its last
// completed write. Reading accepts anything libsndfile reads, and a CAF
// recording cut short by a power loss (its header claiming more audio than
// the file holds), of which it reads the whole frames that are there
// (MendedCaf); the file itself is never changed.
//
// What a writer wrote reaches the disk within `syncInterval`: its own thread
// flushes the file's data (fdatasync) every so often while it is written, so
// that a power cut loses the last seconds of a recording, not all of it. The
// thread that writes never waits for the disk; a writer closed within the
// interval (a chunk of a recording) is never flushed.
class SndfileAudioFiles final : public AudioFiles {
public:
    static constexpr std::chrono::milliseconds defaultSyncInterval { 3000 };

    // `synced`, when given, is called on a writer's flushing thread after
    // each flush, with the frames written at its start.
    explicit SndfileAudioFiles(std::chrono::milliseconds syncInterval = defaultSyncInterval,
        std::function<void(qint64 frames)> synced = nullptr);

    std::unique_ptr<AudioFileWriter> createFile(const QString& path, const AudioFormat& format) override;
    std::unique_ptr<AudioFileReader> openFile(const QString& path) override;

private:
    std::chrono::milliseconds m_syncInterval;
    std::function<void(qint64 frames)> m_synced;
};
