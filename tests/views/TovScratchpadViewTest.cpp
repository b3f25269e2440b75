/*
 * Tests TovScratchpadView against a store from LibraryViewFixture. Each test builds the store,
 * usually with a given scratchpad text, makes the page over it, shows it at a fixed size, and
 * drives the editor and buttons. Edits travel from the editor to the store, and from there to the
 * saved library once the manual clock is advanced. Changes made in the store travel back to the
 * editor. The tests also check the word count, which buttons are enabled, line spacing, the
 * confirmation before clearing, and the layout.
 */
#include "LibraryViewFixture.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovScratchpadView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

using namespace std::chrono_literals;

namespace {

class TovScratchpadViewTest : public LibraryViewFixture {
protected:
    // Returns null while no confirmation is open; otherwise it finds the button by its object name
    // inside the dialog.
    QAbstractButton* confirmationButton(TovScratchpadView& page, const char* name)
    {
        return page.confirmation() ? page.confirmation()->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    }
    // Types `text` at the editor's cursor, as keystrokes would.
    static void typeAtCursor(QTextEdit* editor, const QString& text)
    {
        // Focus first, so the text goes in as the user's own edit at the cursor.
        editor->setFocus();
        editor->insertPlainText(text);
        // Settling after each insert ensures what the edit sets off has run before the test reads
        // the store or the labels.
        ManualClock::settle();
    }
};

TEST_F(TovScratchpadViewTest, CountsWordsSplitAtAnyWhiteSpace)
{
    const std::pair<QString, QString> cases[] = {
        { "", "0 words" },
        { "one", "1 word" },
        { "two words", "2 words" },
        { "two\nwords", "2 words" },
        { " \t two \n\t   words  \n", "2 words" },
        { "  \n \n", "0 words" },
        { QStringLiteral("a\u00A0b\u2003c"), "3 words" },
    };
    // The scratchpad text is fixed when the store is made, so each case builds a new store and
    // destroys it before the next one.
    for (const auto& [text, label] : cases) {
        makeStoreWith({}, {}, text);
        TovScratchpadView page(store());
        EXPECT_EQ(page.wordCountLabel()->text(), label) << text.toStdString();
        destroyStore();
    }
    // Large counts are written without digit grouping.
    EXPECT_EQ(TovScratchpadView::wordCountText(12345), "12345 words");
}

TEST_F(TovScratchpadViewTest, AnEmptyScratchpadShowsThePlaceholderAndTurnsTheButtonsOff)
{
    makeStore();
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    EXPECT_EQ(page.wordCountLabel()->text(), "0 words");
    EXPECT_EQ(page.editor()->placeholderText(), "Start anywhere. A note, a draft, a passing thought…");
    EXPECT_TRUE(page.editor()->document()->isEmpty());
    EXPECT_FALSE(page.copyButton()->isEnabled());
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_EQ(page.copyButton()->text(), "Copy all");
    EXPECT_EQ(page.clearButton()->text(), "Clear…");
    EXPECT_EQ(page.editor()->accessibleName(), "Scratchpad text");
}

TEST_F(TovScratchpadViewTest, WhiteSpaceAloneCountsNoWordsButIsNotEmpty)
{
    // Only white space: there are no words, yet the document is not empty, so both buttons must be
    // enabled.
    makeStoreWith({}, {}, " \n  ");
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    EXPECT_EQ(page.wordCountLabel()->text(), "0 words");
    EXPECT_FALSE(page.editor()->document()->isEmpty()); // no placeholder
    EXPECT_TRUE(page.copyButton()->isEnabled());
    EXPECT_TRUE(page.clearButton()->isEnabled());
    click(page.copyButton());
    // Copy puts the exact text on the clipboard, white space included.
    EXPECT_EQ(desktop.clipboard.text, std::optional<QString>(" \n  "));
    EXPECT_EQ(store().statusMessage(), std::optional<QString>("Copied to clipboard."));
}

TEST_F(TovScratchpadViewTest, TheToolbarButtonsStandSideBySide)
{
    makeStoreWith({}, {}, "Keep me");
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    // QRect::right() is the last pixel inside the widget, so x minus right minus 1 is the empty
    // gap: here 8 pixels.
    EXPECT_EQ(page.clearButton()->x() - page.copyButton()->geometry().right() - 1, 8);
    // The clear button's right edge sits padding pixels in from the page's right edge.
    EXPECT_EQ(page.clearButton()->geometry().right(), page.width() - 1 - TovScratchpadView::padding);
}

// Every line of the text is spaced alike, whether it was loaded or typed,
// also into a scratchpad that started empty.
TEST_F(TovScratchpadViewTest, EveryLineIsSpacedAlike)
{
    // One start that is empty and one with loaded text, because the spacing must hold in both
    // cases.
    for (const QString& start : { QString(), QStringLiteral("Loaded") }) {
        makeStoreWith({}, {}, start);
        TovScratchpadView page(store());
        showAt(page, QSize(900, 700));
        // At the end, "one\ntwo" turns either start into exactly two blocks, for example
        // "Loadedone" and "two".
        page.editor()->moveCursor(QTextCursor::End);
        typeAtCursor(page.editor(), QStringLiteral("one\ntwo"));
        int blocks = 0;
        for (QTextBlock block = page.editor()->document()->begin(); block.isValid(); block = block.next(), ++blocks) {
            EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::LineDistanceHeight)
                << start.toStdString() << " line " << blocks;
            EXPECT_EQ(block.blockFormat().lineHeight(), TovScratchpadView::lineSpacing)
                << start.toStdString() << " line " << blocks;
        }
        // The block count shows the loop checked both lines rather than none.
        EXPECT_EQ(blocks, 2);
        destroyStore();
    }
}

