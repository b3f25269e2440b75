#include "TranscriptIntegrity.h"

#include "UnicodeText.h"

#include <algorithm>

bool TranscriptIntegrity::isSeverelyShorter(const QString& candidate, const QString& than)
{
    const qsizetype referenceWords = UnicodeText::wordCount(than);
    if (referenceWords < fewestReferenceWords)
        return false;
    return static_cast<double>(UnicodeText::wordCount(candidate))
        < severelyShorterRatio * static_cast<double>(referenceWords);
}

bool TranscriptIntegrity::looksTruncated(const QString& finalText, const QString& liveText)
{
    if (isSeverelyShorter(finalText, liveText))
        return true;
    return UnicodeText::wordCount(finalText) == 0 && UnicodeText::wordCount(liveText) > 0;
}

bool TranscriptIntegrity::missesVoice(const QList<TranscribedWord>& words, const QList<std::pair<double, double>>& voiced)
{
    return std::any_of(voiced.begin(), voiced.end(), [&](const std::pair<double, double>& voice) {
        return std::none_of(words.begin(), words.end(), [&](const TranscribedWord& word) {
            return word.start <= voice.second + voiceMarginSeconds && word.end() >= voice.first - voiceMarginSeconds;
        });
    });
}
