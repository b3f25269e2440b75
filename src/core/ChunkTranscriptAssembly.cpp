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

// The middle of a word, by which it belongs to one piece's core.
double middleOf(const TranscribedWord& word)
{
    return word.start + word.duration / 2;
}

// Whether two words cover the same moment: they overlap by at least half of
// the shorter one.
bool sameMoment(const TranscribedWord& a, const TranscribedWord& b)
{
    const double overlap = std::min(a.end(), b.end()) - std::max(a.start, b.start);
    return overlap > 0 && overlap >= 0.5 * std::min(a.duration, b.duration);
}

} // namespace

// A piece is cut a second beyond its core, so its first and last words may be
// fragments of words cut in two, and the second it shares with a neighbour is
// heard by both, often a little differently, which the merge by text alone
// cannot always match up. So each word is left to the piece whose core holds
// its middle; within the margin of the edge both neighbours keep it, so that
// a word the two time a little differently is not lost, and the later piece's
// word is dropped when the earlier one gave a word for the same moment.
QList<TranscribedWord> ChunkTranscriptAssembly::wordsOfPiece(
    const QList<TranscribedWord>& words, const AudioChunk& chunk, const QList<TranscribedWord>& merged)
{
    const double sharedFrom = chunk.coreStart - pieceMargin;
    const double sharedTo = chunk.coreStart + pieceMargin;
    QList<TranscribedWord> kept;
    kept.reserve(words.size());
    for (const TranscribedWord& word : words) {
        const TranscribedWord moved { word.text, chunk.start + word.start, word.duration };
        const double middle = middleOf(moved);
        if (middle < sharedFrom || middle > chunk.coreEnd + pieceMargin)
            continue;
        if (middle < sharedTo) {
            const bool given = std::any_of(merged.begin(), merged.end(), [&](const TranscribedWord& earlier) {
                return middleOf(earlier) >= sharedFrom && sameMoment(earlier, moved);
            });
            if (given)
                continue;
        }
        kept.append(moved);
    }
    return kept;
}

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
