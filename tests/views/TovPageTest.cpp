/*
 * Checks the fixed list of sidebar pages: their order, their title as raw value, their symbol
 * name, and the round trip from title back to page. It also checks that no text other than an
 * exact title names a page.
 */
#include "views/TovPage.h"

#include <gtest/gtest.h>

TEST(TovPageTest, PagesInSidebarOrderWithTitlesAndSymbols)
{
    struct Row {
        TovPage page;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        { TovPage::home, "Home", "square.grid.2x2" },
        { TovPage::history, "History", "clock.arrow.circlepath" },
        { TovPage::dictionary, "Dictionary", "character.book.closed" },
        { TovPage::snippets, "Snippets", "text.bubble" },
        { TovPage::scratchpad, "Scratchpad", "square.and.pencil" },
        { TovPage::settings, "Settings", "slider.horizontal.3" },
    };
    const auto pages = allTovPages();
    // ASSERT, not EXPECT, so the loop never indexes past the end of rows when the counts differ.
    ASSERT_EQ(pages.size(), std::size(rows));
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(pages[i], rows[i].page);
        EXPECT_EQ(rawValue(pages[i]), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(icon(pages[i]), QString::fromUtf8(rows[i].symbol));
        // Each title must parse back to the same page it came from.
        EXPECT_EQ(tovPageFromRawValue(rawValue(pages[i])), pages[i]);
    }
}

TEST(TovPageTest, OnlyTheExactTitleNamesAPage)
{
    // Wrong case, padding with spaces, an empty string and an unknown word must all give nullopt.
    for (const char* text : { "home", "HISTORY", " Home", "Home ", "", "Library" })
        EXPECT_FALSE(tovPageFromRawValue(QString::fromUtf8(text)).has_value()) << text;
}
