/*
 * Drives the dictionary entry editor through the fixture's type, click, press and keyIn helpers
 * and checks what the store's vocabulary holds afterwards. open builds an editor on the store and
 * a draft, which is empty for a new entry or built from a stored one to edit it, opens it and
 * settles, so every test reads a laid-out sheet. The tests cover the variant list growing by 36
 * pixels a row up to 200, the sheet's height, focus order, Return and Escape, and refused saves,
 * where the sheet stays open with its error line and the store is unchanged. Tests that loop over
 * cases build a new store each round.
 */
#include "views/TovDictionaryEditor.h"

#include "LibraryViewFixture.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class TovDictionaryEditorTest : public LibraryViewFixture {
protected:
    // An editor on `draft`, shown as the page shows it.
    std::unique_ptr<TovDictionaryEditor> open(DictionaryEditorDraft draft = DictionaryEditorDraft())
    {
        // The draft is moved into the editor; the sheet is opened and settled before it is
        // returned.
        auto editor = std::make_unique<TovDictionaryEditor>(store(), std::move(draft));
        editor->open();
        ManualClock::settle();
        return editor;
    }

    static QStringList variantTexts(const TovDictionaryEditor& editor)
    {
        QStringList texts;
        // Rows are read top to bottom, in the order variantFields lists them.
        for (const QLineEdit* field : editor.variantFields())
            texts.append(field->text());
        return texts;
    }

    static bool closedWithSave(const TovDictionaryEditor& editor)
    {
        // Saved means hidden with an Accepted result; Escape leaves a Rejected one.
        return !editor.isVisible() && editor.result() == QDialog::Accepted;
    }
};

TEST_F(TovDictionaryEditorTest, ANewEntryStartsWithOneEmptyRowAndSaveOff)
{
    makeStore();
    auto editor = open();
    EXPECT_EQ(editor->titleLabel()->text(), "One name. Many ways to hear it.");
    EXPECT_EQ(editor->width(), TovDictionaryEditor::sheetWidth);
    EXPECT_EQ(editor->preferredNameField()->text(), "");
    EXPECT_EQ(editor->preferredNameField()->placeholderText(), "e.g. Tesselyn");
    // A new entry starts with one empty row whose remove button is off, so the list cannot become
    // empty.
    EXPECT_EQ(variantTexts(*editor), QStringList({ "" }));
    EXPECT_EQ(editor->variantFields().at(0)->placeholderText(), "e.g. tess a lin or tessa lynn");
    EXPECT_EQ(editor->variantFields().at(0)->accessibleName(), "Recognized variant");
    EXPECT_FALSE(editor->removeButtons().at(0)->isEnabled());
    EXPECT_EQ(editor->removeButtons().at(0)->accessibleName(), "Remove variant");
    // A single row is 36 pixels high.
    EXPECT_EQ(editor->variantList()->height(), 36);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveButton()->text(), "Save entry");
    EXPECT_EQ(editor->cancelButton()->text(), "Cancel");
    EXPECT_FALSE(editor->errorLine()->isVisible());
}

TEST_F(TovDictionaryEditorTest, NeighboursInARowStandAtTheUsualDistance)
{
    makeStore();
    auto editor = open();
    const QLineEdit* field = editor->variantFields().at(0);
    // QRect::right() is the last column inside, so x - right() - 1 is the gap between the two
    // widgets: 8 pixels.
    EXPECT_EQ(editor->removeButtons().at(0)->x() - field->geometry().right() - 1, 8);
    EXPECT_EQ(editor->saveButton()->x() - editor->cancelButton()->geometry().right() - 1, 8);
    // Save's right edge sits the sheet's padding in from its right side.
    EXPECT_EQ(editor->saveButton()->geometry().right(), editor->width() - 1 - TovEditorSheet::padding);
}

TEST_F(TovDictionaryEditorTest, ADisabledSaveLooksDisabled)
{
    makeStore();
    auto editor = open();
    auto groundAt = [&] {
        const QImage image = editor->saveButton()->grab().toImage();
        // A point 4 pixels in at mid-height, on the button's ground left of its label.
        return QColor(image.pixel(4, image.height() / 2));
    };
    const QColor off = groundAt();
    type(editor->preferredNameField(), "Tesselyn");
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    const QColor on = groundAt();
    EXPECT_EQ(on.rgb(), TovPalette::accent().rgb());
    // Faded towards the sheet's ground: every channel lighter.
    EXPECT_GT(off.red() + off.green() + off.blue(), on.red() + on.green() + on.blue() + 150);
}

