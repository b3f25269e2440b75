/*
 * Checks TovSnippetsView, a list of snippet cards over the fixture's store. It covers how cards
 * are ordered and narrowed by the search field, which empty state shows, what each card displays,
 * how its buttons sit, and what copy, delete, add and edit do. Each test builds a store, shows the
 * page at a fixed size and reads it back through accessors for its cards, empty state and editor.
 * Saves made through the page's editor reach the store and then reorder or resize the cards.
 */
#include "LibraryViewFixture.h"
#include "views/TovEmptyState.h"
#include "views/TovIconButton.h"
#include "views/TovLabel.h"
#include "views/TovSearchField.h"
#include "views/TovSnippetCard.h"
#include "views/TovSnippetEditor.h"
#include "views/TovSnippetsView.h"
#include "views/TovSymbolLabel.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"
#include "views/TovVirtualList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class TovSnippetsViewTest : public LibraryViewFixture {
protected:
    // Collects the trigger text of each card in the order the page holds its cards, which is the
    // order shown.
    static QStringList shownTriggers(const TovSnippetsView& page)
    {
        QStringList triggers;
        for (const TovSnippetCard* card : page.cards())
            triggers.append(card->triggerLabel()->text());
        return triggers;
    }
};

TEST_F(TovSnippetsViewTest, EmptyStatesDependOnlyOnTheSearchText)
{
    makeStore();
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    // With no snippets and no search, the empty card replaces the card list and shows the
    // first-use invitation.
    EXPECT_TRUE(isShown(page.emptyCard()));
    EXPECT_FALSE(isShown(page.cardList()));
    EXPECT_EQ(page.emptyState()->icon(), "text.bubble");
    EXPECT_EQ(page.emptyState()->title(), "A shortcut for your voice.");
    EXPECT_EQ(page.emptyState()->message(), "Try a phrase like “my signature” and pair it with your full sign-off. "
                                            "Dictate the phrase on its own to expand it.");
    EXPECT_EQ(page.addButton()->text(), "New snippet");
    EXPECT_EQ(page.searchField()->placeholder(), "Search your snippets");

    // A search with still no snippets switches only the wording, to the no-match message.
    page.searchField()->setText("sig");
    EXPECT_EQ(page.emptyState()->title(), "No matching snippets.");
    EXPECT_EQ(page.emptyState()->message(), "Try searching for a trigger phrase or part of its text.");
}

TEST_F(TovSnippetsViewTest, CardsAreSortedByTriggerAndNarrowedByTheSearch)
{
    makeStoreWith({}, { Snippet("item 10", "ten"), Snippet("Item 2", "two"), Snippet("item 1", "one"),
                          Snippet("my signature", "Best,\nMira"), Snippet("address", "12 Design St") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 900));
    // The order ignores case and compares numbers by value, so "Item 2" comes before "item 10".
    EXPECT_EQ(shownTriggers(page), QStringList({ "address", "item 1", "Item 2", "item 10", "my signature" }));
    EXPECT_TRUE(isShown(page.cardList()));
    EXPECT_FALSE(isShown(page.emptyCard()));

    // The search also looks in the text: "SIG" keeps "address" because its text "12 Design St"
    // contains "sig" when case is ignored.
    page.searchField()->setText("SIG");
    EXPECT_EQ(shownTriggers(page), QStringList({ "address", "my signature" }));
    // The leading space counts, so " sig" matches "my signature" but not "Design".
    page.searchField()->setText(" sig");
    EXPECT_EQ(shownTriggers(page), QStringList({ "my signature" }));
}

