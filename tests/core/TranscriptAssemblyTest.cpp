/*
 * Tests TranscriptAssembly, which holds the running list of TranscribedWord entries for a
 * transcript and renders them as text. replaceSnapshot swaps in a complete new word list. update
 * merges a later segment: it drops old words that start at or after 20 ms before the segment's
 * first word, then appends the segment. render and text() join the words into one string, and
 * startsBefore orders words by start time with NaN last, so it can serve as a sort comparator.
 */
#include "core/TranscriptAssembly.h"

#include "WordLists.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds words spaced 0.5 s apart from 0, so { "one", "two", "three" } start at 0, 0.5 and 1.0;
// the two-argument word() is used, so no duration is given here.
QList<TranscribedWord> words(std::initializer_list<const char*> texts)
{
    QList<TranscribedWord> list;
    double start = 0;
    for (const char* text : texts) {
        list.append(word(text, start));
        start += 0.5;
    }
    return list;
}

} // namespace

TEST(TranscribedWordTest, EndIsStartPlusDurationAndEqualityComparesEveryField)
{
    EXPECT_DOUBLE_EQ(word("a", 1.25, 0.5).end(), 1.75);
    EXPECT_EQ(word("a", 1, 0.5), word("a", 1, 0.5));
    EXPECT_NE(word("a", 1, 0.5), word("b", 1, 0.5));
    // Starts are compared exactly, so a difference of 1e-7 already makes the words unequal.
    EXPECT_NE(word("a", 1, 0.5), word("a", 1.0000001, 0.5));
    EXPECT_NE(word("a", 1, 0.5), word("a", 1, 0.6));
}

TEST(TranscribedWordTest, StartOrderPutsNaNLastAndIsAStrictWeakOrdering)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const QList<TranscribedWord> samples { word("n", notANumber), word("m", -infinity), word("a", -1), word("b", 0),
        word("c", 2), word("i", infinity), word("n2", notANumber) };
    // Every pair and triple of samples, including both NaNs and both infinities, is checked for
    // irreflexivity, asymmetry and transitivity, the rules std::sort needs from a comparator.
    for (const auto& a : samples) {
        EXPECT_FALSE(TranscribedWord::startsBefore(a, a)) << a.text.toStdString();
        for (const auto& b : samples) {
            const bool ab = TranscribedWord::startsBefore(a, b);
            EXPECT_FALSE(ab && TranscribedWord::startsBefore(b, a));
            for (const auto& c : samples) {
                const bool bc = TranscribedWord::startsBefore(b, c);
                EXPECT_TRUE(!(ab && bc) || TranscribedWord::startsBefore(a, c)); // transitive
                // Equivalence is transitive too: that is what NaN breaks with operator<.
                const bool abEquivalent = !ab && !TranscribedWord::startsBefore(b, a);
                const bool bcEquivalent = !bc && !TranscribedWord::startsBefore(c, b);
                const bool acEquivalent = !TranscribedWord::startsBefore(a, c) && !TranscribedWord::startsBefore(c, a);
                // With plain operator< a NaN start would be equivalent to both -1 and 2 while -1 <
                // 2, so this check would fail.
                EXPECT_TRUE(!(abEquivalent && bcEquivalent) || acEquivalent);
            }
        }
    }
    // NaN sorts after even +infinity, and two NaN starts are equivalent, so untimed words gather
    // at the end of a sort.
    EXPECT_TRUE(TranscribedWord::startsBefore(word("i", infinity), word("n", notANumber)));
    EXPECT_FALSE(TranscribedWord::startsBefore(word("n", notANumber), word("n2", notANumber)));
}

TEST(TranscriptAssemblyTest, ReplaceSnapshotIgnoresAnEmptyResult)
{
    TranscriptAssembly assembly(words({ "one", "two", "three" }));
    // An empty snapshot leaves the transcript as it was; a non-empty one replaces it whole rather
    // than being merged.
    assembly.replaceSnapshot({});
    EXPECT_EQ(textsOf(assembly.words), "one|two|three");
    assembly.replaceSnapshot(words({ "four", "five" }));
    EXPECT_EQ(assembly.words, words({ "four", "five" }));
}

