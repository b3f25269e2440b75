/*
 * Maps each sidebar page to its title and its symbol name, and a title back to its page by
 * searching allTovPages().
 */
#include "views/TovPage.h"

QString rawValue(TovPage page)
{
    switch (page) {
    case TovPage::home:
        return QStringLiteral("Home");
    case TovPage::history:
        return QStringLiteral("History");
    case TovPage::dictionary:
        return QStringLiteral("Dictionary");
    case TovPage::snippets:
        return QStringLiteral("Snippets");
    case TovPage::scratchpad:
        return QStringLiteral("Scratchpad");
    case TovPage::settings:
        return QStringLiteral("Settings");
    }
    // Reached only for a value outside the enumerators; gives an empty string.
    return {};
}

QString icon(TovPage page)
{
    switch (page) {
    case TovPage::home:
        return QStringLiteral("square.grid.2x2");
    case TovPage::history:
        return QStringLiteral("clock.arrow.circlepath");
    case TovPage::dictionary:
        return QStringLiteral("character.book.closed");
    case TovPage::snippets:
        return QStringLiteral("text.bubble");
    case TovPage::scratchpad:
        return QStringLiteral("square.and.pencil");
    case TovPage::settings:
        return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

std::optional<TovPage> tovPageFromRawValue(const QString& value)
{
    // A linear search over the six pages; QString equality counts case, so "Dictionary" gives
    // TovPage::dictionary but "dictionary" gives none.
    for (TovPage page : allTovPages()) {
        if (rawValue(page) == value)
            return page;
    }
    return std::nullopt;
}
