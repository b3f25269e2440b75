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

// Whether a voice was heard in a part of the recording where no word lies:
// each of `voiced` (start, end seconds) that neither holds nor touches, within
// voiceMarginSeconds, one of `words` is speech whose words were lost.
bool missesVoice(const QList<TranscribedWord>& words, const QList<std::pair<double, double>>& voiced);

inline constexpr double voiceMarginSeconds = 0.3;

} // namespace TranscriptIntegrity