TEST_F(TovDictionaryEditorTest, SaveWaitsForANameThatIsMoreThanWhiteSpace)
{
    makeStore();
    auto editor = open();
    // Spaces, and a no-break space with a tab, all count as blank: Save stays off, Return does
    // nothing and no error is shown.
    for (const QString& blank : { QString("   "), QString(" \u00A0\t") }) {
        type(editor->preferredNameField(), blank);
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        press(editor->preferredNameField(), Qt::Key_Return);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(store().vocabulary().isEmpty());
        EXPECT_FALSE(editor->errorLine()->isVisible());
    }
}

TEST_F(TovDictionaryEditorTest, ReturnSavesTheTrimmedNameWithItsNormalisedVariants)
{
    makeStore();
    auto editor = open();
    // The name is trimmed. The first row is left empty and three are added: " Tess a Lin " is
    // trimmed and becomes the phrase, "tess a lin" differs from it only in case and is dropped,
    // and "tessa lynn" is left as the one alias; the empty row is ignored.
    type(editor->preferredNameField(), "  Tesselyn ");
    type(editor->variantFields().at(0), "");
    click(editor->addVariantButton());
    click(editor->addVariantButton());
    click(editor->addVariantButton());
    type(editor->variantFields().at(1), " Tess a Lin ");
    type(editor->variantFields().at(2), "tess a lin");
    type(editor->variantFields().at(3), "tessa lynn");
    press(editor->variantFields().at(3), Qt::Key_Return);

    EXPECT_TRUE(closedWithSave(*editor));
    ASSERT_EQ(store().vocabulary().size(), 1);
    const VocabularyEntry saved = store().vocabulary().at(0);
    EXPECT_EQ(saved.replacement, "Tesselyn");
    EXPECT_EQ(saved.phrase, "Tess a Lin");
    EXPECT_EQ(saved.aliases, QStringList({ "tessa lynn" }));
}

TEST_F(TovDictionaryEditorTest, WithoutVariantsTheNameIsItsOwnPhrase)
{
    makeStore();
    auto editor = open();
    type(editor->preferredNameField(), "Kubernetes");
    click(editor->saveButton());
    EXPECT_TRUE(closedWithSave(*editor));
    ASSERT_EQ(store().vocabulary().size(), 1);
    // With no variants, the name alone is the phrase the entry matches.
    EXPECT_EQ(store().vocabulary().at(0).matchingPhrases(), QStringList({ "Kubernetes" }));
}

