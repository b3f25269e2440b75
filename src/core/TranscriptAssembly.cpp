#include "TranscriptAssembly.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// How far before a segment's first word the stored words it revises may start.
constexpr double revisionTolerance = 0.02;

} // namespace

void TranscriptAssembly::replaceSnapshot(const QList<TranscribedWord>& newWords)
{
    if (!newWords.isEmpty())
        words = newWords;
}

void TranscriptAssembly::update(const QList<TranscribedWord>& newWords)
{
    if (newWords.isEmpty())
        return;
    // A NaN start compares false, so such a segment revises nothing and a
    // stored word with a NaN start is never revised.
    const double revisedFrom = newWords.first().start - revisionTolerance;
    words.removeIf([revisedFrom](const TranscribedWord& word) { return word.start >= revisedFrom; });
    words.append(newWords);
}

QString TranscriptAssembly::render(const QList<TranscribedWord>& words)
{
    // White space is the Unicode White_Space set: the controls tab to carriage
    // return, next line, and the space, line and paragraph separators.
    thread_local const QRegularExpression spaceBeforeMark(QStringLiteral("[\\t-\\r\\x{85}\\p{Z}]+([,.;:!?])"));
    QStringList texts;
    texts.reserve(words.size());
    for (const TranscribedWord& word : words)
        texts.append(word.text);
    return texts.join(QLatin1Char(' ')).replace(spaceBeforeMark, QStringLiteral("\\1"));
}
