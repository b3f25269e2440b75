/*
 * Tests UnicodeText, a set of Unicode-aware text helpers. Trimming, blank checks and word counting
 * use the Unicode White_Space set rather than ASCII spaces alone. Three equality levels compare by
 * canonical equivalence, then also with full case folding, then also ignoring marks, and
 * caseFoldKey and textKey are key forms that must agree with the matching comparisons. Character
 * counting, first-character uppercasing and the last-character test all work on extended grapheme
 * clusters.
 */
#include "core/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

// Texts spelled with escapes so that composed and decomposed forms stay apart.
const QString eAcuteComposed = QStringLiteral("\u00E9");
// Both spell é; only canonical equivalence makes them equal.
const QString eAcuteDecomposed = QStringLiteral("e\u0301");

} // namespace

TEST(UnicodeTextTest, TrimmingRemovesTheWhiteSpaceAndNewlineSetAtBothEndsOnly)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Format characters such as the zero width space and the byte order mark, and combining marks,
    // are not White_Space and stay. An all-space input trims to an empty string, the same as a
    // null one.
    const Case cases[] = {
        { QString(), QString() },
        { QStringLiteral("  a  b \t"), QStringLiteral("a  b") },
        { QStringLiteral("\u00A0\u2003word\u3000"), QStringLiteral("word") }, // no-break, em, ideographic space
        { QStringLiteral("\n\r\v\f\u0085x\u2028\u2029"), QStringLiteral("x") }, // newlines and separators
        { QStringLiteral("\u200Bx\u200B"), QStringLiteral("\u200Bx\u200B") }, // zero width space is Cf, kept
        { QStringLiteral("\uFEFFx"), QStringLiteral("\uFEFFx") }, // byte order mark kept
        { QStringLiteral(" \u0301x"), QStringLiteral("\u0301x") }, // a mark is not white space
        { QStringLiteral("   "), QString() },
        { QStringLiteral(" \U0001F600 "), QStringLiteral("\U0001F600") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnicodeText::trimmed(c.input), c.expected) << c.input.toStdString();
        // isBlank must agree with trimming to nothing in every case.
        EXPECT_EQ(UnicodeText::isBlank(c.input), c.expected.isEmpty()) << c.input.toStdString();
    }
    // isTrimmable takes a single code point as a char32_t, so characters outside the BMP can be
    // tested directly.
    EXPECT_TRUE(UnicodeText::isTrimmable(U'\u1680')); // ogham space mark is Zs
    EXPECT_FALSE(UnicodeText::isTrimmable(U'\u180E')); // mongolian vowel separator is Cf now
    EXPECT_FALSE(UnicodeText::isTrimmable(U'\U0001F600'));
}

TEST(UnicodeTextTest, ComparisonsFollowTheirOwnRules)
{
    struct Case {
        QString a;
        QString b;
        bool text;
        bool ignoringCase;
        bool ignoringCaseAndDiacritics;
    };
    // In every row the levels nest: text equality implies equality ignoring case, which implies
    // equality ignoring diacritics. Folding is full and locale-free, but there is no compatibility
    // mapping, so fullwidth Ａ differs from A at every level. The angstrom sign decomposes
    // canonically to Å and matches even at the strict level.
    const Case cases[] = {
        { QStringLiteral("Mira"), QStringLiteral("Mira"), true, true, true },
        { QStringLiteral("Mira"), QStringLiteral("mIRA"), false, true, true },
        { eAcuteComposed, eAcuteDecomposed, true, true, true },
        { QStringLiteral("Caf\u00E9"), QStringLiteral("CAFE\u0301"), false, true, true },
        { QStringLiteral("caf\u00E9"), QStringLiteral("cafe"), false, false, true },
        { QStringLiteral("stra\u00DFe"), QStringLiteral("STRASSE"), false, true, true }, // full folding
        { QStringLiteral("\u03A3\u0391"), QStringLiteral("\u03C3\u03B1"), false, true, true },
        { QStringLiteral("\u03C2"), QStringLiteral("\u03C3"), false, true, true }, // final sigma
        { QStringLiteral("\u0130"), QStringLiteral("i\u0307"), false, true, true }, // no Turkish rules
        { QStringLiteral("\u0130"), QStringLiteral("i"), false, false, true },
        { QStringLiteral("\uFF21"), QStringLiteral("A"), false, false, false }, // width counts
        { QStringLiteral("me ra"), QStringLiteral("me  ra"), false, false, false }, // inner white space counts
        { QStringLiteral("me-ra"), QStringLiteral("me ra"), false, false, false },
        { QStringLiteral("\u00C5ngstr\u00F6m"), QStringLiteral("\u212Bngstro\u0308m"), true, true,
            true }, // angstrom sign
        { QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), false, true, true }, // Deseret, outside the BMP
        { QString(), QString(), true, true, true },
    };
    for (const Case& c : cases) {
        const std::string label = (c.a + u'|' + c.b).toStdString();
        EXPECT_EQ(UnicodeText::textEqual(c.a, c.b), c.text) << label;
        EXPECT_EQ(UnicodeText::equalIgnoringCase(c.a, c.b), c.ignoringCase) << label;
        EXPECT_EQ(UnicodeText::equalIgnoringCaseAndDiacritics(c.a, c.b), c.ignoringCaseAndDiacritics) << label;
        // The keys must give exactly the verdicts of the comparisons, so equal keys can be used
        // wherever those comparisons apply.
        EXPECT_EQ(UnicodeText::caseFoldKey(c.a) == UnicodeText::caseFoldKey(c.b), c.ignoringCase) << label;
        EXPECT_EQ(UnicodeText::textKey(c.a) == UnicodeText::textKey(c.b), c.text) << label;
    }
}

