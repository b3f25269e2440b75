/*
 * Tests the vocabulary page: its empty and no-match states, the sorted and searched entry list
 * with its dividers, the per-row texts and buttons, copy and delete, the editor sheet, where focus
 * lands when the sheet closes, and the rows built for a long list. Each test builds a store
 * through the fixture and constructs a TovDictionaryView on it. Most tests then show the view at a
 * fixed size before reading the geometry of its rows, dividers and empty card. Actions go through
 * the fixture's click, type and press helpers. ManualClock::settle() runs before checks that
 * depend on deferred updates, such as scrolling, searching and store changes.
 */
#include "LibraryViewFixture.h"
#include "Screenshot.h"
#include "views/TovCard.h"
#include "views/TovDictionaryEditor.h"
#include "views/TovDictionaryRow.h"
#include "views/TovDictionaryView.h"
#include "views/TovEmptyState.h"
#include "views/TovIconButton.h"
#include "views/TovLabel.h"
#include "views/TovSearchField.h"
#include "views/TovTextBlock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

class TovDictionaryViewTest : public LibraryViewFixture {
protected:
    // Collects each row's preferred label in the order page.rows() returns them, so tests can
    // compare what is listed as one string list.
    static QStringList shownNames(const TovDictionaryView& page)
    {
        QStringList names;
        for (const TovDictionaryRow* row : page.rows())
            names.append(row->preferredLabel()->text());
        return names;
    }
};

TEST_F(TovDictionaryViewTest, AnEmptyDictionaryInvitesAFirstEntryAndAnySearchSaysNothingMatches)
{
    makeStore();
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));

    EXPECT_TRUE(isShown(page.emptyCard()));
    EXPECT_FALSE(isShown(page.entryList()));
    EXPECT_EQ(page.emptyState()->icon(), "character.book.closed");
    EXPECT_EQ(page.emptyState()->title(), "Make it your language.");
    EXPECT_EQ(page.emptyState()->message(),
        "Add a preferred name or phrase, then give it the different spellings you see in your transcriptions.");
    EXPECT_EQ(page.addButton()->text(), "Add name or phrase");
    EXPECT_EQ(page.searchField()->placeholder(), "Search your vocabulary");

    // A single space is a search too.
    page.searchField()->setText(" ");
    // The no-match texts replace the first-entry invitation while the list is still empty.
    EXPECT_EQ(page.emptyState()->title(), "No matching words.");
    EXPECT_EQ(page.emptyState()->message(), "Try another search or add a name.");
    // Clearing the search brings the invitation back, so the title follows the search text and not
    // only whether the store is empty.
    page.searchField()->clear();
    EXPECT_EQ(page.emptyState()->title(), "Make it your language.");
}

TEST_F(TovDictionaryViewTest, EntriesAreListedByPreferredTextWithDividersBetweenThem)
{
    // The second argument is the preferred text. Where it is empty, the test expects the row to
    // show the first argument instead, as "item 1" does.
    makeStoreWith({ entry("item ten", "item 10"), entry("item two", "Item 2"), entry("item 1", ""),
        entry("tess a lin", "Tesselyn", { "tessa lynn" }) });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 900));

    EXPECT_FALSE(isShown(page.emptyCard()));
    EXPECT_TRUE(isShown(page.entryList()));
    // The expected order ignores case and compares digit runs by value: "item 1", "Item 2", "item
    // 10". Plain string order would put "item 10" before "Item 2".
    EXPECT_EQ(shownNames(page), QStringList({ "item 1", "Item 2", "item 10", "Tesselyn" }));
    // Four rows give three dividers, one in each gap between neighbours and none after the last.
    ASSERT_EQ(page.dividers().size(), 3);
    // Each divider starts 20 in from the list's leading edge, between the row
    // before it and the row after it, drawn in the line colour.
    const QImage drawn = page.entryList()->grab().toImage();
    for (qsizetype i = 0; i < page.dividers().size(); ++i) {
        const QRect divider = page.dividers().at(i);
        EXPECT_EQ(divider.x(), TovDictionaryView::dividerInset);
        EXPECT_EQ(divider.height(), 1);
        EXPECT_EQ(divider.width(), page.entryList()->width() - TovDictionaryView::dividerInset);
        // The divider's top is the pixel just below row i, and row i + 1 starts one pixel further
        // down, so each gap is exactly the divider's height.
        EXPECT_EQ(
            divider.y(), page.rows().at(i)->mapTo(page.entryList(), QPoint(0, 0)).y() + page.rows().at(i)->height());
        EXPECT_EQ(divider.y() + 1, page.rows().at(i + 1)->mapTo(page.entryList(), QPoint(0, 0)).y());
        // The line across the gap, and nothing in the inset before it.
        const QColor line = drawn.pixelColor(divider.center());
        // The point two pixels above the centre lies inside the row above and serves as the
        // background sample that the line must differ from.
        EXPECT_NE(line, drawn.pixelColor(divider.center() - QPoint(0, 2)));
        EXPECT_EQ(
            drawn.pixelColor(QPoint(divider.x() - 5, divider.y())), drawn.pixelColor(divider.center() - QPoint(0, 2)));
    }

    // One entry, no divider.
    page.searchField()->setText("lynn");
    // "lynn" is found only in the alias "tessa lynn", so a search also matches spoken forms and
    // not just the preferred text.
    EXPECT_EQ(shownNames(page), QStringList({ "Tesselyn" }));
    EXPECT_TRUE(page.dividers().isEmpty());
}