TEST_F(TovScratchpadViewTest, EditsWriteTheStoreAndTheAutosaveKeepsThem)
{
    makeStore();
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    typeAtCursor(page.editor(), QStringLiteral("Draft\u00A0one\nand two"));
    EXPECT_EQ(store().scratchpad(), QStringLiteral("Draft\u00A0one\nand two"));
    EXPECT_EQ(page.wordCountLabel()->text(), "4 words"); // a no-break space separates too
    EXPECT_TRUE(page.copyButton()->isEnabled());
    // Advancing the manual clock 300 ms and settling lets the autosave write. savedLibrary() then
    // reads what was stored.
    desktop.clock.advance(300ms);
    ManualClock::settle();
    EXPECT_EQ(savedLibrary().scratchpad, QStringLiteral("Draft\u00A0one\nand two"));
}

TEST_F(TovScratchpadViewTest, TheCursorKeepsItsPlaceWhenTheStoreEchoesAnEdit)
{
    makeStoreWith({}, {}, "Hello world");
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    QTextCursor cursor = page.editor()->textCursor();
    // Position 5 is just after "Hello". "," and then " dear" move the cursor to 5 + 1 + 5 = 11.
    cursor.setPosition(5);
    page.editor()->setTextCursor(cursor);
    // The undo stacks start empty, so the undo check at the end can only be satisfied by the two
    // typed edits.
    page.editor()->document()->clearUndoRedoStacks();

    typeAtCursor(page.editor(), ",");
    typeAtCursor(page.editor(), " dear");
    EXPECT_EQ(store().scratchpad(), "Hello, dear world");
    EXPECT_EQ(page.editor()->textCursor().position(), 11);
    // The store announcing the same text again changes nothing either.
    store().setScratchpad(store().scratchpad());
    EXPECT_EQ(page.editor()->textCursor().position(), 11);
    // The edits are still the user's to undo.
    EXPECT_TRUE(page.editor()->document()->isUndoAvailable());
}

TEST_F(TovScratchpadViewTest, AChangeFromTheStoreReplacesTheTextKeepingTheCursorInReach)
{
    makeStoreWith({}, {}, "Hello world");
    TovScratchpadView page(store());
    QTextCursor cursor = page.editor()->textCursor();
    // Position 8 lies inside "world". After the store replaces the text with "Hi", the cursor is
    // clamped to the new end, 2.
    cursor.setPosition(8);
    page.editor()->setTextCursor(cursor);
    store().setScratchpad("Hi");
    EXPECT_EQ(page.editor()->toPlainText(), "Hi");
    EXPECT_EQ(page.editor()->textCursor().position(), 2);
    EXPECT_EQ(page.wordCountLabel()->text(), "1 word");
}

TEST_F(TovScratchpadViewTest, ClearingAsksFirst)
{
    makeStoreWith({}, {}, "Keep me");
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));

    click(page.clearButton());
    ASSERT_TRUE(page.isConfirmingClear());
    TovConfirmationDialog* question = page.confirmation();
    EXPECT_EQ(question->text(), "Clear your scratchpad?");
    EXPECT_EQ(question->informativeText(), "This removes the scratchpad text. This can’t be undone.");
    EXPECT_EQ(confirmationButton(page, "confirmClear")->text(), "Clear scratchpad");
    // Cancelling closes the question and leaves the text untouched.
    click(confirmationButton(page, "cancelClear"));
    EXPECT_FALSE(page.isConfirmingClear());
    EXPECT_EQ(store().scratchpad(), "Keep me");

    click(page.clearButton());
    // Confirming empties both the store and the editor, and turns both buttons off.
    click(confirmationButton(page, "confirmClear"));
    EXPECT_FALSE(page.isConfirmingClear());
    EXPECT_EQ(store().scratchpad(), "");
    EXPECT_TRUE(page.editor()->document()->isEmpty());
    EXPECT_FALSE(page.copyButton()->isEnabled());
    EXPECT_FALSE(page.clearButton()->isEnabled());
    // The cleared text also reaches the saved library after the autosave interval.
    desktop.clock.advance(300ms);
    ManualClock::settle();
    EXPECT_EQ(savedLibrary().scratchpad, "");
}

TEST_F(TovScratchpadViewTest, TheEditorTakesTheHeightTheOtherRowsLeave)
{
    // 200 lines are more than 700 pixels can show, so the editor has to scroll.
    makeStoreWith({}, {}, QString("line\n").repeated(200));
    TovScratchpadView page(store());
    showAt(page, QSize(900, 700));
    const QWidget* box = page.editor()->parentWidget();
    // The page itself does not scroll: the last row ends 36 above its bottom.
    const QList<QWidget*> rows = page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    int lowest = 0;
    for (const QWidget* row : rows)
        lowest = std::max(lowest, row->geometry().bottom());
    // bottom() is inclusive, so a row ending padding pixels above the page's bottom has bottom()
    // equal to height − 1 − padding.
    EXPECT_EQ(lowest, page.height() - 1 - TovScratchpadView::padding);
    EXPECT_GT(box->height(), 300);
    // A positive scroll maximum shows the overflow scrolls inside the editor, not on the page.
    EXPECT_GT(page.editor()->verticalScrollBar()->maximum(), 0);
}

} // namespace
