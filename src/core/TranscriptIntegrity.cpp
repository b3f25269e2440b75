/*
 * Detects speech lost on the way to the final text in two ways: by comparing word counts of the
 * final and live texts, and by checking voiced time spans against recognised word timings. A
 * user-facing message then describes the spans that have no words.
 */
#include "TranscriptIntegrity.h"

#include "UnicodeText.h"

#include <QStringList>
#include <algorithm>

bool TranscriptIntegrity::isSeverelyShorter(const QString& candidate, const QString& than)
{
    const qsizetype referenceWords = UnicodeText::wordCount(than);
    // With fewer than 12 reference words the answer is false whatever the candidate: 10 live words
    // against 0 final ones gives false.
    if (referenceWords < fewestReferenceWords)
        return false;
    // With 20 reference words the threshold is 12.0, so 11 candidate words are severely shorter
    // and 12 are not.
    return static_cast<double>(UnicodeText::wordCount(candidate))
        < severelyShorterRatio * static_cast<double>(referenceWords);
}

bool TranscriptIntegrity::looksTruncated(const QString& finalText, const QString& liveText)
{
    if (isSeverelyShorter(finalText, liveText))
        return true;
    // Catches the case the ratio test skips: for example, 5 live words and a final text with none.
    return UnicodeText::wordCount(finalText) == 0 && UnicodeText::wordCount(liveText) > 0;
}

QList<std::pair<double, double>> TranscriptIntegrity::voiceWithoutWords(
    const QList<TranscribedWord>& words, const QList<std::pair<double, double>>& voiced)
{
    QList<std::pair<double, double>> missed;
    for (const std::pair<double, double>& voice : voiced) {
        const bool hasWord = std::any_of(words.begin(), words.end(), [&](const TranscribedWord& word) {
            // Interval overlap widened by 0.3 s on each side: a word from 1.0 to 1.2 s touches a
            // voiced part from 1.45 to 2.0 s, since 1.2 >= 1.15.
            return word.start <= voice.second + voiceMarginSeconds && word.end() >= voice.first - voiceMarginSeconds;
        });
        if (!hasWord)
            missed.append(voice);
    }
    return missed;
}

QString TranscriptIntegrity::voiceWithoutWordsProblem(const QList<std::pair<double, double>>& parts)
{
    constexpr qsizetype named = 3;
    QStringList times;
    // Each span is printed with one decimal, for example "1.5 to 2.0 s".
    for (qsizetype i = 0; i < std::min(parts.size(), named); ++i)
        times.append(QStringLiteral("%1 to %2 s").arg(parts[i].first, 0, 'f', 1).arg(parts[i].second, 0, 'f', 1));
    // With five parts, three are listed and the list ends in "2 more".
    if (parts.size() > named)
        times.append(QStringLiteral("%1 more").arg(parts.size() - named));
    return QStringLiteral("Words recognised in the recording (%1) are missing from the final result; the audio was "
                          "kept instead of accepting a potentially incomplete result.")
        .arg(times.join(QStringLiteral(", ")));
}
