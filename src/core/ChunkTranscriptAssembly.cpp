#include "ChunkTranscriptAssembly.h"

#include "TranscriptAssembly.h"
#include "UnicodeText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unicode/uchar.h>

namespace {

// Punctuation is every general category P (connector, dash, open, close,
// initial, final and other).
bool isPunctuation(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isKeyBoundary(char32_t c)
{
    return isPunctuation(c) || UnicodeText::isTrimmable(c);
}

} // namespace

void ChunkTranscriptAssembly::append(const QList<TranscribedWord>& newWords)
{
    if (newWords.isEmpty())
        return;
    const qsizetype overlap = overlapLength(words, newWords);
    words.append(newWords.mid(overlap));
    std::stable_sort(words.begin(), words.end(), TranscribedWord::startsBefore);
}

QString ChunkTranscriptAssembly::text() const
{
    return TranscriptAssembly::render(words);
}

qsizetype ChunkTranscriptAssembly::overlapLength(
    const QList<TranscribedWord>& stored, const QList<TranscribedWord>& newWords)
{
    const qsizetype longest = std::min({ longestOverlapSearched, stored.size(), newWords.size() });
    // The last `longest` stored words against the first `longest` new ones;
    // their keys are computed once.
    const QList<TranscribedWord> tail = stored.mid(stored.size() - longest);
    QStringList tailKeys, headKeys;
    for (qsizetype i = 0; i < longest; ++i) {
        tailKeys.append(key(tail[i].text));
        headKeys.append(key(newWords[i].text));
    }

    qsizetype overlap = 0;
    // Every length is tried; the longest that matches wins.
    for (qsizetype k = 1; k <= longest; ++k) {
        const double tolerance = k == 1 ? oneWordStartTolerance : manyWordsStartTolerance;
        bool allMatch = true;
        for (qsizetype i = 0; i < k && allMatch; ++i) {
            const qsizetype t = longest - k + i;
            const TranscribedWord& a = tail[t];
            const TranscribedWord& b = newWords[i];
            if (k == 1) {
                // A single word must also overlap in time by half the shorter word.
                const double shared = std::min(a.end(), b.end()) - std::max(a.start, b.start);
                allMatch = std::min(a.duration, b.duration) * oneWordTimeShare <= shared + oneWordTimeSlack;
            }
            allMatch = allMatch && tailKeys[t] == headKeys[i] && std::abs(a.start - b.start) < tolerance;
        }
        if (allMatch)
            overlap = k;
    }
    return overlap;
}

QString ChunkTranscriptAssembly::key(const QString& text)
{
    const QString folded = UnicodeText::caseAndDiacriticFoldKey(text);
    qsizetype begin = 0;
    qsizetype end = folded.size();
    while (begin < end) {
        const bool pair = begin + 1 < end && folded[begin].isHighSurrogate() && folded[begin + 1].isLowSurrogate();
        const char32_t c
            = pair ? QChar::surrogateToUcs4(folded[begin], folded[begin + 1]) : char32_t(folded[begin].unicode());
        if (!isKeyBoundary(c))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        const bool pair = end - 2 >= begin && folded[end - 1].isLowSurrogate() && folded[end - 2].isHighSurrogate();
        const char32_t c
            = pair ? QChar::surrogateToUcs4(folded[end - 2], folded[end - 1]) : char32_t(folded[end - 1].unicode());
        if (!isKeyBoundary(c))
            break;
        end -= pair ? 2 : 1;
    }
    return folded.sliced(begin, end - begin);
}
