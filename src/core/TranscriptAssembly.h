#pragma once

#include "TranscribedWord.h"

#include <QList>
#include <QString>

// The ordered word list of one recognition, kept up to date as its results
// arrive. The list's order is the order of the text.
class TranscriptAssembly {
public:
    TranscriptAssembly() = default;
    explicit TranscriptAssembly(QList<TranscribedWord> words)
        : words(std::move(words))
    {
    }

    // For recognisers that report the whole transcript so far with every
    // result: a non-empty list replaces the words, an empty one is ignored so
    // that an empty intermediate result never blanks the text.
    void replaceSnapshot(const QList<TranscribedWord>& words);

    // Takes a segment that continues or revises the stored words: every stored
    // word starting at or after 20 ms before the segment's first word is
    // dropped, then the segment is appended. An empty segment changes nothing.
    void update(const QList<TranscribedWord>& words);

    QString text() const { return render(words); }

    // The words joined by single spaces, with any white space directly before
    // , . ; : ! or ? removed. Nothing else is trimmed or collapsed.
    static QString render(const QList<TranscribedWord>& words);

    friend bool operator==(const TranscriptAssembly&, const TranscriptAssembly&) = default;

    QList<TranscribedWord> words;
};
