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
