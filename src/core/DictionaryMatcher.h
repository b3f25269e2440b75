#pragma once

#include <QList>
#include <QString>

class VocabularyEntry;

// Finds where the user's dictionary replaces a text, however large the
// dictionary is.
//
// The rules are those of one case-insensitive alternation of every matching
// phrase, longest phrase (in user-perceived characters) first:
// - a phrase matches where its full Unicode case folding equals the folding of
//   a run of whole code points of the text, and that run is neither preceded
//   nor followed by a letter (\p{L}), a number (\p{N}) or an underscore;
// - matches do not overlap and are found from left to right: the leftmost
//   match wins over a longer one that starts later, and at one position the
//   phrase with the most characters wins, ties going to the earlier entry and,
//   within an entry, to its earlier phrase;
// - each match is replaced by the preferred text of the first phrase in that
//   order which is equal ignoring case to the matched text.
//
// Instead of compiling one pattern (which fails beyond a few thousand
// phrases), the text's candidate runs are indexed by a hash of their folded
// key, every phrase of the dictionary is looked up there, and only the
// entries that can match are examined closely.
namespace DictionaryMatcher {

struct Replacement {
    qsizetype start = 0; // UTF-16 offset in the text
    qsizetype length = 0; // UTF-16 length of the matched text
    QString text; // the preferred text, inserted literally
};

// The replacements in `text`, in text order and not overlapping.
QList<Replacement> replacements(const QString& text, const QList<VocabularyEntry>& vocabulary);

} // namespace DictionaryMatcher
