/*
 * Implements the shared text rules on ICU's UTF-16 API, handing a QString's storage to ICU
 * directly as UChar. Normalisation and case folding go through a helper that grows its buffer at
 * most once, and grapheme boundaries come from QTextBoundaryFinder. The comparison keys chain NFD,
 * case folding and mark removal. Pure-ASCII text skips all of that and is simply lower-cased.
 */
#include "UnicodeText.h"

#include <QTextBoundaryFinder>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace {

// QChar and UChar are both 16-bit UTF-16 units, so the buffer is reinterpreted without copying.
const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.constData());
}
// Non-const data() detaches the QString, so ICU writes only into this string's own buffer.
UChar* utf16(QString& text)
{
    return reinterpret_cast<UChar*>(text.data());
}

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Runs an ICU string transformation that reports the length it needs: once
// with a buffer of a likely size, again with the exact size if that was short.
template <typename Transform> QString transformed(const QString& text, qsizetype likelyLength, Transform transform)
{
    // At least one unit, so an empty input still gets a buffer. If the first pass reports that it
    // needs 12 units against a capacity of 10, the string is resized once and the transform runs a
    // second time.
    QString result(std::max<qsizetype>(likelyLength, 1), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(utf16(result), int32_t(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        status = U_ZERO_ERROR;
        length = transform(utf16(result), int32_t(result.size()), &status);
    }
    if (U_FAILURE(status))
        return text; // Only on a broken ICU: the text then compares as it is.
    // Shrinks the buffer to the length ICU reported, dropping the unused units.
    result.resize(length);
    return result;
}

QString normalized(const QString& text, const UNormalizer2* normalizer)
{
    UErrorCode status = U_ZERO_ERROR;
    // Already-normalised text, or a failed check, returns the input unchanged without allocating.
    if (unorm2_isNormalized(normalizer, utf16(text), int32_t(text.size()), &status) || U_FAILURE(status))
        return text;
    // NFD can lengthen a text, so twice its length is the first guess.
    return transformed(text, text.size() * 2, [&](UChar* dest, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(normalizer, utf16(text), int32_t(text.size()), dest, capacity, error);
    });
}

QString nfd(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFDInstance(&status);
    return U_SUCCESS(status) ? normalized(text, normalizer) : text;
}

QString foldedCase(const QString& text)
{
    // Folding can lengthen text (ß folds to ss), hence the slack of 8 units.
    return transformed(text, text.size() + 8, [&](UChar* dest, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(dest, capacity, utf16(text), int32_t(text.size()), U_FOLD_CASE_DEFAULT, error);
    });
}

QString withoutNonspacingMarks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Steps by code point, so a supplementary-plane mark is tested as one value rather than as two
    // surrogates.
    for (qsizetype i = 0; i < text.size();) {
        const UnicodeText::CodePoint c = UnicodeText::codePointAt(text, i);
        // Only general category Mn is dropped; spacing and enclosing marks stay.
        if (u_charType(UChar32(c.value)) != U_NON_SPACING_MARK)
            result.append(text.constData() + i, c.length);
        i += c.length;
    }
    return result;
}

} // namespace

bool UnicodeText::isTrimmable(char32_t c)
{
    // Tab through carriage return, next line and the two separators are not Zs, so they are listed
    // explicitly.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

QString UnicodeText::trimmed(const QString& text)
{
    // Every trimmable character lies in the BMP, so a surrogate is never one.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text.at(start).unicode()))
        ++start;
    while (end > start && isTrimmable(text.at(end - 1).unicode()))
        --end;
    // Returns the input itself when nothing was trimmed.
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

bool UnicodeText::isBlank(const QString& text)
{
    // An empty text is blank.
    for (QChar c : text) {
        if (!isTrimmable(c.unicode()))
            return false;
    }
    return true;
}

bool UnicodeText::textEqual(const QString& a, const QString& b)
{
    // Identical strings skip both normalisations.
    return a == b || textKey(a) == textKey(b);
}

bool UnicodeText::equalIgnoringCase(const QString& a, const QString& b)
{
    return caseFoldKey(a) == caseFoldKey(b);
}

bool UnicodeText::equalIgnoringCaseAndDiacritics(const QString& a, const QString& b)
{
    return caseAndDiacriticFoldKey(a) == caseAndDiacriticFoldKey(b);
}

QString UnicodeText::textKey(const QString& text)
{
    return nfd(text);
}

QString UnicodeText::caseFoldKey(const QString& text)
{
    // ASCII folds to its lower case and is already decomposed.
    if (isAscii(text))
        return text.toLower();
    // Canonical caseless matching: NFD(fold(NFD(text))).
    return nfd(foldedCase(nfd(text)));
}

QString UnicodeText::caseAndDiacriticFoldKey(const QString& text)
{
    // ASCII has no marks, so lower-casing alone is the whole key.
    if (isAscii(text))
        return text.toLower();
    // Folding can bring marks of its own (İ folds to i + U+0307), so the
    // marks are dropped from the folded, decomposed text.
    return withoutNonspacingMarks(caseFoldKey(text));
}

qsizetype UnicodeText::characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start ends one cluster: "e" followed by a combining acute yields one
    // boundary, so the count is 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString UnicodeText::uppercasingFirstCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The end of the first grapheme cluster, so a base letter and its marks are upper-cased
    // together.
    const qsizetype firstEnd = finder.toNextBoundary();
    const QString first = text.first(firstEnd);
    const QString upper = transformed(first, first.size() + 4, [&](UChar* dest, int32_t capacity, UErrorCode* error) {
        // The empty locale is the root locale: the full mapping, no language rules.
        return u_strToUpper(dest, capacity, utf16(first), int32_t(first.size()), "", error);
    });
    return upper + text.sliced(firstEnd);
}

bool UnicodeText::lastCharacterIsLetterOrNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // The start of the last cluster. Its first code point decides, so a letter followed by a
    // combining mark still counts as a letter.
    const qsizetype lastStart = finder.toPreviousBoundary();
    // Clamped to 0 in case the finder answers -1.
    const UChar32 c = UChar32(codePointAt(text, std::max<qsizetype>(lastStart, 0)).value);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

qsizetype UnicodeText::wordCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    bool inWord = false;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        // Each cluster is classified by its first code point. A word starts at each non-white
        // cluster that follows white space or the start of the text, so "a  b" counts 2.
        const bool white = u_hasBinaryProperty(UChar32(codePointAt(text, start).value), UCHAR_WHITE_SPACE);
        if (!white && !inWord)
            ++count;
        inWord = !white;
    }
    return count;
}
