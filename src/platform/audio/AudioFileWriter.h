#pragma once

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"

// An audio file open for writing, made by AudioFiles::createFile(). The file
// on disk is complete and readable after every write (its header counts the
// frames written so far), so a process that dies mid-recording leaves a
// readable file. Destroying the writer closes the file.
//
// Threading: one thread at a time (callers serialise; the recording file uses
// its own lock); any thread.
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;

    virtual AudioFormat format() const = 0;
    // Appends the buffer's frames; the buffer must be in format(). Throws
    // AudioFileError when the write fails (the file keeps what it had).
    virtual void write(const AudioPCMBuffer& buffer) = 0;
    // Frames written so far.
    virtual qint64 length() const = 0;
};
