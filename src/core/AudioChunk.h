#pragma once

#include <QList>
#include <QtGlobal>

// One piece of the recording that the final pass transcribes on its own.
// [start, end] is the range that is transcribed; [coreStart, coreEnd] the
// range the piece is responsible for. Times are seconds from the start of the
// recording; index counts from 0 and names the piece's file.
struct AudioChunk {
    qint64 index = 0;
    double start = 0;
    double end = 0;
    double coreStart = 0;
    double coreEnd = 0;

    static constexpr double defaultCoreDuration = 30;
    static constexpr double defaultOverlap = 1;

    // Cuts a recording of `duration` seconds into consecutive pieces of
    // `coreDuration` seconds, each widened by `overlap` at both ends (clamped
    // to the recording). Empty unless the duration is finite and positive, the
    // core duration positive and the overlap at least 0; also empty when the
    // number of pieces is too large to hold.
    static QList<AudioChunk> plan(
        double duration, double coreDuration = defaultCoreDuration, double overlap = defaultOverlap);

    friend bool operator==(const AudioChunk&, const AudioChunk&) = default;
};
