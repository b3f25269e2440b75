#pragma once

#include "platform/audio/AudioFiles.h"

// Audio files through libsndfile: Core Audio Format, 32-bit float samples.
// A new file is created with open(O_CREAT | O_EXCL, 0600), so it is owner-only
// from the moment it exists, and its header is rewritten after every write so
// that a recording cut short (even by SIGKILL) stays readable up to its last
// completed write. Reading accepts anything libsndfile reads, and a CAF
// recording cut short by a power loss (its header claiming more audio than
// the file holds), of which it reads the whole frames that are there
// (MendedCaf); the file itself is never changed.
class SndfileAudioFiles final : public AudioFiles {
public:
    std::unique_ptr<AudioFileWriter> createFile(const QString& path, const AudioFormat& format) override;
    std::unique_ptr<AudioFileReader> openFile(const QString& path) override;
};