TEST_F(TovDictionaryViewTest, ARowShowsTheNameWhatItRecognisesAndNamesItsButtons)
{
    // The bare entry has no spoken form and sorts ahead of "Tesselyn", which is why it is row 0.
    makeStoreWith({ entry("tess a lin", "Tesselyn", { "tessa lynn" }), entry("", "<b>Bare</b>") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(page.rows().size(), 2);

    const TovDictionaryRow* bare = page.rows().at(0);
    // Texts from the library are plain text.
    EXPECT_EQ(bare->preferredLabel()->text(), "<b>Bare</b>");
    // Both the shown text and its plain-text form keep the tags, so the label does not render
    // markup.
    EXPECT_EQ(bare->preferredLabel()->toPlainText(), "<b>Bare</b>");
    // With no spoken forms, the prefix stays and nothing follows it.
    EXPECT_EQ(bare->recognizesText()->text(), "Recognizes: ");

    const TovDictionaryRow* named = page.rows().at(1);
    // The spoken form and then each alias follow the prefix, joined by " · ".
    EXPECT_EQ(named->recognizesText()->text(), "Recognizes: tess a lin · tessa lynn");
    EXPECT_EQ(named->recognizesText()->maximumLineCount(), 3);
    // The accessible names carry the preferred text, so a screen reader can tell the rows' buttons
    // apart.
    EXPECT_EQ(named->copyButton()->accessibleName(), "Copy Tesselyn");
    EXPECT_EQ(named->copyButton()->toolTip(), "Copy preferred name or phrase");
    EXPECT_EQ(named->editButton()->accessibleName(), "Edit Tesselyn");
    EXPECT_EQ(named->deleteButton()->accessibleName(), "Delete Tesselyn");
    EXPECT_EQ(named->copyButton()->symbol(), "doc.on.doc");
    EXPECT_EQ(named->editButton()->symbol(), "pencil");
    EXPECT_EQ(named->deleteButton()->symbol(), "trash");
}

// A name without spaces, longer than a line, wraps where it must: every
// character is on the row, above what it recognises.
TEST_F(TovDictionaryViewTest, ALongNameWithoutSpacesWrapsWhole)
{
    // A fixed 20-character chunk is repeated 150 times, giving a 3000-character name with no break
    // opportunities.
    QString name;
    while (name.size() < 3000)
        name += QStringLiteral("QmFzZTY0K2xvbmcvcnVu");
    makeStoreWith({ entry("spoken", name) });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(page.rows().size(), 1);
    const TovDictionaryRow* row = page.rows().at(0);
    const QWidget* preferred = row->preferredLabel();
    // A minimum width no wider than the label shows that the name breaks mid-word instead of
    // forcing the row wider.
    EXPECT_LE(preferred->minimumSizeHint().width(), preferred->width());
    EXPECT_GE(preferred->height(), preferred->heightForWidth(preferred->width()));
    // More than 20 lines tall, so the whole name is laid out rather than clipped to one line.
    EXPECT_GT(preferred->height(), 20 * preferred->fontMetrics().height());
    EXPECT_GE(row->recognizesText()->y(), preferred->geometry().bottom());
    // The row is as tall as what it shows, with no blank below.
    const QWidget* recognizes = row->recognizesText();
    // Measures from the bottom of the recognises text to the row's bottom edge. It may be at most
    // the row padding plus two pixels of rounding.
    EXPECT_LE(row->height() - recognizes->mapTo(row, QPoint(0, recognizes->height())).y(), TovDictionaryRow::padding + 2);
}

TEST_F(TovDictionaryViewTest, CopyPutsThePreferredTextOnTheClipboard)
{
    makeStoreWith({ entry("kubernetes", "") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    click(page.rows().at(0)->copyButton());
    // The fake clipboard must hold the spoken text, because this entry's preferred text is empty
    // and the shown name is used.
    EXPECT_EQ(desktop.clipboard.text, std::optional<QString>("kubernetes"));
    EXPECT_EQ(store().statusMessage(), std::optional<QString>("Copied to clipboard."));
}

TEST_F(TovDictionaryViewTest, DeleteRemovesTheEntryAtOnce)
{
    makeStoreWith({ entry("mira", "Mira"), entry("tovaly", "Tovaly") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    // The search is in capitals and still matches "Mira", so matching ignores case.
    page.searchField()->setText("MIR");
    ASSERT_EQ(shownNames(page), QStringList({ "Mira" }));

    // One click deletes without a confirmation sheet, as the check on openSheet() below confirms.
    click(page.rows().at(0)->deleteButton());
    EXPECT_EQ(store().vocabulary().size(), 1);
    EXPECT_EQ(store().vocabulary().at(0).preferredText(), "Tovaly");
    EXPECT_TRUE(isShown(page.emptyCard()));
    // The search "MIR" is still active after the delete, so the empty card shows the no-match
    // texts rather than the invitation, even though "Tovaly" remains.
    EXPECT_EQ(page.emptyState()->title(), "No matching words.");
    EXPECT_FALSE(page.openSheet());
}

TEST_F(TovDictionaryViewTest, AddAndEditOpenAFreshEditorEachTime)
{
    const VocabularyEntry stored = entry("tess a lin", "Tesselyn", { "tessa lynn" });
    makeStoreWith({ stored });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));

    click(page.addButton());
    ASSERT_NE(page.editor(), nullptr);
    ASSERT_TRUE(page.editorDraft().has_value());
    EXPECT_TRUE(page.editor()->isVisible());
    EXPECT_TRUE(page.editor()->isModal());
    EXPECT_EQ(page.editor()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(page.editor()->titleLabel()->text(), "One name. Many ways to hear it.");
    // Each opened editor gets a new draft id. The edit below checks that it differs from this one.
    const QUuid firstDraft = page.editorDraft()->id;
    click(page.editor()->cancelButton());
    EXPECT_EQ(page.editor(), nullptr);
    EXPECT_FALSE(page.editorDraft().has_value());

    click(page.rows().at(0)->editButton());
    ASSERT_NE(page.editor(), nullptr);
    EXPECT_NE(page.editorDraft()->id, firstDraft);
    // An edit draft carries the id of the entry it changes, so saving replaces that entry instead
    // of adding a new one.
    EXPECT_EQ(page.editorDraft()->entryID, stored.id);
    EXPECT_EQ(page.editor()->titleLabel()->text(), "Edit name and variants");
    EXPECT_EQ(page.editor()->preferredNameField()->text(), "Tesselyn");

    // A save that the store takes closes the sheet, and the list follows.
    type(page.editor()->preferredNameField(), "Tesselyn Ray");
    click(page.editor()->saveButton());
    EXPECT_EQ(page.editor(), nullptr);
    // Only one row remains, under the new name, so the save replaced the stored entry rather than
    // adding a second.
    EXPECT_EQ(shownNames(page), QStringList({ "Tesselyn Ray" }));
}

// After the sheet the user is back where they were: at the control that
// opened it, not at the search field or anywhere else.
TEST_F(TovDictionaryViewTest, TheFocusGoesBackToTheControlThatOpenedTheSheet)
{
    const VocabularyEntry stored = entry("tess a lin", "Tesselyn");
    makeStoreWith({ stored, entry("mira", "Mira") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    page.activateWindow();

    // Runs once closing by cancel and once by save. The stream of save into each expectation tells
    // the two runs apart in failures.
    for (const bool save : { false, true }) {
        page.searchField()->setFocus(Qt::MouseFocusReason);
        // Row 1 is "Tesselyn", after "Mira" in sort order. After the rename to "Tesselyn Ray" it
        // is still second, so the same button is expected to take the focus back.
        QAbstractButton* edit = page.rows().at(1)->editButton();
        ASSERT_EQ(page.rows().at(1)->entry().id, stored.id);
        click(edit);
        ASSERT_NE(page.editor(), nullptr);
        if (save) {
            type(page.editor()->preferredNameField(), "Tesselyn Ray");
            click(page.editor()->saveButton());
        } else {
            click(page.editor()->cancelButton());
        }
        ASSERT_EQ(page.editor(), nullptr);
        EXPECT_EQ(page.focusWidget(), edit) << save;
    }

    // Focus is put on the search field first, so a pass cannot come from focus that simply never
    // left the Add button.
    page.searchField()->setFocus(Qt::MouseFocusReason);
    click(page.addButton());
    click(page.editor()->cancelButton());
    EXPECT_EQ(page.focusWidget(), page.addButton());
}

TEST_F(TovDictionaryViewTest, TheFooterExplainsWhenCorrectionsApply)
{
    makeStore();
    TovDictionaryView page(store());
    QStringList texts;
    // The page is never shown here; the footer label exists as soon as the view is constructed.
    for (const TovLabel* label : page.findChildren<TovLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Variants help recognition. Name corrections apply when you finish dictating."));
}

} // namespace

namespace {

TEST_F(TovDictionaryViewTest, LeavingThePageWithAnOpenEditorDiscardsTheDraft)
{
    makeStoreWith({ entry("me ra", "Mira") });
    // Held in a unique_ptr so the view can be destroyed while its editor is still open.
    auto page = std::make_unique<TovDictionaryView>(store());
    showAt(*page, QSize(900, 700));
    click(page->rows().at(0)->editButton());
    ASSERT_NE(page->editor(), nullptr);
    type(page->editor()->preferredNameField(), "Meera");
    page.reset();
    // Lets any deferred work from the destruction run before the store is read.
    ManualClock::settle();
    // The typed "Meera" never reached the store, so destroying the page drops the draft instead of
    // saving it.
    EXPECT_EQ(store().vocabulary().at(0).preferredText(), "Mira");
}

} // namespace

namespace {

TEST_F(TovDictionaryViewTest, ALongDictionaryHasRowsOnlyForTheEntriesInView)
{
    QList<VocabularyEntry> vocabulary;
    for (int i = 1; i <= 1000; ++i)
        vocabulary.append(entry(QStringLiteral("spoken %1").arg(i), QStringLiteral("Name %1").arg(i)));
    makeStoreWith(vocabulary);
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    // The filtered list holds every entry even though only a window of them has row widgets.
    EXPECT_EQ(page.filtered().size(), 1000);
    EXPECT_LT(page.rows().size(), 20);
    EXPECT_EQ(shownNames(page).mid(0, 2), QStringList({ "Name 1", "Name 2" }));
    // Every built row near the top has a divider after it, because more entries follow below the
    // window.
    EXPECT_EQ(page.dividers().size(), page.rows().size());

    scrollToEnd(page);
    EXPECT_LT(page.rows().size(), 20);
    EXPECT_EQ(shownNames(page).constLast(), "Name 1000");
    // No divider after the last entry.
    EXPECT_EQ(page.dividers().size(), page.rows().size() - 1);

    // A delete keeps the place; a search shows only what it finds.
    click(page.rows().constLast()->deleteButton());
    // The place is kept: the window now ends at "Name 999" instead of jumping back to the top.
    EXPECT_EQ(page.filtered().size(), 999);
    EXPECT_EQ(shownNames(page).constLast(), "Name 999");
    page.searchField()->setText("Name 9");
    ManualClock::settle();
    // "Name 9", "Name 90" to "Name 99" and "Name 900" to "Name 999" make 1 + 10 + 100 = 111
    // matches; "Name 1000" was already deleted.
    EXPECT_EQ(page.filtered().size(), 111);
    ASSERT_FALSE(page.rows().isEmpty());
    for (const QString& name : shownNames(page))
        EXPECT_TRUE(name.startsWith("Name 9")) << name.toStdString();
    page.verticalScrollBar()->setValue(0);
    ManualClock::settle();
    // With digit-aware order, "Name 9" sorts ahead of "Name 90", so it heads the filtered list.
    EXPECT_EQ(shownNames(page).first(), "Name 9");
}

TEST_F(TovDictionaryViewTest, ARowEditedToAnotherNameShowsItsNewNameAndHeight)
{
    makeStoreWith({ entry("short", "Short"), entry("tall", "Tall") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    ASSERT_EQ(shownNames(page), QStringList({ "Short", "Tall" }));
    const int before = page.rows().at(0)->height();

    // Edited in the store: the same entry, now recognising many spoken forms.
    VocabularyEntry edited = store().vocabulary().at(0);
    for (int i = 0; i < 30; ++i)
        edited.aliases.append(QStringLiteral("spoken form number %1").arg(i));
    // The test requires the save to return no value. The change is made in the store, not through
    // the page's editor.
    ASSERT_FALSE(store().saveVocabulary(edited).has_value());
    ManualClock::settle();
    ASSERT_EQ(shownNames(page), QStringList({ "Short", "Tall" }));
    const TovDictionaryRow* row = page.rows().at(0);
    EXPECT_TRUE(row->recognizesText()->text().contains("spoken form number 29"));
    EXPECT_GT(row->height(), before);
    // The row's height equals its height for its own width, so it was laid out again for the
    // longer recognises text.
    EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
    // QRect::bottom() is top + height − 1, so bottom() + 2 puts the next row one pixel below this
    // one, leaving room for the 1-pixel divider.
    EXPECT_EQ(page.rows().at(1)->y(), row->geometry().bottom() + 2);
}

} // namespace

namespace {

// A keyboard user who opened the sheet from a row's Edit button finds the
// focus back there, with its ring, whichever way the sheet closed.
TEST_F(TovDictionaryViewTest, TheFocusComesBackWithItsRingAfterTheKeyboardOpenedTheSheet)
{
    makeStoreWith({ entry("mira", "Mira") });
    TovDictionaryView page(store());
    showAt(page, QSize(900, 700));
    page.activateWindow();
    QApplication::processEvents();
    // Escape and Return each close the sheet from the name field; both are expected to return
    // focus the same way.
    for (const int close : { Qt::Key_Escape, Qt::Key_Return }) {
        TovIconButton* edit = page.rows().at(0)->editButton();
        page.rows().at(0)->copyButton()->setFocus(Qt::TabFocusReason);
        // Tab from the copy button must land on the edit button. A keyboard-reason focus change is
        // what gives the button its focus ring.
        press(page.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(page.focusWidget(), edit);
        ASSERT_TRUE(edit->showsFocusRing());
        // Space activates the focused button as a click would, so the sheet is opened from the
        // keyboard.
        press(edit, Qt::Key_Space);
        ASSERT_NE(page.editor(), nullptr);
        press(page.editor()->preferredNameField(), close);
        ASSERT_EQ(page.editor(), nullptr) << close;
        // The desktop makes the window active again once its sheet is gone.
        page.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(page.focusWidget(), edit) << close;
        EXPECT_TRUE(edit->showsFocusRing()) << close;
        // The screenshot name records which key closed the sheet.
        saveScreenshot(page, QStringLiteral("dictionary-focus-back-%1").arg(close == Qt::Key_Escape ? "escape" : "return"));
    }
}

} // namespace
