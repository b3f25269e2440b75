#pragma once

#include <QString>

// One recognised word with its timing, in seconds from the start of the audio
// that was recognised (the chunked final pass shifts its words so that they
// count from the start of the recording). Values are stored as given.
struct TranscribedWord {
    QString text;
    double start = 0;
    double duration = 0;

    double end() const { return start + duration; }

    // Orders words by start time. NaN starts sort after every other start and
    // are equivalent to each other, so this is a strict weak ordering that
    // std::stable_sort can rely on.
    static bool startsBefore(const TranscribedWord& a, const TranscribedWord& b);

    friend bool operator==(const TranscribedWord&, const TranscribedWord&) = default;
};
