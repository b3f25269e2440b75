#pragma once

#include <QString>
#include <array>
#include <optional>

// The pages of the main window's sidebar, in sidebar order.
enum class TovPage {
    home,
    history,
    dictionary,
    snippets,
    scratchpad,
    settings,
};

// Every page, in declaration order.
constexpr std::array<TovPage, 6> allTovPages()
{
    return { TovPage::home, TovPage::history, TovPage::dictionary, TovPage::snippets, TovPage::scratchpad,
        TovPage::settings };
}

// The page's title ("Home", "History", ...), which is also its identity.
QString rawValue(TovPage page);
// The symbol the sidebar shows beside the title.
QString icon(TovPage page);
// The page whose title is exactly `rawValue` (case counts), or none.
std::optional<TovPage> tovPageFromRawValue(const QString& rawValue);
