#pragma once

#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

class AudioFileReader;

// Reads a recording window by window as the decoders hear it (16 kHz mono,
// SpeechAudioConverter), cut where PocketSphinxWindows::windowCuts() cuts
// the whole recording, whatever its length: a cut depends only on the
// samples from its window's start up to one more than the longest window,
// so no more than those (and one block read) are held, never the
// recording. One thread at a time.
class PocketSphinxWindowReader {
public:
    struct Window {
        qint64 start = 0; // in samples from the recording's start
        std::vector<int16_t> samples;
    };

    // Reads `reader` from its start; the reader must outlive this one.
    // `blockFrames`: the frames read from it at a time.
    explicit PocketSphinxWindowReader(AudioFileReader& reader, qint64 blockFrames = 65536);

    // The next window, or none at the end of the recording. Throws
    // AudioFileError when the file cannot be read.
    std::optional<Window> next();
    // The samples given out in windows so far; the recording's length once
    // next() has answered none.
    qint64 position() const { return m_base; }
    // The most samples held at once so far.
    size_t mostHeld() const { return m_mostHeld; }

private:
    // Reads until `count` samples are held or the recording ends.
    void fill(size_t count);

    AudioFileReader& m_reader;
    qint64 m_blockFrames;
    SpeechAudioConverter m_converter;
    std::vector<int16_t> m_held; // from m_base on
    qint64 m_base = 0;
    bool m_ended = false;
    size_t m_mostHeld = 0;
};
