#include "core/TranscriptIntegrity.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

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
        const QString reference = " \n" + words(12, separator) + separator;
        EXPECT_TRUE(TranscriptIntegrity::isSeverelyShorter(words(7, separator), reference)) << separator.toStdString();
        EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(words(8, separator), reference)) << separator.toStdString();
    }
    // A zero-width space and punctuation do not separate words: one word each.
    EXPECT_FALSE(TranscriptIntegrity::isSeverelyShorter(QString(), words(12, QString::fromUtf8("\u200b"))));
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
    EXPECT_TRUE(TranscriptIntegrity::looksTruncated(QStringLiteral(" \n\t"), QStringLiteral("hello")));
}
