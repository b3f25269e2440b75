/*
 * Drives TovSnippetEditor through its keyboard, button and store paths, checking focus order,
 * title and labels, when Save is enabled, what is written to the store and which error line
 * appears. Each test builds a store through the fixture and opens an editor over it with a draft,
 * which is empty for a new snippet or made from a stored one. It then types, clicks or presses
 * keys through fixture helpers, and the click and press helpers settle the manual clock after each
 * input.
 */
#include "views/TovSnippetEditor.h"

#include "LibraryViewFixture.h"
#include "Screenshot.h"
#include "views/TovOutlinedBox.h"
#include "views/TovPalette.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class TovSnippetEditorTest : public LibraryViewFixture {
protected:
    // Opens the editor over the fixture's store and settles the manual clock, so focus and layout
    // are in place before a test inspects it. The default draft is empty, which gives the create
    // sheet.
    std::unique_ptr<TovSnippetEditor> open(SnippetEditorDraft draft = SnippetEditorDraft())
    {
        auto editor = std::make_unique<TovSnippetEditor>(store(), std::move(draft));
        editor->open();
        ManualClock::settle();
        return editor;
    }

    // Tells a save from a cancel by the dialog result: both hide the editor, but only a save
    // leaves it Accepted.
    static bool closedWithSave(const TovSnippetEditor& editor)
    {
        return !editor.isVisible() && editor.result() == QDialog::Accepted;
    }
};

