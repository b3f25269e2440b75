/*
 * Checks TovTextSearch::contains over a table of text and search pairs. Case is ignored with full
 * case folding, so "Straße" matches "STRASSE", but accented and plain letters stay different.
 * Canonically equivalent forms match, an empty search is found in any text, even an empty one, and
 * spaces in the search are kept.
 */
#include "views/TovTextSearch.h"

#include <gtest/gtest.h>

TEST(TovTextSearchTest, MatchesIgnoringCaseButNotAccents)
{
    const struct {
        const char* text;
        const char* search;
        bool found;
    } rows[] = {
        { "Call the Plumber", "plumber", true },
        { "call the plumber", "PLUMBER", true },
        { "anything", "", true },
        { "", "", true },
        { "", "a", false },
        { "Straße", "STRASSE", true },
        { "café au lait", "cafe", false },
        { "cafe au lait", "café", false },
        { "CAFÉ", "café", true },
        // Canonically equivalent forms match: e + combining acute is é.
        { "cafe\xcc\x81", "caf\xc3\xa9", true },
        { "caf\xc3\xa9", "cafe\xcc\x81", true },
        // The search is used as typed: spaces count.
        { "the plumber", "plumber ", false },
        { "the plumber came", "plumber ", true },
        { "the plumber", " the", false },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TovTextSearch::contains(QString::fromUtf8(row.text), QString::fromUtf8(row.search)), row.found)
            << row.text << " / " << row.search;
    }
}
