#pragma once

#include <QString>

// One result of a whole-file analysis: the text of a stretch of speech and
// where it lies in the file (seconds).
struct SpeechAnalyzerResult {
    QString text;
    double start = 0;
    double duration = 0;
    bool isFinal = true;

    bool operator==(const SpeechAnalyzerResult&) const = default;
};

// A part of the analysed file in which the analysis heard a voice, measured
// apart from its words (seconds).
struct SpeechAnalyzerVoice {
    double start = 0;
    double end = 0;

    bool operator==(const SpeechAnalyzerVoice&) const = default;
};
