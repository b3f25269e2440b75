/*
 * Orders transcribed words by start time, with NaN starts last.
 */
#include "TranscribedWord.h"

#include <cmath>

bool TranscribedWord::startsBefore(const TranscribedWord& a, const TranscribedWord& b)
{
    if (std::isnan(a.start))
        return false;
    if (std::isnan(b.start))
        return true;
    return a.start < b.start;
}
