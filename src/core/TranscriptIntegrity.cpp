#include "TranscriptIntegrity.h"

#include "UnicodeText.h"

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
