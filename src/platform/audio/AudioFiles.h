#pragma once

#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioFileWriter.h"

#include <QString>
#include <memory>

// Where recordings are written and read: Core Audio Format files of 32-bit
// float samples. Callable from any thread (the chunk cutting runs off the
// main thread).
class AudioFiles {
public:
    virtual ~AudioFiles() = default;

    // Creates a new file at `path` for samples in `format`. The file is
    // readable and writable by its owner only from the moment it exists
    // (mode 0600, never wider); an existing file is not replaced. Throws
    // AudioFileError.
    virtual std::unique_ptr<AudioFileWriter> createFile(const QString& path, const AudioFormat& format) = 0;
    // Opens an existing audio file for reading. Throws AudioFileError.
    virtual std::unique_ptr<AudioFileReader> openFile(const QString& path) = 0;
};