TEST(UnicodeTextTest, CharactersAreExtendedGraphemeClusters)
{
    struct Case {
        QString text;
        qsizetype count;
    };
    // A surrogate pair counts as one character, not two UTF-16 units, and four regional indicators
    // pair into two flags.
    const Case cases[] = {
        { QString(), 0 },
        { QStringLiteral("abc"), 3 },
        { eAcuteDecomposed + eAcuteComposed, 2 },
        { QStringLiteral("\r\n"), 1 },
        { QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1 }, // family (ZWJ sequence)
        { QStringLiteral("\U0001F1E6\U0001F1FA\U0001F1EB\U0001F1F7"), 2 }, // two flags
        { QStringLiteral("\U0001F44D\U0001F3FD"), 1 }, // skin tone modifier
        { QStringLiteral("\u1100\u1161\u11A8"), 1 }, // Hangul jamo L V T
        { QStringLiteral("\U00010400x"), 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::characterCount(c.text), c.count) << c.text.toStdString();
}

TEST(UnicodeTextTest, UppercasingTheFirstCharacterUsesTheFullMappingWithoutALocale)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Only the first grapheme cluster changes, by the full uppercase mapping, so the result can be
    // longer than the input (ß gives SS). A leading "." or an ideograph has no uppercase, and the
    // text comes back unchanged.
    const Case cases[] = {
        { QString(), QString() },
        { QStringLiteral("hello world"), QStringLiteral("Hello world") },
        { QStringLiteral("\u00DFtra\u00DFe"), QStringLiteral("SStra\u00DFe") },
        { QStringLiteral("istanbul"), QStringLiteral("Istanbul") }, // not the Turkish dotted I
        { QStringLiteral("\u01C6ungla"), QStringLiteral("\u01C4ungla") }, // upper, not title case
        { eAcuteDecomposed + QStringLiteral("t\u00E9"), QStringLiteral("E\u0301t\u00E9") }, // whole cluster
        { QStringLiteral("\u0149x"), QStringLiteral("\u02BCNx") }, // expands to two code points
        { QStringLiteral("...so"), QStringLiteral("...so") },
        { QStringLiteral("\U00010428x"), QStringLiteral("\U00010400x") },
        { QStringLiteral("\u4E2D\u6587"), QStringLiteral("\u4E2D\u6587") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::uppercasingFirstCharacter(c.input), c.expected) << c.input.toStdString();
}

TEST(UnicodeTextTest, LastCharacterIsALetterOrANumberByItsFirstCodePoint)
{
    struct Case {
        QString text;
        bool expected;
    };
    // Only the first code point of the final cluster is judged, so é written as e plus a combining
    // acute counts as a letter. Letters and numeric characters of any kind qualify; punctuation,
    // symbols, emoji and a trailing space do not.
    const Case cases[] = {
        { QString(), false },
        { QStringLiteral("word"), true },
        { QStringLiteral("42"), true },
        { QStringLiteral("caf") + eAcuteDecomposed, true }, // a letter with a mark
        { QStringLiteral("x\u00BD"), true }, // vulgar fraction: numeric
        { QStringLiteral("\u2167"), true }, // roman numeral eight
        { QStringLiteral("\u0663"), true }, // Arabic-Indic digit
        { QStringLiteral("\u4E2D"), true }, // ideograph: alphabetic
        { QStringLiteral("\u2460"), true }, // circled digit one
        { QStringLiteral("done."), false },
        { QStringLiteral("(aside)"), false },
        { QStringLiteral("\u201Cquoted\u201D"), false },
        { QStringLiteral("ok \U0001F600"), false },
        { QStringLiteral("x "), false },
        { QStringLiteral("100%"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::lastCharacterIsLetterOrNumber(c.text), c.expected) << c.text.toStdString();
}

TEST(UnicodeTextTest, WordsAreRunsOfCharactersThatAreNotWhiteSpace)
{
    struct Case {
        QString text;
        qsizetype words;
    };
    // An apostrophe inside a word does not split it, and a lone dash between spaces is a word of
    // its own.
    const Case cases[] = {
        { QString(), 0 },
        { QStringLiteral(" \n\t \r\n "), 0 },
        { QStringLiteral("  one   \n two  "), 2 },
        { QStringLiteral("one\ttwo\nthree"), 3 },
        { QStringLiteral("don\u2019t"), 1 },
        { QStringLiteral("wait - what"), 3 },
        { QStringLiteral("a\u00A0b\u2003c\u3000d"), 4 }, // other Unicode spaces separate
        { QStringLiteral("a\u200Bb"), 1 }, // zero width space is not White_Space
        { QStringLiteral("a\u0085b\u2028c"), 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeText::wordCount(c.text), c.words) << c.text.toStdString();
}
