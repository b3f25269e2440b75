#pragma once

#include "TranscribedWord.h"

#include <QList>
#include <QString>
#include <utility>

// Tells whether a final transcript has lost much of the speech that the live
// transcript heard.
namespace TranscriptIntegrity {

inline constexpr qsizetype fewestReferenceWords = 12;
inline constexpr double severelyShorterRatio = 0.6;

// True when the reference has at least 12 words and the candidate fewer
// than 0.6 times as many. Words are runs of characters that are not white
// space.
bool isSeverelyShorter(const QString& candidate, const QString& than);

// Whether a final text has lost speech that the live text heard: severely
// shorter than it, or without words where the live text has some (which
// the test above cannot see below its twelve words).
bool looksTruncated(const QString& finalText, const QString& liveText);

// The parts of `voiced` (start, end seconds into the recording: where the
// recognition heard speech and found words) that neither hold nor touch,
// within voiceMarginSeconds, one of `words`: speech whose words were lost
// on their way to the final text. In order, as in `voiced`.
QList<std::pair<double, double>> voiceWithoutWords(
    const QList<TranscribedWord>& words, const QList<std::pair<double, double>>& voiced);

inline constexpr double voiceMarginSeconds = 0.3;

// What a final text without the words of `parts` (voiceWithoutWords(), not
// empty) lacks, as one problem of the result: the times of the first parts
// (at most three), in seconds into the recording.
QString voiceWithoutWordsProblem(const QList<std::pair<double, double>>& parts);

} // namespace TranscriptIntegrity
