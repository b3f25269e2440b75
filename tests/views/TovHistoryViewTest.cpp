#include "ViewFixture.h"
#include "views/TovEmptyState.h"
#include "views/TovHistoryView.h"
#include "views/TovPageFrame.h"
#include "views/TovRecordCard.h"
#include "views/TovSearchField.h"
#include "views/TovTextBlock.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace {

class TovHistoryViewTest : public ViewFixture {
protected:
    std::unique_ptr<TovHistoryView> makeView()
    {
        makeStore();
        auto view = std::make_unique<TovHistoryView>(store());
        showAt(*view, QSize(900, 700));
        return view;
    }

    static void search(TovHistoryView& view, const QString& text) { view.searchField()->setText(text); }

    static void expectEmptyState(const TovHistoryView& view, const char* icon, const char* title)
    {
        ASSERT_TRUE(isShown(view.emptyCard()));
        EXPECT_EQ(view.emptyState()->icon(), QString::fromUtf8(icon));
        EXPECT_EQ(view.emptyState()->title(), QString::fromUtf8(title));
        EXPECT_FALSE(isShown(view.countLabel()));
        EXPECT_TRUE(view.cards().isEmpty());
    }

    static QStringList texts(const TovHistoryView& view)
    {
        QStringList result;
        for (const TranscriptRecord& record : view.filtered())
            result.append(record.text);
        return result;
    }
};

TEST_F(TovHistoryViewTest, EmptyHistoryIsAFreshStartWithNothingToExport)
{
    auto view = makeView();
    expectEmptyState(*view, "clock", "A fresh start.");
    EXPECT_EQ(view->emptyState()->message(),
        QStringLiteral("Completed dictations are saved here automatically. Start from Home or use Control Alt Space."));
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->deleteAllAction()->isEnabled());
    EXPECT_TRUE(view->optionsButton()->isEnabled());
    EXPECT_EQ(view->optionsButton()->accessibleName(), QStringLiteral("History options"));
    EXPECT_EQ(view->deleteAllAction()->text(), QStringLiteral("Delete all history…"));

    // With a search the wording changes, even though the history is empty.
    search(*view, QStringLiteral("x"));
    expectEmptyState(*view, "magnifyingglass", "No matching thoughts.");
}

TEST_F(TovHistoryViewTest, SearchThatMatchesNothingKeepsTheWholeHistoryActions)
{
    writeHistory(numberedRecords(3));
    auto view = makeView();
    search(*view, QStringLiteral("zebra"));
    expectEmptyState(*view, "magnifyingglass", "No matching thoughts.");
    EXPECT_EQ(view->emptyState()->message(),
        QStringLiteral("Try a different word or clear the search to see every dictation."));
    EXPECT_TRUE(view->exportButton()->isEnabled());
    EXPECT_TRUE(view->deleteAllAction()->isEnabled());

    view->searchField()->clear();
    EXPECT_EQ(view->filtered().size(), 3);
    EXPECT_TRUE(isShown(view->countLabel()));
}

TEST_F(TovHistoryViewTest, CountLineNamesOneDictationOrMany)
{
    writeHistory({ record(QStringLiteral("Buy milk")), record(QStringLiteral("buy bread")),
        record(QStringLiteral("Call mum")) });
    auto view = makeView();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("3 dictations"));
    search(*view, QStringLiteral("BUY"));
    EXPECT_EQ(texts(*view), (QStringList { QStringLiteral("Buy milk"), QStringLiteral("buy bread") }));
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2 dictations"));
    search(*view, QStringLiteral("mum"));
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1 dictation"));
    // The search is used as typed: a trailing space must be in the text.
    search(*view, QStringLiteral("mum "));
    expectEmptyState(*view, "magnifyingglass", "No matching thoughts.");
    search(*view, QStringLiteral("buy "));
    EXPECT_EQ(view->filtered().size(), 2);
}

TEST_F(TovHistoryViewTest, CardShowsDateWordsAndWholeSeconds)
{
    writeHistory({ record(QStringLiteral("Hello"), 59.9), record(QStringLiteral("two words"), 0.4),
        record(QStringLiteral("<i>markup</i> stays"), 3) });
    auto view = makeView();
    ASSERT_EQ(view->cards().size(), 3);
    const struct {
        const char* words;
        const char* seconds;
    } rows[] = { { "1 words", "59s" }, { "2 words", "0s" }, { "2 words", "3s" } };
    for (int i = 0; i < 3; ++i) {
        TovRecordCard* card = view->cards().at(i);
        EXPECT_EQ(card->wordsLabel()->text(), QString::fromUtf8(rows[i].words));
        EXPECT_EQ(card->durationLabel()->text(), QString::fromUtf8(rows[i].seconds));
        EXPECT_FALSE(card->dateLabel()->text().isEmpty());
        EXPECT_EQ(card->copyButton()->accessibleName(), QStringLiteral("Copy dictation"));
        EXPECT_EQ(card->deleteButton()->accessibleName(), QStringLiteral("Delete dictation"));
    }
    EXPECT_EQ(view->cards().at(2)->textBlock()->toPlainText(), QStringLiteral("<i>markup</i> stays"));
    // The date reads as the exported file writes it.
    const QString exported = AppStore::historyExportText({ store().history().first() });
    EXPECT_EQ(exported.section(QLatin1Char('\n'), 0, 0), view->cards().first()->dateLabel()->text());
}

