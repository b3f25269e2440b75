#pragma once

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"

// An audio file open for reading, made by AudioFiles::openFile(). Samples are
// delivered as 32-bit floats in processingFormat() whatever the file stores.
// Destroying the reader closes the file.
//
// Threading: one thread at a time; any thread.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    virtual AudioFormat processingFormat() const = 0;
    // The file's length in frames.
    virtual qint64 length() const = 0;
    // The frame the next read starts at.
    virtual qint64 framePosition() const = 0;
    // Moves the read position (clamped to 0..length()). Throws AudioFileError.
    virtual void setFramePosition(qint64 frame) = 0;
    // Reads up to `maxFrames` frames from the read position and advances it.
    // An empty buffer means the end of the file. Throws AudioFileError.
    virtual AudioPCMBuffer read(qint64 maxFrames) = 0;
};