TEST_F(TovSnippetsViewTest, ACardShowsItsTriggerAndWholeTextAsPlainText)
{
    // Markup in the trigger and the text must show literally, not as formatting.
    makeStoreWith({}, { Snippet("<i>my signature</i>", "Best,\n<b>Mira</b>\n") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(page.cards().size(), 1);
    const TovSnippetCard* card = page.cards().at(0);
    EXPECT_EQ(card->triggerLabel()->text(), "<i>my signature</i>");
    EXPECT_EQ(card->triggerLabel()->toPlainText(), "<i>my signature</i>");
    EXPECT_EQ(card->contentText()->toPlainText(), "Best,\n<b>Mira</b>\n");
    // A maximum line count of 0 is what a card showing its whole text must report.
    EXPECT_EQ(card->contentText()->maximumLineCount(), 0);
    EXPECT_EQ(card->copyButton()->accessibleName(), "Copy snippet");
    // The edit and delete names carry the trigger as stored, markup included.
    EXPECT_EQ(card->editButton()->accessibleName(), "Edit <i>my signature</i>");
    EXPECT_EQ(card->deleteButton()->accessibleName(), "Delete <i>my signature</i>");
}

TEST_F(TovSnippetsViewTest, ACardsTopRowKeepsItsButtonsTogetherAndTheQuoteBesideTheTrigger)
{
    makeStoreWith({}, { Snippet("my signature", "Best,\nMira") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(page.cards().size(), 1);
    const TovSnippetCard* card = page.cards().at(0);
    // geometry().right() is the last pixel column inside a widget, so subtracting it and one more
    // leaves the empty gap: 8 pixels between neighbouring buttons.
    EXPECT_EQ(card->editButton()->x() - card->copyButton()->geometry().right() - 1, 8);
    EXPECT_EQ(card->deleteButton()->x() - card->editButton()->geometry().right() - 1, 8);
    const auto* quote = card->findChild<TovSymbolView*>();
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->symbol(), "quote.bubble");
    // The same gap rule places the trigger one TovSymbolLabel::spacing after the quote symbol.
    EXPECT_EQ(card->triggerLabel()->x() - quote->geometry().right() - 1, TovSymbolLabel::spacing);
}

// A trigger without spaces, longer than a line, wraps where it must beside
// its buttons, and the text it expands to comes below it.
TEST_F(TovSnippetsViewTest, ALongTriggerWithoutSpacesWrapsWhole)
{
    // A 2000-character trigger with no break opportunity must still wrap within its width.
    makeStoreWith({}, { Snippet(QString(2000, QLatin1Char('x')), "Best,\nMira") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(page.cards().size(), 1);
    const TovSnippetCard* card = page.cards().at(0);
    const QWidget* trigger = card->triggerLabel();
    EXPECT_LE(trigger->minimumSizeHint().width(), trigger->width());
    EXPECT_GE(trigger->height(), trigger->heightForWidth(trigger->width()));
    // More than ten lines tall means the label wrapped rather than clipped. It must also stay left
    // of the copy button, with the text starting below it.
    EXPECT_GT(trigger->height(), 10 * trigger->fontMetrics().height());
    EXPECT_LT(trigger->geometry().right(), card->copyButton()->x());
    EXPECT_GE(card->contentText()->y(), trigger->geometry().bottom());
}

TEST_F(TovSnippetsViewTest, CopyPutsTheWholeTextOnTheClipboard)
{
    makeStoreWith({}, { Snippet("my signature", "Best,\nMira\n") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    click(page.cards().at(0)->copyButton());
    // The fixture desktop's clipboard receives the text with its trailing line break, and the
    // store reports a status message.
    EXPECT_EQ(desktop.clipboard.text, std::optional<QString>("Best,\nMira\n"));
    EXPECT_EQ(store().statusMessage(), std::optional<QString>("Copied to clipboard."));
}

TEST_F(TovSnippetsViewTest, DeleteRemovesTheCardAtOnceWithoutAMessage)
{
    makeStoreWith({}, { Snippet("my signature", "Best"), Snippet("address", "12 Design St") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 700));
    // "best" matches only the text "Best", leaving the "my signature" card.
    page.searchField()->setText("best");
    ASSERT_EQ(shownTriggers(page), QStringList({ "my signature" }));
    click(page.cards().at(0)->deleteButton());
    EXPECT_EQ(store().snippets().size(), 1);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    // The other snippet remains in the store, but the search still applies, so the no-match state
    // shows.
    EXPECT_EQ(page.emptyState()->title(), "No matching snippets.");
}

TEST_F(TovSnippetsViewTest, ANewSnippetIsAppendedButShownInItsSortedPlace)
{
    makeStoreWith({}, { Snippet("zebra", "z"), Snippet("apple", "a") });
    TovSnippetsView page(store());
    showAt(page, QSize(900, 900));
    click(page.addButton());
    TovSnippetEditor* editor = page.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->titleLabel()->text(), "Create a snippet");
    type(editor->triggerField(), "mango");
    editor->contentEditor()->setPlainText("m");
    click(editor->saveButton());
    // Saving closes the editor and clears the page's kept draft.
    EXPECT_EQ(page.editor(), nullptr);
    EXPECT_FALSE(page.editorDraft().has_value());
    EXPECT_EQ(store().snippets().constLast().trigger, "mango");
    // The store keeps the new snippet last, while its card appears between "apple" and "zebra".
    EXPECT_EQ(shownTriggers(page), QStringList({ "apple", "mango", "zebra" }));

    // An edited trigger moves its card.
    click(page.cards().at(0)->editButton());
    ASSERT_NE(page.editor(), nullptr);
    EXPECT_EQ(page.editor()->titleLabel()->text(), "Edit snippet");
    // Renaming "apple", the first card, to "yam" moves it after "mango".
    type(page.editor()->triggerField(), "yam");
    click(page.editor()->saveButton());
    EXPECT_EQ(shownTriggers(page), QStringList({ "mango", "yam", "zebra" }));
    EXPECT_EQ(page.cards().at(1)->editButton()->accessibleName(), "Edit yam");

    // An edited text shows on its card, at the card's new height.
    const int before = page.cards().at(1)->height();
    click(page.cards().at(1)->editButton());
    ASSERT_NE(page.editor(), nullptr);
    page.editor()->contentEditor()->setPlainText("one\ntwo\nthree\nfour");
    click(page.editor()->saveButton());
    // Settling after the save lets the page lay out the taller card before its height is read.
    ManualClock::settle();
    const TovSnippetCard* yam = page.cards().at(1);
    EXPECT_EQ(yam->contentText()->toPlainText(), "one\ntwo\nthree\nfour");
    EXPECT_GT(yam->height(), before);
    EXPECT_EQ(yam->height(), yam->heightForWidth(yam->width()));
    // The next card starts 14 pixels below the edited card's last row, the spacing between cards.
    EXPECT_EQ(page.cards().at(2)->y(), yam->geometry().bottom() + 1 + 14);
}

} // namespace
