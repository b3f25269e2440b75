// Renders the library pages and their editors as a person sees them, in the
// main window. With TOVALY_SCREENSHOT_DIR set, the pictures are written there
// as PNG files to be looked at.
#include "LibraryViewFixture.h"
#include "views/ContentView.h"
#include "views/TovDictionaryEditor.h"
#include "views/TovDictionaryView.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovScratchpadView.h"
#include "views/TovSearchField.h"
#include "views/TovSnippetEditor.h"
#include "views/TovSnippetsView.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class LibraryScreenshotTest : public LibraryViewFixture {
protected:
    // Writes a PNG only when TOVALY_SCREENSHOT_DIR is set. The pixel checks in shoot and
    // shootSheet run before this is called, so they run either way.
    static void save(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // mkpath creates every missing level of the folder. A save that fails makes the test fail
        // through EXPECT_TRUE, so a run can't pass with a picture that was never written.
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // The window with `page` selected; checks that the page area was painted.
    static void shoot(ContentView& view, const QString& name)
    {
        // Every window shot uses 1120 × 760, so shots taken by different tests can be laid side by
        // side.
        showAt(view, QSize(1120, 760));
        // Laid out to the end, as before a window is drawn.
        ManualClock::settle();
        // RGB32 makes pixel() return 0xffRRGGBB, the same form as QColor::rgb(), whatever format
        // grab() produced.
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Probes a point 10 pixels right of the sidebar's edge and 10 down, inside the page area,
        // which must show the canvas colour. The name is streamed so that a failure says which
        // shot it was.
        EXPECT_EQ(image.pixel(ContentView::sidebarWidth + 10, 10), TovPalette::canvas().rgb()) << name.toStdString();
        save(image, name);
    }

    // The open sheet on its own; checks that it is drawn on the canvas.
    static void shootSheet(QDialog* sheet, const QString& name)
    {
        // A fatal assertion here ends only this helper. The calling test goes on to its next step.
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
        ManualClock::settle();
        const QImage image = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The pixel at (3, 3) lies just inside the sheet's corner and must be the canvas colour.
        EXPECT_EQ(image.pixel(3, 3), TovPalette::canvas().rgb()) << name.toStdString();
        save(image, name);
    }

    // The dictionary has five entries: one with an empty replacement and two that differ only in
    // their numbers. There are three snippets, two of them spanning several lines, and a
    // scratchpad with a blank line and a list.
    void makeLibrary()
    {
        makeStoreWith({ entry("tess a lin", "Tesselyn", { "tessa lynn", "tesla in" }), entry("kubernetes", ""),
                          entry("me ra", "Mira", { "meera", "myra" }), entry("item two", "Item 2"),
                          entry("item ten", "item 10") },
            { Snippet("my signature", "Best,\nMira Tesselyn\nProduct Design · Tovaly"),
                Snippet("office address", "12 Design Street, Springfield"),
                Snippet("standup", "Yesterday: \nToday: \nBlockers: none") },
            QStringLiteral("Ideas for the launch post\n\n- open with the hold-to-talk gesture\n- show the dictionary "
                           "fixing names\n- end on privacy: nothing leaves this computer"));
    }
};

TEST_F(LibraryScreenshotTest, Dictionary)
{
    makeLibrary();
    ContentView view(store());
    view.setPage(TovPage::dictionary);
    shoot(view, QStringLiteral("dictionary"));
}

TEST_F(LibraryScreenshotTest, DictionaryEmptyAndNoMatch)
{
    // makeStore with no library written first gives the empty dictionary this shot is named for.
    makeStore();
    ContentView view(store());
    view.setPage(TovPage::dictionary);
    shoot(view, QStringLiteral("dictionary-empty"));
    auto* page = qobject_cast<TovDictionaryView*>(view.currentPageView());
    ASSERT_NE(page, nullptr);
    // setText on the search field filters the page. The second shot is taken after that, once the
    // field reads "zz".
    page->searchField()->setText(QStringLiteral("zz"));
    shoot(view, QStringLiteral("dictionary-no-match"));
}

TEST_F(LibraryScreenshotTest, DictionaryEditors)
{
    makeLibrary();
    ContentView view(store());
    view.setPage(TovPage::dictionary);
    // The window is shown before any sheet opens, so each sheet has a visible parent to open over.
    showAt(view, QSize(1120, 760));
    auto* page = qobject_cast<TovDictionaryView*>(view.currentPageView());
    ASSERT_NE(page, nullptr);

    page->openEditor();
    shootSheet(page->editor(), QStringLiteral("dictionary-editor-new"));
    // The new-entry sheet is closed before the edit sheet opens on the same page.
    page->editor()->reject();

    page->openEditor(store().vocabulary().at(0));
    TovDictionaryEditor* editor = page->editor();
    for (int i = 0; i < 5; ++i)
        editor->addVariantButton()->click();
    // The entry being edited is deleted from the store behind the open sheet. The shot is of the
    // sheet after saving an entry the store no longer holds.
    store().deleteVocabulary(store().vocabulary().at(0));
    editor->save();
    shootSheet(editor, QStringLiteral("dictionary-editor-error"));
}