TEST_F(TovHistoryViewTest, CopyPutsTheWholeTextOnTheClipboard)
{
    const QString text = QStringLiteral("The whole\nmulti-line text");
    writeHistory({ record(text) });
    auto view = makeView();
    view->cards().first()->textBlock()->selectAll();
    click(view->cards().first()->copyButton());
    EXPECT_EQ(desktop.clipboard.text, text);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to clipboard."));
}

TEST_F(TovHistoryViewTest, DeleteRemovesJustThatCardWithoutAsking)
{
    writeHistory({ record(QStringLiteral("keep me")), record(QStringLiteral("drop me")),
        record(QStringLiteral("keep me too")) });
    auto view = makeView();
    click(view->cards().at(1)->deleteButton());
    EXPECT_FALSE(view->isConfirmingClear());
    EXPECT_EQ(texts(*view), (QStringList { QStringLiteral("keep me"), QStringLiteral("keep me too") }));
    EXPECT_EQ(store().history().size(), 2);
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_EQ(view->cards().at(1)->record().text, QStringLiteral("keep me too"));
    EXPECT_FALSE(store().statusMessage().has_value());

    // Deleting the last match leaves the search with nothing to show.
    search(*view, QStringLiteral("too"));
    click(view->cards().first()->deleteButton());
    expectEmptyState(*view, "magnifyingglass", "No matching thoughts.");
}

TEST_F(TovHistoryViewTest, DeleteAllAsksFirst)
{
    writeHistory(numberedRecords(4));
    auto view = makeView();

    view->deleteAllAction()->trigger();
    ASSERT_TRUE(view->isConfirmingClear());
    QMessageBox* box = view->confirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Delete all dictation history?"));
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("This removes all saved dictations from Tovaly. This can’t be undone."));
    click(box->findChild<QPushButton*>(QStringLiteral("cancelDeleteAll")));
    QApplication::processEvents();
    EXPECT_FALSE(view->isConfirmingClear());
    EXPECT_EQ(store().history().size(), 4);

    view->deleteAllAction()->trigger();
    ASSERT_TRUE(view->isConfirmingClear());
    click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("confirmDeleteAll")));
    QApplication::processEvents();
    EXPECT_FALSE(view->isConfirmingClear());
    EXPECT_TRUE(store().history().isEmpty());
    expectEmptyState(*view, "clock", "A fresh start.");
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->deleteAllAction()->isEnabled());
}

TEST_F(TovHistoryViewTest, ExportWritesTheWholeHistoryToTheChosenFile)
{
    writeHistory({ record(QStringLiteral("second")), record(QStringLiteral("first")) });
    auto view = makeView();
    search(*view, QStringLiteral("first"));
    const QString path = m_temp.filePath(QStringLiteral("export.txt"));
    savePanel.setAnswer(path);
    click(view->exportButton());
    ASSERT_TRUE(runUntil([this] { return store().statusMessage().has_value(); }));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("History exported."));
    EXPECT_EQ(savePanel.proposedFileNames(), QStringList { QStringLiteral("Tovaly History.txt") });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every record, whatever the search.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), AppStore::historyExportText(store().history()));
}

TEST_F(TovHistoryViewTest, NewDictationAppearsAtTheTop)
{
    writeHistory({ record(QStringLiteral("older thought")) });
    auto view = makeView();
    dictateWithButton(QStringLiteral("fresh words"));
    ASSERT_EQ(store().history().size(), 2);
    EXPECT_EQ(view->cards().first()->record().id, store().history().first().id);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2 dictations"));
}

TEST_F(TovHistoryViewTest, LongHistoryMakesCardsAsTheListScrolls)
{
    writeHistory(numberedRecords(1200));
    auto view = makeView();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1200 dictations"));
    const qsizetype first = view->cards().size();
    EXPECT_GE(first, TovHistoryView::batchSize);
    EXPECT_LT(first, 1200);
    EXPECT_EQ(view->cards().first()->record().text, QStringLiteral("Thought number 1200"));

    TovPageFrame* frame = view.get();
    // Scrolling to the end makes the next cards, in history order.
    for (int batch = 1; batch <= 3; ++batch) {
        const qsizetype before = view->cards().size();
        // The new cards' layout reaches the scroll bar over a few passes.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum());
        QApplication::processEvents();
        ASSERT_GT(view->cards().size(), before);
    }
    for (qsizetype i = 0; i < view->cards().size(); ++i)
        ASSERT_EQ(view->cards().at(i)->record().id, store().history().at(i).id);
    // Scrolling back up makes nothing new.
    const qsizetype made = view->cards().size();
    frame->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(view->cards().size(), made);

    // A delete keeps the cards made so far.
    click(view->cards().first()->deleteButton());
    EXPECT_EQ(view->cards().size(), made - 1);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1199 dictations"));

    // A search narrows the list to its matches, in history order.
    search(*view, QStringLiteral("number 11"));
    EXPECT_EQ(view->filtered().size(), 111); // 11, 110-119 and 1100-1199
    EXPECT_EQ(view->filtered().first().text, QStringLiteral("Thought number 1199"));
}

} // namespace
