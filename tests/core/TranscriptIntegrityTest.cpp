/*
 * Tests TranscriptIntegrity, which compares a final transcript with the live one and with the
 * detected speech. isSeverelyShorter counts words as runs of non-white-space and flags a candidate
 * with fewer than six tenths of the words of a reference that has at least twelve. looksTruncated
 * also flags an empty final text against a non-empty live one. voiceWithoutWords finds voiced time
 * spans with no final word nearby, and voiceWithoutWordsProblem turns those spans into a problem
 * message.
 */
#include "core/TranscriptIntegrity.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Builds count distinct words w0, w1 and so on, joined by separator; a count of 0 gives an empty
// string.
QString words(int count, const QString& separator = QStringLiteral(" "))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("w%1").arg(i));
    return list.join(separator);
}

} // namespace

TEST(TranscriptIntegrityTest, SeverelyShorterBelowSixTenthsOfAtLeastTwelveWords)
{
    struct Case {
        int candidateWords;
        int referenceWords;
        bool severelyShorter;
    };
    // The cut-off is 0.6 times the reference's words, compared strictly. For 12 words it is 7.2,
    // so 7 is flagged and 8 is not, and a candidate longer than its reference, as in 40 of 20, is
    // not flagged.
    const Case cases[] = {
        { 0, 0, false },
        { 0, 11, false }, // too short a reference to judge
        { 0, 12, true },
        { 7, 12, true }, // 7 < 7.2
        { 8, 12, false },
        { 11, 20, true },
        { 12, 20, false }, // exactly 0.6 is not below it
        { 29, 50, true },
        { 30, 50, false },
        { 40, 20, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            TranscriptIntegrity::isSeverelyShorter(words(c.candidateWords), words(c.referenceWords)), c.severelyShorter)
            << c.candidateWords << " of " << c.referenceWords;
}

TEST(TranscriptIntegrityTest, WordsAreRunsOfCharactersThatAreNotWhiteSpace)
{
    // Twelve words however they are separated; seven words are then severely shorter.
    const QString separators[] = {
        "  ",
        "\t",
        "\r\n",
        " \n \n ",
        QString::fromUtf8("\u00a0"),
        QString::fromUtf8("\u2028"),
        QString::fromUtf8("\u3000"),
    };
    for (const QString& separator : separators) {
        // The leading " \n" and the trailing separator add no words, so the reference still counts
        // twelve.
        const QString reference = " \n" + words(12, separator) + separator;
        EXPECT_TRUE(TranscriptIntegrity::isSeverelyShorter(words(7, separator), reference)) << separator.toStdString();
        EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(words(8, separator), reference)) << separator.toStdString();
    }
    // A zero-width space and punctuation do not separate words: one word each.
    EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(QString(), words(12, QString::fromUtf8("\u200b"))));
    // Joined by "-" the twelve words form a single word, so the reference is below the twelve-word
    // floor and nothing is flagged.
    EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(QString(), words(12, "-")));
    // Lone dashes count as words: 7 and 9 words.
    EXPECT_TRUE(TranscriptIntegrity::isSeverelyShorter(words(4, " - "), words(12)));
    EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(words(5, " - "), words(12)));
}

TEST(TranscriptIntegrityTest, AFinalTextLooksTruncatedWhenSeverelyShorterOrEmptyWhereTheLiveTextIsNot)
{
    struct Case {
        int finalWords;
        int liveWords;
        bool truncated;
    };
    // A final text with no words, set against a live text with at least one, is flagged even below
    // the twelve-word floor. With no live words, nothing is flagged.
    const Case cases[] = {
        { 0, 0, false },
        { 0, 1, true }, // too short to judge by length, but nothing is left
        { 1, 11, false },
        { 7, 12, true },
        { 8, 12, false },
        { 3, 0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptIntegrity::looksTruncated(words(c.finalWords), words(c.liveWords)), c.truncated)
            << c.finalWords << " of " << c.liveWords;
    // A final text of white space alone counts as empty.
    EXPECT_TRUE(TranscriptIntegrity::looksTruncated(QStringLiteral(" \n\t"), QStringLiteral("hello")));
}

// Speech in which words were found, with no word of the final text on it or
// within 0.3 s: those parts, named in the problem by their times.
TEST(TranscriptIntegrityTest, SpeechWithoutWordsIsNamedByItsTimes)
{
    using Parts = QList<std::pair<double, double>>;
    // Each word is { text, start, duration }.
    const QList<TranscribedWord> words { { "one", 0.2, 1.0 }, { "two", 4.1, 1.2 } }; // 0.2-1.2, 4.1-5.3
    struct Case {
        const char* name;
        Parts voiced;
        Parts missed;
        QString problem;
    };
    const QString kept = QStringLiteral(
        " are missing from the final result; the audio was kept instead of accepting a potentially incomplete result.");
    // A part that starts 0.3 s after a word's end still counts as covered: [1.5, 2.0] after one
    // ends at 1.2, and [5.6, 6.0] after two ends at 5.3. At 1.51 the gap is 0.31 s, so that part
    // is reported.
    const Case cases[] = {
        { "none", {}, {}, {} },
        { "each part holds a word", { { 0.0, 1.3 }, { 4.0, 5.5 } }, {}, {} },
        { "a word 0.3 s away", { { 1.5, 2.0 }, { 5.6, 6.0 } }, {}, {} },
        { "just beyond", { { 1.51, 2.0 } }, { { 1.51, 2.0 } }, "Words recognised in the recording (1.5 to 2.0 s)" + kept },
        { "four parts", { { 2.0, 3.0 }, { 6.0, 7.26 }, { 8.0, 9.0 }, { 10.0, 11.0 } },
            { { 2.0, 3.0 }, { 6.0, 7.26 }, { 8.0, 9.0 }, { 10.0, 11.0 } },
            "Words recognised in the recording (2.0 to 3.0 s, 6.0 to 7.3 s, 8.0 to 9.0 s, 1 more)" + kept },
    };
    // In the four-part case the message names the first three parts, with times rounded to one
    // decimal (7.26 becomes 7.3), and counts the rest as "1 more".
    for (const Case& c : cases) {
        const Parts missed = TranscriptIntegrity::voiceWithoutWords(words, c.voiced);
        EXPECT_EQ(missed, c.missed) << c.name;
        // The message is only checked when some part was missed.
        if (!missed.isEmpty()) {
            EXPECT_EQ(TranscriptIntegrity::voiceWithoutWordsProblem(missed), c.problem) << c.name;
        }
    }
}
