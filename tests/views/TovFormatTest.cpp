/*
 * Tests the text formatting helpers in TovFormat: duration labels, how out-of-range second counts
 * are handled, and number and word-count texts under different default locales.
 */
#include "views/TovFormat.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

TEST(TovFormatTest, DurationLabelCountsWholeMinutesThenSeconds)
{
    const struct {
        double seconds;
        const char* label;
    } rows[] = {
        { 0, "0s" },
        { 0.4, "0s" },
        { 59.9, "59s" },
        { 60, "1m" },
        { 119, "1m" },
        { 7200, "120m" },
        { 86400 * 10.5, "15120m" },
    };
    // Values below 60 are cut down to whole seconds (59.9 gives 59s). From 60 on, the label shows
    // whole minutes with no larger unit: 7200 gives 120m, and 907200 seconds gives 15120m.
    for (const auto& row : rows)
        EXPECT_EQ(TovFormat::durationLabel(row.seconds), QString::fromUtf8(row.label)) << row.seconds;
}

TEST(TovFormatTest, DurationsOutOfRangeShowAsZero)
{
    const double rows[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        -30,
        1e300,
        std::numeric_limits<double>::max(),
    };
    for (double seconds : rows) {
        EXPECT_EQ(TovFormat::wholeSeconds(seconds), 0) << seconds;
        EXPECT_EQ(TovFormat::durationLabel(seconds), QStringLiteral("0s")) << seconds;
    }
    // 2^53 − 1 is the largest integer a double holds exactly, and it must come back unchanged.
    EXPECT_EQ(TovFormat::wholeSeconds(9007199254740991.0), 9007199254740991LL);
}

TEST(TovFormatTest, CountsArePlainUnlessGrouped)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TovFormat::plainNumber(1200), QStringLiteral("1200"));
    EXPECT_EQ(TovFormat::groupedNumber(12345), QStringLiteral("12,345"));
    // No singular form: 1 gives "1 words".
    EXPECT_EQ(TovFormat::wordsText(1), QStringLiteral("1 words"));
    EXPECT_EQ(TovFormat::wordsText(1200), QStringLiteral("1200 words"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TovFormat::groupedNumber(12345), QStringLiteral("12.345"));
    // Only groupedNumber follows the locale's separator; plainNumber never groups.
    EXPECT_EQ(TovFormat::plainNumber(12345), QStringLiteral("12345"));
    // Restores the C locale so later tests do not inherit German formatting.
    QLocale::setDefault(QLocale::c());
}
