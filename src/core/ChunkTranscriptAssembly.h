#pragma once

#include "AudioChunk.h"
#include "TranscribedWord.h"

#include <QList>
#include <QString>

// The words of the final pass's pieces merged into one list. Neighbouring
// pieces share some audio, so a piece usually begins with words that the
// previous one ended with; the merge drops those repeats.
class ChunkTranscriptAssembly {
public:
    ChunkTranscriptAssembly() = default;
    explicit ChunkTranscriptAssembly(QList<TranscribedWord> words)
        : words(std::move(words))
    {
    }

    // Merges the next piece's words (in order, times from the start of the
    // recording): the longest run of up to 30 leading new words that repeats
    // the last stored words (same key, close starts) is dropped, the rest is
    // appended, and the list is sorted stably by start (NaN starts last).
    void append(const QList<TranscribedWord>& newWords);

    QString text() const;

    // The words of one piece, to merge after those of the pieces before it
    // (`merged`): moved onto the recording's time line (counted from the
    // piece's widened start), without the words whose middle lies more than
    // a quarter second outside the piece's core (the fragments at its cuts,
    // and what its neighbours answer for), and without those near its core's
    // start that the earlier pieces already gave for the same moment.
    static QList<TranscribedWord> wordsOfPiece(
        const QList<TranscribedWord>& words, const AudioChunk& chunk, const QList<TranscribedWord>& merged);

    friend bool operator==(const ChunkTranscriptAssembly&, const ChunkTranscriptAssembly&) = default;

    QList<TranscribedWord> words;

    static constexpr qsizetype longestOverlapSearched = 30;
    static constexpr double oneWordStartTolerance = 0.45;
    static constexpr double manyWordsStartTolerance = 0.65;
    static constexpr double oneWordTimeShare = 0.5;
    static constexpr double oneWordTimeSlack = 0.001;
    // How far beyond its core a piece's words are kept.
    static constexpr double pieceMargin = 0.25;

private:
    // The form in which two words are compared: case and diacritics folded,
    // punctuation and white space trimmed at both ends.
    static QString key(const QString& text);
    static qsizetype overlapLength(const QList<TranscribedWord>& stored, const QList<TranscribedWord>& newWords);
};
