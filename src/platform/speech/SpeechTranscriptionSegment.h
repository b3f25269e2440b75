#pragma once

#include <QString>

// One recognised word of a transcription: where it sits in the formatted text
// (UTF-16 code units) and when it was spoken (seconds from the start of the
// audio the request received).
struct SpeechTranscriptionSegment {
    QString substring;
    qsizetype location = 0;
    qsizetype length = 0;
    double timestamp = 0;
    double duration = 0;

    bool operator==(const SpeechTranscriptionSegment&) const = default;
};
