#pragma once

#include <QString>

// The Unicode text rules that every part of the model shares: trimming,
// the comparisons (exact up to canonical equivalence, ignoring case, ignoring
// case and diacritics), user-perceived characters (extended grapheme
// clusters) and the character properties the clean-up asks about. Case
// folding, normalisation and properties come from ICU; grapheme clusters from
// QTextBoundaryFinder. All functions are pure and safe on any thread.
namespace UnicodeText {

// The white-space-and-newline set that trimming removes: the space
// separators (Zs, among them space and no-break space), tab, line feed,
// vertical tab, form feed, carriage return, next line (U+0085), and the
// line and paragraph separators (U+2028, U+2029).
bool isTrimmable(char32_t c);
// Removes trimmable characters at both ends only; inner white space stays.
QString trimmed(const QString& text);
bool isBlank(const QString& text);

// Plain text equality: everything counts, but canonically equivalent
// sequences (a precomposed letter and its decomposed form) are equal.
bool textEqual(const QString& a, const QString& b);
// Full Unicode case folding without a locale; accents, width and inner
// white space count; canonically equivalent sequences are equal.
bool equalIgnoringCase(const QString& a, const QString& b);
// As equalIgnoringCase, and in addition nonspacing marks are ignored.
bool equalIgnoringCaseAndDiacritics(const QString& a, const QString& b);

// Canonical decomposition (NFD): equal keys <=> textEqual.
QString textKey(const QString& text);
// The key equalIgnoringCase compares: equal keys <=> equal ignoring case.
QString caseFoldKey(const QString& text);
// The key equalIgnoringCaseAndDiacritics compares.
QString caseAndDiacriticFoldKey(const QString& text);

// The number of user-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString& text);
// The first user-perceived character upper-cased with the full mapping
// and no locale (so "ß" becomes "SS"); the rest unchanged.
QString uppercasingFirstCharacter(const QString& text);
// Whether the first code point of the last user-perceived character is
// Alphabetic or has a numeric type (decimal, digit or numeric).
bool lastCharacterIsLetterOrNumber(const QString& text);
// The number of maximal runs of user-perceived characters that are not
// white space, a character being white space when its first code point
// has the White_Space property (so CR LF is one white-space character).
qsizetype wordCount(const QString& text);

// One code point of a UTF-16 text and the number of units it takes there.
struct CodePoint {
    char32_t value;
    qsizetype length;
};
// The code point that starts at unit `i` of `text` (i < text.size()). A
// surrogate that is not part of a pair stands for itself.
inline CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return { QChar::surrogateToUcs4(c, text[i + 1]), 2 };
    return { c.unicode(), 1 };
}

} // namespace UnicodeText