TEST_F(TovSnippetEditorTest, TheKeyboardStartsInTheTriggerAndTabWalksTheControlsInReadingOrder)
{
    makeStore();
    auto editor = open();
    EXPECT_EQ(editor->focusWidget(), editor->triggerField());
    keyIn(editor->focusWidget(), "sig");
    EXPECT_EQ(editor->triggerField()->text(), "sig");
    // Save is not in the walk: with "sig" typed and no text it is disabled, so Tab goes from the
    // text box straight to Cancel.
    const QList<QWidget*> order { editor->contentEditor(), editor->cancelButton() };
    for (QWidget* next : order) {
        press(editor->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(editor->focusWidget(), next);
    }
    // The text keeps no tab character of that walk.
    EXPECT_EQ(editor->contentEditor()->toPlainText(), "");
}

TEST_F(TovSnippetEditorTest, TheTitleSaysWhetherASnippetIsMadeOrChanged)
{
    // Both fields are empty, so the title can only come from the draft having been made from a
    // snippet.
    const Snippet stored("", "");
    makeStoreWith({}, { stored });
    auto create = open();
    EXPECT_EQ(create->titleLabel()->text(), "Create a snippet");
    EXPECT_EQ(create->width(), TovSnippetEditor::sheetWidth);
    EXPECT_EQ(create->triggerField()->placeholderText(), "e.g. my signature");
    EXPECT_EQ(create->triggerField()->accessibleName(), "Snippet trigger");
    EXPECT_EQ(create->contentEditor()->accessibleName(), "Snippet text");
    EXPECT_EQ(create->contentEditor()->height(), TovSnippetEditor::contentHeight);
    EXPECT_EQ(create->saveButton()->text(), "Save snippet");
    // Made from a snippet, whatever its fields hold.
    EXPECT_EQ(open(SnippetEditorDraft(stored))->titleLabel()->text(), "Edit snippet");
}

TEST_F(TovSnippetEditorTest, SaveNeedsATriggerAndATextThatAreMoreThanWhiteSpace)
{
    makeStore();
    auto editor = open();
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor->triggerField(), "sig");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Text of only spaces and line breaks counts as empty, as does the two-space trigger typed
    // below.
    editor->contentEditor()->setPlainText(" \n \n");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->contentEditor()->setPlainText("Best");
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    type(editor->triggerField(), "  ");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Return from the trigger field does nothing while Save is disabled: the editor stays open and
    // nothing is stored.
    press(editor->triggerField(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(store().snippets().isEmpty());
}

TEST_F(TovSnippetEditorTest, ReturnSavesTheTrimmedTriggerAndTheTextAsTyped)
{
    makeStoreWith({}, { Snippet("existing", "x") });
    auto editor = open();
    // Surrounding spaces are trimmed from the trigger only; the text keeps its leading spaces and
    // trailing line break.
    type(editor->triggerField(), "  my signature ");
    // A no-break space is kept as typed.
    editor->contentEditor()->setPlainText(QStringLiteral("  Best,\u00A0\nMira\n"));
    press(editor->triggerField(), Qt::Key_Return);
    EXPECT_TRUE(closedWithSave(*editor));
    // A new snippet is appended, so it lands at index 1, after the one stored before.
    ASSERT_EQ(store().snippets().size(), 2);
    EXPECT_EQ(store().snippets().at(1).trigger, "my signature");
    EXPECT_EQ(store().snippets().at(1).content, QStringLiteral("  Best,\u00A0\nMira\n"));
}

TEST_F(TovSnippetEditorTest, ATriggerThatWouldNeverFireIsRefused)
{
    struct Case {
        const char* name;
        QString existing;
        QString typed;
    };
    // Each case pairs a stored trigger with a typed one that differs only in case, in accents, or
    // by the spaces around the stored one. All three must count as the same phrase, so this check
    // is looser than TovTextSearch, which keeps accents apart.
    const Case cases[] = {
        { "case", "my signature", "My Signature" },
        { "diacritics", "caf\u00E9", "cafe" },
        { "a stored trigger with spaces", " my signature ", "my signature" },
    };
    for (const Case& c : cases) {
        const Snippet existing(c.existing, "stored");
        makeStoreWith({}, { existing });
        auto editor = open();
        type(editor->triggerField(), c.typed);
        editor->contentEditor()->setPlainText("text");
        click(editor->saveButton());
        EXPECT_TRUE(editor->isVisible()) << c.name;
        EXPECT_EQ(editor->errorLine()->text(), "This trigger phrase already exists. Choose another phrase.") << c.name;
        EXPECT_EQ(store().snippets(), QList<Snippet>({ existing })) << c.name;
        // The refused trigger stays in the field as typed, so it can be changed in place.
        EXPECT_EQ(editor->triggerField()->text(), c.typed) << c.name;
        // The editor is released before its store is destroyed, and the next case starts from a
        // fresh store.
        editor.reset();
        destroyStore();
    }
}

TEST_F(TovSnippetEditorTest, AnEditedSnippetIsNotItsOwnDuplicate)
{
    const Snippet first("first", "1");
    const Snippet edited("Sign off", "old");
    makeStoreWith({}, { first, edited });
    auto editor = open(SnippetEditorDraft(edited));
    EXPECT_EQ(editor->triggerField()->text(), "Sign off");
    EXPECT_EQ(editor->contentEditor()->toPlainText(), "old");
    // The new trigger differs from the snippet's own trigger only in case. The duplicate check
    // skips the snippet being edited, and the save keeps its id and its place as the second
    // snippet.
    type(editor->triggerField(), "SIGN OFF");
    editor->contentEditor()->setPlainText("new");
    click(editor->saveButton());
    EXPECT_TRUE(closedWithSave(*editor));
    EXPECT_EQ(store().snippets(), QList<Snippet>({ first, Snippet(edited.id, "SIGN OFF", "new") }));
}

TEST_F(TovSnippetEditorTest, ASnippetRemovedMeanwhileIsReportedAfterTheDuplicateTest)
{
    const Snippet gone("gone", "x");
    const Snippet kept("kept", "y");
    makeStoreWith({}, { gone, kept });
    auto editor = open(SnippetEditorDraft(gone));
    // The snippet is deleted after the editor opened on it, so the save finds nothing to replace.
    store().deleteSnippet(gone);
    click(editor->saveButton());
    EXPECT_EQ(editor->errorLine()->text(), "This snippet is no longer available. Close the editor and try again.");
    // Typing the trigger of a snippet that still exists now yields the duplicate message instead,
    // so the duplicate test runs before the vanished-snippet check. Neither save changes the
    // store.
    type(editor->triggerField(), "Kept");
    click(editor->saveButton());
    EXPECT_EQ(editor->errorLine()->text(), "This trigger phrase already exists. Choose another phrase.");
    EXPECT_EQ(store().snippets(), QList<Snippet>({ kept }));
}

TEST_F(TovSnippetEditorTest, EscapeDiscardsTheDraft)
{
    const Snippet stored("sig", "Best");
    makeStoreWith({}, { stored });
    auto editor = open(SnippetEditorDraft(stored));
    editor->contentEditor()->setPlainText("Changed");
    // Escape from the trigger field hides the editor and drops the changed text, leaving the
    // stored snippet untouched.
    press(editor->triggerField(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(store().snippets(), QList<Snippet>({ stored }));
}

TEST_F(TovSnippetEditorTest, AReturnInTheTextIsALineBreak)
{
    makeStore();
    auto editor = open();
    type(editor->triggerField(), "sig");
    editor->contentEditor()->setPlainText("Best");
    editor->contentEditor()->moveCursor(QTextCursor::End);
    // In the text box Return inserts a line break instead of saving: the editor stays open and the
    // draft gains a newline.
    press(editor->contentEditor(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->draft().content, "Best\n");
}

} // namespace

// Return on a focused Cancel cancels; from the trigger field it saves.
TEST_F(TovSnippetEditorTest, ReturnPressesTheFocusedButtonAndSavesOnlyFromTheTrigger)
{
    for (const bool onCancel : { true, false }) {
        makeStore();
        auto editor = open();
        type(editor->triggerField(), "my signature");
        editor->contentEditor()->setPlainText(QStringLiteral("Best, Mira"));
        // The cast gives both branches of the conditional a common pointer type.
        QWidget* focus = onCancel ? static_cast<QWidget*>(editor->cancelButton()) : editor->triggerField();
        focus->setFocus(Qt::TabFocusReason);
        press(focus, Qt::Key_Return);
        EXPECT_FALSE(editor->isVisible()) << onCancel;
        // With focus on Cancel, Return activates Cancel and nothing is stored; from the trigger
        // field it saves the one snippet.
        EXPECT_EQ(store().snippets().size(), onCancel ? 0 : 1) << onCancel;
    }
}

// The text box shows that it has the focus, as the trigger field does: a
// ring in the tint along its edge.
TEST_F(TovSnippetEditorTest, TheTextBoxShowsARingWhileItHasTheFocus)
{
    makeStore();
    auto editor = open();
    editor->activateWindow();
    auto* box = qobject_cast<TovOutlinedBox*>(editor->contentEditor()->parentWidget());
    ASSERT_NE(box, nullptr);
    // Samples the middle pixel of the box's top row, where the ring is drawn, from a fresh grab on
    // each call.
    const auto edge = [box] { return box->grab().toImage().pixelColor(box->width() / 2, 0).rgb(); };
    EXPECT_NE(edge(), TovPalette::accent().rgb());
    // Tab from the trigger moves focus into the text box and turns the edge to the accent; the
    // second Tab below moves focus out and the tint goes.
    press(editor->triggerField(), Qt::Key_Tab);
    ASSERT_EQ(editor->focusWidget(), editor->contentEditor());
    EXPECT_EQ(edge(), TovPalette::accent().rgb());
    saveScreenshot(*editor, QStringLiteral("snippet-text-focused"));
    press(editor->contentEditor(), Qt::Key_Tab);
    EXPECT_NE(edge(), TovPalette::accent().rgb());
}
