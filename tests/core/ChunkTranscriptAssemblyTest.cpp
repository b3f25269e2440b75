/*
 * Tests ChunkTranscriptAssembly, which merges the timed words recognised from overlapping audio
 * pieces into one list. append drops the leading words of a new piece that repeat the tail of the
 * stored words, judged by loosely compared text and by timing, then sorts all words by start with
 * untimed ones last. wordsOfPiece picks from one piece's words those that belong to its core and
 * moves them onto the recording's time line. textsOf joins the texts with "|", so each expectation
 * reads as a word list.
 */
#include "core/ChunkTranscriptAssembly.h"

#include "WordLists.h"
#include "core/AudioChunk.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Seeds an assembly with stored, appends newWords and returns the joined texts.
std::string merged(const QList<TranscribedWord>& stored, const QList<TranscribedWord>& newWords)
{
    ChunkTranscriptAssembly assembly(stored);
    assembly.append(newWords);
    return textsOf(assembly.words);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(ChunkTranscriptAssemblyTest, FirstPieceIsTakenWholeAndSortedByStart)
{
    ChunkTranscriptAssembly assembly;
    // The first append has nothing to match against, so all three words are kept and sorted.
    assembly.append({ word("c", 2), word("a", 0), word("b", 1) });
    EXPECT_EQ(textsOf(assembly.words), "a|b|c");
    assembly.append({});
    EXPECT_EQ(textsOf(assembly.words), "a|b|c");
    // text() joins the words with single spaces.
    EXPECT_EQ(assembly.text(), QStringLiteral("a b c"));
}

TEST(ChunkTranscriptAssemblyTest, RepeatedLeadingWordsOfTheNextPieceAreDropped)
{
    struct Case {
        const char* name;
        QList<TranscribedWord> stored;
        QList<TranscribedWord> newWords;
        std::string expected;
    };
    // A single repeated word needs starts less than 0.45 s apart and an overlap of at least half
    // the shorter word, within a slack somewhere between 0.0005 and 0.002 s. A run of two words
    // needs only starts less than 0.65 s apart. For example, 10.0–10.4 against 10.2–10.6 overlaps
    // 0.2 s, exactly half, and is dropped, while a start of 10.202 overlaps 0.198 s and is kept.
    const Case cases[] = {
        { "two shared words: one word fails, two pass without a time test",
            { word("the", 28.9, 0.2), word("end", 29.2, 0.3) },
            { word("the", 28.95), word("end", 29.25), word("next", 30.1) }, "the|end|next" },
        { "one shared word overlapping in time", { word("Hello", 29.0), word("World,", 29.5, 0.4) },
            { word("world", 29.6, 0.3) }, "Hello|World," },
        { "one word starting too late", { word("Hello", 29.0), word("World,", 29.5, 0.4) },
            { word("world", 30.0, 0.3) }, "Hello|World,|world" },
        { "the longest matching run wins, shorter ones may fail", { word("a", 10.0), word("a", 10.3), word("a", 10.6) },
            { word("a", 10.1), word("a", 10.4), word("a", 10.7), word("b", 11.0) }, "a|a|a|b" },
        { "two words within 0.65 seconds", { word("a", 0.0), word("b", 1.0) }, { word("a", 0.6), word("b", 1.6) },
            "a|b" },
        { "two words 0.65 seconds apart", { word("a", 0.0), word("b", 1.0) }, { word("a", 0.65), word("b", 1.65) },
            "a|a|b|b" },
        { "two words need no time overlap", { word("a", 0.0, 0.1), word("b", 1.0, 0.1) },
            { word("a", 0.5, 0.1), word("b", 1.5, 0.1) }, "a|b" },
        { "one word exactly 0.45 seconds apart", { word("a", 0.0, 2) }, { word("a", 0.45, 2) }, "a|a" },
        { "one word 0.44 seconds apart", { word("a", 0.0, 2) }, { word("a", 0.44, 2) }, "a" },
        { "one word sharing half the shorter word", { word("a", 10.0, 0.4) }, { word("a", 10.2, 0.4) }, "a" },
        { "one word sharing half but for the slack", { word("a", 10.0, 0.4) }, { word("a", 10.2005, 0.4) }, "a" },
        { "one word sharing less than half", { word("a", 10.0, 0.4) }, { word("a", 10.202, 0.4) }, "a|a" },
        { "different words are kept", { word("a", 10.0) }, { word("b", 10.0) }, "a|b" },
        { "an untimed word never matches", { word("a", notANumber) }, { word("a", notANumber) }, "a|a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(merged(c.stored, c.newWords), c.expected) << c.name;
}

TEST(ChunkTranscriptAssemblyTest, WordsAreComparedIgnoringCaseDiacriticsAndOuterPunctuation)
{
    struct Case {
        QString stored;
        QString repeated;
        bool same;
    };
    // Case, diacritics (including a combining accent), and punctuation or whitespace at either end
    // are ignored, even punctuation outside the BMP; punctuation inside a word and symbols such as
    // $ still count.
    const Case cases[] = {
        { "Hello,", "hello", true }, { QString::fromUtf8("café"), "CAFE", true },
        { QString::fromUtf8("cafe\u0301"), QString::fromUtf8("Café"), true },
        { QString::fromUtf8("¿Qué?"), "que", true }, { QString::fromUtf8("«word»"), "(word)", true },
        { QString::fromUtf8("\u00a0word\t"), "word", true },
        { QString::fromUtf8("word\U00010100"), "word", true }, // punctuation outside the BMP
        { QString::fromUtf8("\U00010100word"), "word", true }, { "don't", "dont", false }, // inner punctuation stays
        { "a-b", "ab", false }, { "word", "words", false }, { "$5", "5", false }, // a symbol is not punctuation
    };
    for (const Case& c : cases) {
        const std::string expected = (c.stored + (c.same ? QString() : "|" + c.repeated)).toStdString();
        // 29.5–29.9 and 29.6–29.9 overlap by the whole shorter word, so only the text decides; the
        // expectation is the stored word alone when the repeat is dropped, otherwise both words.
        EXPECT_EQ(merged({ word(c.stored, 29.5, 0.4) }, { word(c.repeated, 29.6, 0.3) }), expected)
            << c.stored.toStdString() << " / " << c.repeated.toStdString();
    }
}

TEST(ChunkTranscriptAssemblyTest, AtMostThirtyRepeatedWordsAreLookedFor)
{
    // Appending a piece to itself makes its whole length the repeated run. With 30 words, all 30
    // are dropped. With 31, the full run is out of reach and no shorter run matches, since the
    // stored tail w(31−k)…w30 never equals the new head w0…w(k−1), so 62 words remain.
    for (int count : { 30, 31 }) {
        QList<TranscribedWord> piece;
        for (int i = 0; i < count; ++i)
            piece.append(word(QStringLiteral("w%1").arg(i), i * 0.3));
        ChunkTranscriptAssembly assembly(piece);
        assembly.append(piece);
        EXPECT_EQ(assembly.words.size(), count == 30 ? 30 : 62) << count;
    }
}

TEST(ChunkTranscriptAssemblyTest, SortIsStableAndPutsUntimedWordsLast)
{
    ChunkTranscriptAssembly assembly({ word("a", 1.0) });
    // a and c both start at 1.0; a was stored first and stays first, and the untimed n goes last.
    assembly.append({ word("b", 0.5), word("c", 1.0), word("n", notANumber), word("d", 0.7) });
    EXPECT_EQ(textsOf(assembly.words), "b|d|a|c|n");
    // The later untimed m follows the earlier n, and f at 1.0 follows a and c.
    assembly.append({ word("e", 0.2), word("m", notANumber), word("f", 1.0) });
    EXPECT_EQ(textsOf(assembly.words), "e|b|d|a|c|f|n|m");
}

TEST(ChunkTranscriptAssemblyTest, ManyUntimedWordsDoNotBreakTheSort)
{
    ChunkTranscriptAssembly assembly;
    QList<TranscribedWord> words;
    for (int i = 0; i < 200; ++i)
        words.append(word(QString::number(i), i % 3 == 0 ? notANumber : 200.0 - i));
    assembly.append(words);
    ASSERT_EQ(assembly.words.size(), 200);
    qsizetype firstUntimed = 0;
    while (firstUntimed < assembly.words.size() && !std::isnan(assembly.words[firstUntimed].start))
        ++firstUntimed;
    for (qsizetype i = 1; i < firstUntimed; ++i)
        EXPECT_LT(assembly.words[i - 1].start, assembly.words[i].start);
    int previous = -1;
    for (qsizetype i = firstUntimed; i < assembly.words.size(); ++i) {
        ASSERT_TRUE(std::isnan(assembly.words[i].start));
        EXPECT_GT(assembly.words[i].text.toInt(), previous); // in their original order
        previous = assembly.words[i].text.toInt();
    }
    EXPECT_EQ(assembly.words.size() - firstUntimed, 67);
}

// A recording is cut by the plan, each piece "recognises" the words that lie
// wholly inside its range (with times a little off, as a recogniser gives
// them), and the pieces are merged: every word comes out exactly once.
TEST(ChunkTranscriptAssemblyTest, PiecesOfARecordingMergeWithoutLosingOrDoublingWords)
{
    struct Case {
        const char* name;
        double duration;
        double spacing;
        double length;
        QList<double> silences; // no speech within 1.5 seconds of these times
    };
    const Case cases[] = {
        { "steady speech", 95, 0.37, 0.25, {} },
        { "fast speech", 65, 0.21, 0.18, {} },
        { "slow speech", 100, 0.9, 0.5, {} },
        { "a pause over a boundary", 95, 0.37, 0.25, { 30, 60 } },
        { "one word per boundary", 95, 1.9, 0.3, {} },
    };
    for (const Case& c : cases) {
        QList<TranscribedWord> spoken;
        // Words start every spacing seconds from 0.05 and must end before the duration; the names
        // w0, w1, … give each word a unique text.
        for (double t = 0.05; t + c.length < c.duration; t += c.spacing) {
            bool silent = false;
            for (double s : c.silences)
                silent = silent || std::abs(t - s) < 1.5;
            if (!silent)
                spoken.append(word(QStringLiteral("w%1").arg(spoken.size()), t, c.length));
        }
        // A word said twice inside the shared audio stays twice.
        for (qsizetype i = 0; i + 1 < spoken.size(); ++i) {
            // Turns the first word at or after 29.5 s, and the word after it, into "the", inside
            // the first shared span of 29–31 s.
            if (spoken[i].start >= 29.5) {
                spoken[i].text = spoken[i + 1].text = QStringLiteral("the");
                break;
            }
        }

        ChunkTranscriptAssembly assembly;
        for (const AudioChunk& chunk : AudioChunk::plan(c.duration)) {
            // Odd pieces report times 0.03 s late, so repeats in shared audio never line up
            // exactly.
            const double drift = chunk.index % 2 == 0 ? 0.0 : 0.03;
            QList<TranscribedWord> recognised;
            for (const TranscribedWord& w : spoken) {
                // A word is recognised only if it lies wholly inside the piece's range, so a word
                // that crosses a range edge appears in one piece only.
                if (w.start >= chunk.start && w.end() <= chunk.end)
                    recognised.append(word(w.text, w.start - chunk.start + drift, w.duration));
            }
            // Adding chunk.start back puts the words on the recording's time line, drift included.
            for (TranscribedWord& w : recognised)
                w.start += chunk.start;
            assembly.append(recognised);
        }
        EXPECT_EQ(textsOf(assembly.words), textsOf(spoken)) << c.name;
    }
}

// A piece transcribed from 29 s to 61 s that answers for 30 s to 60 s.
TEST(ChunkTranscriptAssemblyTest, APieceKeepsTheWordsOfItsCoreOnTheRecordingsTimeLine)
{
    const AudioChunk chunk { 1, 29, 61, 30, 60 };
    struct Case {
        const char* name;
        TranscribedWord word; // in the piece's time
        QList<TranscribedWord> merged; // what the earlier pieces gave
        bool kept;
    };
    // Times are relative to 29 s, so 1.0 is the core start and 31.0 its end. For example, 0.5 is
    // 29.5 s and dropped, 31.05 is 60.05 s and kept, and 31.3 is 60.3 s and dropped. A word near
    // the core start is dropped only when the earlier pieces already gave the same word close by.
    const Case cases[] = {
        { "inside the core", word("inside", 10), {}, true },
        { "a fragment at the start cut", word("frag", 0.1), {}, false },
        { "the earlier piece's second", word("before", 0.5), {}, false },
        { "middle just within the margin before the core", word("early", 0.7), {}, true },
        { "near the core's start, not given before", word("new", 1.1), {}, true },
        { "near the core's start, given before", word("same", 1.1), { word("same", 30.12) }, false },
        { "near the core's start, overlapped by an earlier word from before the shared second", word("other", 1.1),
            { word("long", 29, 1.2) }, true },
        { "near the core's start, given among other words", word("again", 1.1),
            { word("y", 20), word("again", 30.1) }, false },
        { "middle within the margin after the core", word("tail", 31.05), {}, true },
        { "beyond the margin after the core", word("next", 31.3), {}, false },
        { "a fragment at the end cut", word("frag", 31.8), {}, false },
    };
    for (const Case& c : cases) {
        const QList<TranscribedWord> kept = ChunkTranscriptAssembly::wordsOfPiece({ c.word }, chunk, c.merged);
        if (!c.kept) {
            EXPECT_TRUE(kept.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(kept.size(), 1) << c.name;
        // A kept word keeps its text and duration, and its start moves by the range start, 29.
        EXPECT_EQ(kept[0], (TranscribedWord { c.word.text, c.word.start + 29, c.word.duration })) << c.name;
    }
}

TEST(ChunkTranscriptAssemblyTest, APieceKeepsItsWordsInOrder)
{
    const AudioChunk chunk { 0, 0, 31, 0, 30 };
    // "cut" at 30.9 lies past the 30 s core, beyond the margin, and is dropped; the other words
    // keep their order.
    const QList<TranscribedWord> kept = ChunkTranscriptAssembly::wordsOfPiece(
        { word("one", 0), word("two", 12), word("cut", 30.9), word("three", 29.5) }, chunk, {});
    EXPECT_EQ(textsOf(kept), "one|two|three");
}