TEST_F(TovDictionaryEditorTest, EscapeDiscardsEveryChange)
{
    const VocabularyEntry stored = entry("me ra", "Mira");
    makeStoreWith({ stored });
    // The draft is built from the stored entry; Escape after typing leaves the store exactly as it
    // was.
    auto editor = open(DictionaryEditorDraft(stored));
    type(editor->preferredNameField(), "Meera");
    press(editor->preferredNameField(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(store().vocabulary(), QList<VocabularyEntry>({ stored }));
}

TEST_F(TovDictionaryEditorTest, TheVariantListGrowsRowByRowUpToItsLimitAndScrolls)
{
    // An entry with an empty phrase opens with no rows and the list hidden.
    const VocabularyEntry bare = entry("", "Bare");
    makeStoreWith({ bare });
    auto editor = open(DictionaryEditorDraft(bare));
    EXPECT_TRUE(editor->variantFields().isEmpty());
    EXPECT_FALSE(editor->variantList()->isVisible());

    // 36 pixels per row, up to 180 for five; six or more are held at 200 instead of 216.
    const std::pair<int, int> heights[] = { { 1, 36 }, { 2, 72 }, { 5, 180 }, { 6, 200 }, { 8, 200 } };
    int rows = 0;
    for (const auto& [count, height] : heights) {
        while (rows < count) {
            click(editor->addVariantButton());
            ++rows;
        }
        ASSERT_EQ(editor->variantFields().size(), count);
        EXPECT_TRUE(editor->variantList()->isVisible());
        EXPECT_EQ(editor->variantList()->height(), height) << count;
    }
    // Eight rows do not fit in 200: the list scrolls, and the sheet does not grow further.
    ManualClock::settle();
    EXPECT_GT(editor->variantList()->verticalScrollBar()->maximum(), 0);

    // Removing down to one row turns its remove button off.
    while (editor->removeButtons().size() > 1)
        click(editor->removeButtons().constLast());
    EXPECT_FALSE(editor->removeButtons().at(0)->isEnabled());
    EXPECT_EQ(editor->variantList()->height(), 36);
}

// Where a widget lies in the sheet.
QRect inSheet(const QWidget* widget, const QWidget* sheet)
{
    // The widget's rect in the sheet's coordinates, so rows inside the scrolled list can be
    // compared with the sheet's buttons.
    return QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
}

TEST_F(TovDictionaryEditorTest, TheSheetFollowsItsRowsBothWaysAndNothingOverlaps)
{
    makeStore();
    auto editor = open();
    const int oneRow = editor->height();
    const auto expectStacked = [&](int rows) {
        SCOPED_TRACE(rows);
        const QRect list = inSheet(editor->variantList(), editor.get());
        const QRect add = inSheet(editor->addVariantButton(), editor.get());
        // The list is min(200, 36 * rows) high, the add button lies below it, and Save ends above
        // the bottom padding.
        EXPECT_EQ(list.height(), qMin(200, 36 * rows));
        EXPECT_GT(add.top(), list.bottom());
        EXPECT_LT(inSheet(editor->saveButton(), editor.get()).bottom(), editor->height() - TovEditorSheet::padding + 1);
        // Every row's field lies inside the list, under the row above it.
        int previousBottom = -1;
        for (const QLineEdit* field : editor->variantFields()) {
            const QRect shown = inSheet(field, editor.get());
            EXPECT_GT(shown.top(), previousBottom);
            previousBottom = shown.bottom();
        }
    };
    expectStacked(1);
    for (int rows = 2; rows <= 7; ++rows) {
        click(editor->addVariantButton());
        ManualClock::settle();
        expectStacked(rows);
        // The sheet grows by exactly what the list grows: with seven rows the list is held at 200,
        // so the sheet is 164 taller than with one.
        EXPECT_EQ(editor->height(), oneRow + qMin(200, 36 * rows) - 36);
        // The new row is in view and has the focus.
        const QWidget* viewport = editor->variantList()->viewport();
        const QLineEdit* added = editor->variantFields().constLast();
        // The whole new row lies within the viewport, so the list has scrolled to it.
        EXPECT_TRUE(viewport->rect().contains(QRect(added->mapTo(viewport, QPoint(0, 0)), added->size())))
            << rows << " " << viewport->height() << " " << added->mapTo(viewport, QPoint(0, 0)).y() << " "
            << added->height() << " " << editor->variantList()->verticalScrollBar()->value() << "/"
            << editor->variantList()->verticalScrollBar()->maximum();
        EXPECT_EQ(editor->focusWidget(), added);
    }
    while (editor->removeButtons().size() > 1) {
        click(editor->removeButtons().constLast());
        ManualClock::settle();
        expectStacked(int(editor->variantFields().size()));
    }
    // Removing the rows brings the sheet back to its one-row height.
    EXPECT_EQ(editor->height(), oneRow);
}

TEST_F(TovDictionaryEditorTest, TheKeyboardStartsInTheNameAndTabWalksTheControlsInReadingOrder)
{
    makeStore();
    auto editor = open();
    EXPECT_EQ(editor->focusWidget(), editor->preferredNameField());
    // Typing goes into the name.
    keyIn(editor->focusWidget(), "Mira");
    EXPECT_EQ(editor->preferredNameField()->text(), "Mira");

    click(editor->addVariantButton());
    // With two rows both remove buttons are in the chain; after Save, Tab wraps to the name field.
    const QList<QWidget*> order { editor->preferredNameField(), editor->variantFields().at(0),
        editor->removeButtons().at(0), editor->variantFields().at(1), editor->removeButtons().at(1),
        editor->addVariantButton(), editor->cancelButton(), editor->saveButton(), editor->preferredNameField() };
    // Focus is put back in the name field, since adding a row moves it to the new row.
    editor->preferredNameField()->setFocus(Qt::OtherFocusReason);
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(editor->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(editor->focusWidget(), order.at(i)) << i;
    }
}

TEST_F(TovDictionaryEditorTest, RemovingARowRemovesThatRowOnly)
{
    // The phrase "a" and the aliases "b" and "c" open as three rows in that order.
    const VocabularyEntry stored = entry("a", "Letters", { "b", "c" });
    makeStoreWith({ stored });
    auto editor = open(DictionaryEditorDraft(stored));
    EXPECT_EQ(variantTexts(*editor), QStringList({ "a", "b", "c" }));
    click(editor->removeButtons().at(1));
    EXPECT_EQ(variantTexts(*editor), QStringList({ "a", "c" }));
    click(editor->saveButton());
    EXPECT_TRUE(closedWithSave(*editor));
    EXPECT_EQ(store().vocabulary().at(0).matchingPhrases(), QStringList({ "a", "c" }));
}

TEST_F(TovDictionaryEditorTest, AnEditedEntryOpensAsStoredAndKeepsItsPlace)
{
    const VocabularyEntry first = entry("alpha", "");
    // With an empty replacement the name field shows the phrase, and the rows show the phrase then
    // its aliases.
    const VocabularyEntry edited = entry("me ra", "", { "meera" });
    const VocabularyEntry last = entry("omega", "Omega");
    makeStoreWith({ first, edited, last });
    auto editor = open(DictionaryEditorDraft(edited));
    EXPECT_EQ(editor->titleLabel()->text(), "Edit name and variants");
    EXPECT_EQ(editor->preferredNameField()->text(), "me ra");
    EXPECT_EQ(variantTexts(*editor), QStringList({ "me ra", "meera" }));

    // Saved unchanged: its own phrases never count against it.
    click(editor->saveButton());
    EXPECT_TRUE(closedWithSave(*editor));
    ASSERT_EQ(store().vocabulary().size(), 3);
    // The same id at the same index: the edit replaces the entry in place rather than adding
    // another.
    EXPECT_EQ(store().vocabulary().at(1).id, edited.id);
    EXPECT_EQ(store().vocabulary().at(1).replacement, "me ra");
}

TEST_F(TovDictionaryEditorTest, RefusedSavesKeepTheSheetAndTheDraftAsTyped)
{
    const VocabularyEntry mira = entry("me ra", "Mira", { "meera" });
    const VocabularyEntry kept = entry("tovaly", "Tovaly");
    struct Case {
        const char* name;
        QString preferred;
        QStringList variants;
        QString message;
    };
    // A variant that matches another entry's alias once trimmed and compared without case, the
    // same preferred name, and a name with no variants whose phrase matches another entry's; the
    // message quotes the variant trimmed but in the case typed.
    const Case cases[] = {
        { "a variant another entry recognises", "Myra", { "  MEERA " },
            "“MEERA” already belongs to another name. Edit that entry or choose another variant." },
        { "the same preferred name", "Mira", { "myra" },
            "This preferred name already exists. Edit its entry to add more variants." },
        { "without variants the name is the phrase", "ME RA", {},
            "“ME RA” already belongs to another name. Edit that entry or choose another variant." },
    };
    for (const Case& c : cases) {
        makeStoreWith({ mira, kept });
        auto editor = open();
        type(editor->preferredNameField(), c.preferred);
        for (qsizetype i = 0; i < c.variants.size(); ++i) {
            if (i > 0)
                click(editor->addVariantButton());
            type(editor->variantFields().at(i), c.variants.at(i));
        }
        click(editor->saveButton());
        EXPECT_TRUE(editor->isVisible()) << c.name;
        EXPECT_TRUE(editor->errorLine()->isVisible()) << c.name;
        EXPECT_EQ(editor->errorLine()->text(), c.message) << c.name;
        // editorError holds the same message as the error line.
        EXPECT_EQ(editor->editorError(), std::optional<QString>(c.message)) << c.name;
        EXPECT_EQ(editor->preferredNameField()->text(), c.preferred) << c.name;
        EXPECT_EQ(store().vocabulary(), QList<VocabularyEntry>({ mira, kept })) << c.name;
        // The editor is destroyed before the store it was built on.
        editor.reset();
        destroyStore();
    }
}

TEST_F(TovDictionaryEditorTest, APreferredNameThatDiffersInCaseIsAnotherName)
{
    makeStoreWith({ entry("me ra", "Mira") });
    auto editor = open();
    // "MIRA" against a stored "Mira" is accepted, so preferred names are compared with case,
    // unlike variants.
    type(editor->preferredNameField(), "MIRA");
    type(editor->variantFields().at(0), "mirror");
    click(editor->saveButton());
    EXPECT_TRUE(closedWithSave(*editor));
    EXPECT_EQ(store().vocabulary().size(), 2);
}

TEST_F(TovDictionaryEditorTest, AnEntryRemovedMeanwhileIsNotSavedAgain)
{
    const VocabularyEntry stored = entry("me ra", "Mira");
    makeStoreWith({ stored });
    auto editor = open(DictionaryEditorDraft(stored));
    // The entry is deleted while the sheet is open, so Save is refused with a message and the
    // store stays empty.
    store().deleteVocabulary(stored);
    type(editor->preferredNameField(), "Meera");
    click(editor->saveButton());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->errorLine()->text(), "This entry is no longer available. Close the editor and try again.");
    EXPECT_TRUE(store().vocabulary().isEmpty());

    // A later refusal replaces the message; the line stays one line.
    click(editor->saveButton());
    // A second refusal shows the same text rather than adding a second line.
    EXPECT_EQ(editor->errorLine()->text(), "This entry is no longer available. Close the editor and try again.");
}

TEST_F(TovDictionaryEditorTest, TheErrorLineMakesRoomForItself)
{
    const VocabularyEntry stored = entry("me ra", "Mira");
    makeStoreWith({ stored });
    auto editor = open(DictionaryEditorDraft(stored));
    const int before = editor->height();
    store().deleteVocabulary(stored);
    click(editor->saveButton());
    // The sheet grows to fit the error line, which sits above Save.
    EXPECT_GT(editor->height(), before);
    EXPECT_GE(editor->errorLine()->geometry().bottom(), editor->errorLine()->geometry().top());
    EXPECT_LT(editor->errorLine()->geometry().bottom(), editor->saveButton()->geometry().top());
}

} // namespace