TEST_F(LibraryScreenshotTest, DictionaryEditorWithOneThreeAndSevenVariants)
{
    makeLibrary();
    ContentView view(store());
    view.setPage(TovPage::dictionary);
    showAt(view, QSize(1120, 760));
    auto* page = qobject_cast<TovDictionaryView*>(view.currentPageView());
    ASSERT_NE(page, nullptr);
    page->openEditor();
    TovDictionaryEditor* editor = page->editor();
    // type goes through focus and selection, so the editor sees real edits, unlike setText.
    type(editor->preferredNameField(), QStringLiteral("Tesselyn"));
    const QStringList spellings { "tess a lin", "tessa lynn", "tesla in", "tess lin", "tessellin", "tess a line",
        "tesla lynn" };
    // Starts at one: the first pass adds no row but types into variantFields().at(0), so a new
    // sheet already holds one row.
    int rows = 1;
    for (const int wanted : { 1, 3, 7 }) {
        // Adds only the missing rows. Wanted 1 adds none, 3 adds two (1→3) and 7 adds four (3→7).
        // Each pass then retypes every row, so earlier rows read the same in every shot.
        for (; rows < wanted; ++rows)
            click(editor->addVariantButton());
        for (int i = 0; i < rows; ++i)
            type(editor->variantFields().at(i), spellings.at(i));
        shootSheet(editor, QStringLiteral("dictionary-editor-%1-variants").arg(wanted));
    }
    // Back to three rows: the sheet is as it was with three.
    while (rows > 3) {
        // Removes the last row each time: four clicks take seven rows back to three, for
        // comparison with the earlier three-row shot.
        click(editor->removeButtons().constLast());
        --rows;
    }
    shootSheet(editor, QStringLiteral("dictionary-editor-3-variants-again"));
}

TEST_F(LibraryScreenshotTest, Snippets)
{
    makeLibrary();
    ContentView view(store());
    view.setPage(TovPage::snippets);
    shoot(view, QStringLiteral("snippets"));
    auto* page = qobject_cast<TovSnippetsView*>(view.currentPageView());
    ASSERT_NE(page, nullptr);
    page->searchField()->setText(QStringLiteral("zz"));
    shoot(view, QStringLiteral("snippets-no-match"));

    // The first snippet's edit sheet is shot and closed before a new-snippet sheet opens.
    page->openEditor(store().snippets().at(0));
    shootSheet(page->editor(), QStringLiteral("snippet-editor-edit"));
    page->editor()->reject();
    page->openEditor();
    TovSnippetEditor* editor = page->editor();
    // Differs from the stored "my signature" only in letter case. The shot after saving is named
    // for a duplicate.
    type(editor->triggerField(), QStringLiteral("My Signature"));
    editor->contentEditor()->setPlainText(QStringLiteral("Cheers"));
    editor->save();
    shootSheet(editor, QStringLiteral("snippet-editor-duplicate"));
}

TEST_F(LibraryScreenshotTest, LongListsScrolledToTheEnd)
{
    QList<VocabularyEntry> vocabulary;
    QList<Snippet> snippets;
    for (int i = 1; i <= 80; ++i) {
        QStringList aliases;
        // i % 7 gives between 0 and 6 aliases per entry, e.g. 6 for i = 6 and none for i = 7, so
        // row heights vary down the list.
        for (int a = 0; a < i % 7; ++a)
            aliases.append(QStringLiteral("spoken form %1 of %2").arg(a).arg(i));
        vocabulary.append(entry(QStringLiteral("name %1").arg(i), QStringLiteral("Name %1").arg(i), aliases));
        // 1 + i % 6 gives between 1 and 6 lines per expansion: i = 5 gives six, i = 6 gives one.
        snippets.append(Snippet(QStringLiteral("trigger %1").arg(i),
            QStringList(1 + i % 6, QStringLiteral("A line of the expansion")).join(QLatin1Char('\n'))));
    }
    makeStoreWith(vocabulary, snippets);
    ContentView view(store());
    showScrolledToEnd(view, TovPage::dictionary);
    shoot(view, QStringLiteral("dictionary-end"));
    showScrolledToEnd(view, TovPage::snippets);
    shoot(view, QStringLiteral("snippets-end"));
}

TEST_F(LibraryScreenshotTest, Scratchpad)
{
    makeLibrary();
    ContentView view(store());
    view.setPage(TovPage::scratchpad);
    shoot(view, QStringLiteral("scratchpad"));
    // The scratchpad is emptied in the store while the view is shown. The second shot shows the
    // view after it follows that change.
    store().setScratchpad({});
    shoot(view, QStringLiteral("scratchpad-empty"));
}

} // namespace