TEST(TranscriptAssemblyTest, UpdateReplacesTheWordsFromTwentyMillisecondsBeforeTheSegment)
{
    struct Case {
        double firstNewStart;
        std::string expected;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Worked through the old starts 0, 0.5, 1.0 and 1.5: a first new start of 1.025 gives a
    // cut-off of 1.005, so only d (1.5) goes. A start of 0.0 gives -0.02, and every old word goes.
    // Only the first new word sets the cut-off, which is why y at 0.1 never matters.
    const Case cases[] = {
        { 1.01, "a|b|x|y" }, // 1.0 is at or after 0.99
        { 1.025, "a|b|c|x|y" }, { 1.03, "a|b|c|x|y" }, { 1.6, "a|b|c|d|x|y" }, // a later segment is appended
        { 0.0, "x|y" }, { -5.0, "x|y" }, { notANumber, "a|b|c|d|x|y" }, // an untimed segment revises nothing
    };
    for (const Case& c : cases) {
        TranscriptAssembly assembly({ word("a", 0.0), word("b", 0.5), word("c", 1.0), word("d", 1.5) });
        assembly.update({ word("x", c.firstNewStart), word("y", 0.1) });
        EXPECT_EQ(textsOf(assembly.words), c.expected) << "first new start " << c.firstNewStart;
    }
}

TEST(TranscriptAssemblyTest, UpdateRemovesRevisedWordsWhereverTheyStandAndKeepsTheOthersInOrder)
{
    // The list is not sorted: a late word in the middle still goes.
    TranscriptAssembly assembly({ word("a", 0.0), word("late", 5.0), word("b", 0.5),
        word("untimed", std::numeric_limits<double>::quiet_NaN()) });
    // The cut-off is 1.98, so late (5.0) is removed from the middle. untimed stays, because a NaN
    // start never compares at or after the cut-off.
    assembly.update({ word("x", 2.0) });
    EXPECT_EQ(textsOf(assembly.words), "a|b|untimed|x");

    // An empty segment has no first start, so it removes nothing and appends nothing.
    assembly.update({});
    EXPECT_EQ(textsOf(assembly.words), "a|b|untimed|x");
}

TEST(TranscriptAssemblyTest, RenderJoinsWithSpacesAndDropsWhiteSpaceBeforePunctuation)
{
    struct Case {
        QStringList texts;
        QString expected;
    };
    // Before the marks , . ? : ; ! the joining space, the previous text's trailing white space and
    // the mark's own leading white space all go, as { "a\t", "\n," } shows. "-" and "…" keep their
    // space, and other texts are joined with one space and kept verbatim.
    const Case cases[] = {
        { {}, "" },
        { { "Hello", ",", "world", "." }, "Hello, world." },
        { { "Is", "it", "?" }, "Is it?" },
        { { "a", "", "b" }, "a  b" },
        { { "note", ":", "x" }, "note: x" },
        { { "wait", ";", "stop", "!" }, "wait; stop!" },
        { { "", "." }, "." },
        { { "a", "", "," }, "a," }, // the whole run of spaces goes
        { { "a\t", "\n," }, "a," },
        { { QString::fromUtf8("a\u00a0"), "." }, "a." }, // no-break space
        { { QString::fromUtf8("a\u3000"), "?" }, "a?" }, // ideographic space
        { { QString::fromUtf8("a\u0085"), "." }, "a." }, // next line
        { { QString::fromUtf8("a\u200b"), "." }, QString::fromUtf8("a\u200b.") }, // zero width space is not white space
        { { "a", "-", "b" }, "a - b" }, // other marks keep their spaces
        { { "  lead", "trail  " }, "  lead trail  " }, // no trimming, no collapsing
        { { "say", "\u2026" }, QString::fromUtf8("say \u2026") },
    };
    for (const Case& c : cases) {
        QList<TranscribedWord> list;
        for (const QString& text : c.texts)
            list.append(TranscribedWord { text, 0, 0 });
        EXPECT_EQ(TranscriptAssembly::render(list).toStdString(), c.expected.toStdString())
            << c.texts.join('|').toStdString();
        // text() of an assembly built from the same list must give the same string as render.
        EXPECT_EQ(TranscriptAssembly(list).text(), c.expected);
    }
}