// Return presses the button that has the focus; only from a field does it
// press Save.
TEST_F(TovDictionaryEditorTest, ReturnPressesTheFocusedButtonAndSavesOnlyFromAField)
{
    // Each case names the focused control, whether an entry is saved, whether the sheet stays open
    // and how many rows remain: Cancel closes without saving, Add adds a second row and stays
    // open, and the two fields and Save all save.
    struct Case {
        const char* focus;
        bool saved;
        bool open;
        qsizetype rows;
    };
    for (const Case& c : { Case { "cancel", false, false, 1 }, Case { "add", false, true, 2 },
             Case { "name", true, false, 1 }, Case { "variant", true, false, 1 }, Case { "save", true, false, 1 } }) {
        makeStore();
        auto editor = open();
        type(editor->preferredNameField(), "Mira");
        type(editor->variantFields().at(0), "meera");
        const std::map<std::string, QWidget*> targets { { "cancel", editor->cancelButton() },
            { "add", editor->addVariantButton() }, { "name", editor->preferredNameField() },
            { "variant", editor->variantFields().at(0) }, { "save", editor->saveButton() } };
        QWidget* focus = targets.at(c.focus);
        // Tab as the reason, as if the user had moved there by keyboard.
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(editor->focusWidget(), focus) << c.focus;
        press(focus, Qt::Key_Return);
        EXPECT_EQ(store().vocabulary().size(), c.saved ? 1 : 0) << c.focus;
        EXPECT_EQ(editor->isVisible(), c.open) << c.focus;
        EXPECT_EQ(editor->variantFields().size(), c.rows) << c.focus;
    }
}
