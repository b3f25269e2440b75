/*
 * Tests for the history page: the empty states and their wording, the count line, searching, what
 * each record card shows, copying, deleting one record or all of them after a confirmation,
 * exporting, and keyboard focus moving through the cards. Every test writes its history through
 * the fixture, then builds and shows the view with makeView. Interactions are followed by
 * ManualClock::settle or QApplication::processEvents, so that layout and queued work finish before
 * anything is checked. Long histories exercise the virtual list, which keeps cards only for the
 * records in view. For those, the shared expectCardsInView helper checks the card order, the card
 * sizes and the 14-pixel gaps.
 */
#include "views/TovHistoryView.h"

#include "ViewFixture.h"
#include "views/TovBorderedButtonStyle.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovEmptyState.h"
#include "views/TovLabel.h"
#include "views/TovPageFrame.h"
#include "views/TovRecordCard.h"
#include "views/TovSearchField.h"
#include "views/TovTextBlock.h"
#include "views/TovVirtualList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace {

class TovHistoryViewTest : public ViewFixture {
protected:
    // Builds the store before the view, because the view is constructed from store(). The tests
    // write their history before calling this. The view is shown at 900 by 700, so a long history
    // holds many more records than fit in view.
    std::unique_ptr<TovHistoryView> makeView()
    {
        makeStore();
        auto view = std::make_unique<TovHistoryView>(store());
        showAt(*view, QSize(900, 700));
        return view;
    }

    // Types the search; the page is laid out again before it is painted.
    static void search(TovHistoryView& view, const QString& text)
    {
        view.searchField()->setText(text);
        ManualClock::settle();
    }

    // Checks the no-cards state: the empty card is shown with the given icon and title, the count
    // line is hidden, and no record card exists. ASSERT on the card stops the helper early, so the
    // later checks never run against a hidden card.
    static void expectEmptyState(const TovHistoryView& view, const char* icon, const char* title)
    {
        ASSERT_TRUE(isShown(view.emptyCard()));
        EXPECT_EQ(view.emptyState()->icon(), QString::fromUtf8(icon));
        EXPECT_EQ(view.emptyState()->title(), QString::fromUtf8(title));
        EXPECT_FALSE(isShown(view.countLabel()));
        EXPECT_TRUE(view.cards().isEmpty());
    }

    // The cards cover the view, in history order, each as wide as the list,
    // as tall as its content and 14 below the one before.
    static void expectCardsInView(TovHistoryView& view)
    {
        // Only the records in view have cards, so the first card's record is looked up in the
        // filtered list. The later cards must then follow it one by one.
        const QList<TovRecordCard*> cards = view.cards();
        ASSERT_FALSE(cards.isEmpty());
        const qsizetype first = view.filtered().indexOf(cards.first()->record());
        ASSERT_GE(first, 0);
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const TovRecordCard* card = cards.at(i);
            ASSERT_TRUE(card->isVisible());
            ASSERT_EQ(card->record(), view.filtered().at(first + i));
            EXPECT_EQ(card->width(), view.recordList()->width());
            EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
            if (i > 0) {
                // QRect::bottom is top + height - 1, so the + 1 gives the pixel just below. For
                // example, a card at y 0 with height 100 has bottom 99, and the next card must
                // start at 100 + 14 = 114.
                EXPECT_EQ(card->y(), cards.at(i - 1)->geometry().bottom() + 1 + 14);
            }
        }
        // Nothing in view goes without its card.
        const QRect shown(view.recordList()->mapFrom(view.viewport(), QPoint(0, 0)), view.viewport()->size());
        // Unless the list starts at the very first record, the first card must reach the top of
        // the visible part. Unless it ends at the last record, the last card must reach the
        // bottom, so no gap in view is left without a card.
        EXPECT_TRUE(first == 0 || cards.first()->y() <= shown.top());
        EXPECT_TRUE(
            first + cards.size() == view.filtered().size() || cards.constLast()->geometry().bottom() >= shown.bottom());
    }

    // The texts of the records that pass the current search, in the view's order.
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
    // With no history there is nothing to export or delete. The options button itself stays
    // enabled.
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
    // Export and delete-all act on the whole history, not on the matches, so they stay enabled
    // when the search matches nothing.
    EXPECT_TRUE(view->exportButton()->isEnabled());
    EXPECT_TRUE(view->deleteAllAction()->isEnabled());

    // Clearing the field restores all three records and the count line, with no settle needed for
    // the filter itself.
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
    // The match ignores case: "BUY" finds both "Buy milk" and "buy bread", and they keep their
    // history order.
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
    // The text block shows the markup literally instead of rendering it.
    EXPECT_EQ(view->cards().at(2)->textBlock()->toPlainText(), QStringLiteral("<i>markup</i> stays"));
    // The date reads as the exported file writes it.
    const QString exported = AppStore::historyExportText({ store().history().first() });
    // The first line of the export text for a single record is compared with the card's date
    // label, so both use the same date format.
    EXPECT_EQ(exported.section(QLatin1Char('\n'), 0, 0), view->cards().first()->dateLabel()->text());
}

TEST_F(TovHistoryViewTest, RecordsSharingAnIdInAHandEditedLibraryEachHaveTheirCardAndAreSearched)
{
    TranscriptRecord apple = record(QStringLiteral("first apple"));
    TranscriptRecord banana = record(QStringLiteral("second banana"));
    // The two records share an id, as a hand-edited library might. Each must still get its own
    // card and be matched separately by the search.
    banana.id = apple.id;
    writeHistory({ apple, banana, record(QStringLiteral("third cherry")) });
    auto view = makeView();
    const QList<TovRecordCard*> cards = view->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards.at(0)->record().text, QStringLiteral("first apple"));
    EXPECT_EQ(cards.at(1)->record().text, QStringLiteral("second banana"));
    EXPECT_EQ(cards.at(2)->record().text, QStringLiteral("third cherry"));
    expectCardsInView(*view);

    search(*view, QStringLiteral("apple"));
    EXPECT_EQ(texts(*view), QStringList { QStringLiteral("first apple") });
    search(*view, QStringLiteral("banana"));
    EXPECT_EQ(texts(*view), QStringList { QStringLiteral("second banana") });
    ASSERT_EQ(view->cards().size(), 1);
    EXPECT_EQ(view->cards().first()->record().text, QStringLiteral("second banana"));
}

TEST_F(TovHistoryViewTest, CopyPutsTheWholeTextOnTheClipboard)
{
    const QString text = QStringLiteral("The whole\nmulti-line text");
    writeHistory({ record(text) });
    auto view = makeView();
    // Selecting all the text first shows that copy takes the record's whole text, not whatever is
    // selected.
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
    // A single delete removes the record at once: no confirmation is open and no status message is
    // set.
    EXPECT_FALSE(view->isConfirmingClear());
    EXPECT_EQ(texts(*view), (QStringList { QStringLiteral("keep me"), QStringLiteral("keep me too") }));
    // The record is removed from the store, not only hidden in the view.
    EXPECT_EQ(store().history().size(), 2);
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_EQ(view->cards().at(1)->record().text, QStringLiteral("keep me too"));
    EXPECT_FALSE(store().statusMessage().has_value());

    // Deleting the last match leaves the search with nothing to show.
    search(*view, QStringLiteral("too"));
    // Deleting the only match leaves the search active, so the search wording of the empty state
    // is shown rather than the no-history one.
    click(view->cards().first()->deleteButton());
    expectEmptyState(*view, "magnifyingglass", "No matching thoughts.");
}

TEST_F(TovHistoryViewTest, DeleteAllAsksFirst)
{
    writeHistory(numberedRecords(4));
    auto view = makeView();

    view->deleteAllAction()->trigger();
    ASSERT_TRUE(view->isConfirmingClear());
    TovConfirmationDialog* box = view->confirmation();
    EXPECT_EQ(box->text(), QStringLiteral("Delete all dictation history?"));
    EXPECT_EQ(
        box->informativeText(), QStringLiteral("This removes all saved dictations from Tovaly. This can’t be undone."));
    // The whole question is shown, and the action does not look like Cancel.
    ManualClock::settle();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete all dictation history?"));
    const QLabel* question = box->questionLabel();
    EXPECT_TRUE(question->isVisible());
    // The label is tall enough for its text at its width, and the question's advance fits the
    // width, so it is not clipped or elided.
    EXPECT_LE(question->heightForWidth(question->width()), question->height());
    EXPECT_LE(question->fontMetrics().horizontalAdvance(question->text()), question->width());
    // Samples the button's painted fill four pixels in from the left edge, halfway down, away from
    // the centred caption.
    const auto groundOf = [](QPushButton* button) {
        const QImage image = button->grab().toImage();
        return image.pixelColor(4, image.height() / 2);
    };
    EXPECT_EQ(groundOf(box->confirmButton()).rgb(), TovBorderedButtonStyle::destructiveRed().rgb());
    EXPECT_EQ(groundOf(box->cancelButton()).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(box->confirmButton()->text(), QStringLiteral("Delete all history"));
    // The buttons are found by object name. processEvents lets the work posted by the click run
    // before the view's state is checked.
    click(box->findChild<QPushButton*>(QStringLiteral("cancelDeleteAll")));
    QApplication::processEvents();
    EXPECT_FALSE(view->isConfirmingClear());
    // Cancel leaves all four records in place.
    EXPECT_EQ(store().history().size(), 4);

    view->deleteAllAction()->trigger();
    ASSERT_TRUE(view->isConfirmingClear());
    click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("confirmDeleteAll")));
    QApplication::processEvents();
    EXPECT_FALSE(view->isConfirmingClear());
    EXPECT_TRUE(store().history().isEmpty());
    // After the confirmed delete the page falls back to the no-history state, so both
    // whole-history actions are disabled again.
    expectEmptyState(*view, "clock", "A fresh start.");
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->deleteAllAction()->isEnabled());
}

TEST_F(TovHistoryViewTest, ExportWritesTheWholeHistoryToTheChosenFile)
{
    writeHistory({ record(QStringLiteral("second")), record(QStringLiteral("first")) });
    auto view = makeView();
    // The search narrows the view to one record, but the export below must still contain both.
    search(*view, QStringLiteral("first"));
    const QString path = m_temp.filePath(QStringLiteral("export.txt"));
    savePanel.setAnswer(path);
    click(view->exportButton());
    // The export finishes later than the click, so the test waits until a status message appears.
    ASSERT_TRUE(runUntil([this] { return store().statusMessage().has_value(); }));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("History exported."));
    // The save panel is offered one default file name.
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
    // The store lists its history newest first, and the view's first card follows it after a
    // dictation without being rebuilt by the test.
    dictateWithButton(QStringLiteral("fresh words"));
    ASSERT_EQ(store().history().size(), 2);
    EXPECT_EQ(view->cards().first()->record().id, store().history().first().id);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2 dictations"));
}

TEST_F(TovHistoryViewTest, LongHistoryHasCardsOnlyForTheRecordsInView)
{
    writeHistory(numberedRecords(1200));
    auto view = makeView();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1200 dictations"));
    // 1200 records, but fewer than 20 cards exist at a time, because the list keeps cards only for
    // the rows in view.
    EXPECT_LT(view->cards().size(), 20);
    // numberedRecords lists the newest first, so the top card shows the highest number.
    EXPECT_EQ(view->cards().first()->record().text, QStringLiteral("Thought number 1200"));
    expectCardsInView(*view);

    // At the end: the oldest record, on one of the few cards.
    scrollToEnd(*view);
    ASSERT_FALSE(view->cards().isEmpty());
    EXPECT_LT(view->cards().size(), 20);
    EXPECT_EQ(view->cards().constLast()->record().text, QStringLiteral("Thought number 1"));
    expectCardsInView(*view);
    // Back at the top: the newest again.
    view->verticalScrollBar()->setValue(0);
    ManualClock::settle();
    EXPECT_EQ(view->cards().first()->record().text, QStringLiteral("Thought number 1200"));
    expectCardsInView(*view);

    // A delete keeps the place.
    scrollToEnd(*view);
    // The scroll value at the end, kept so the position after the delete can be compared with it.
    const int end = view->verticalScrollBar()->value();
    // Deleting the bottom card removes "Thought number 1", the oldest. The count drops to 1199,
    // and "Thought number 2" becomes the last card.
    click(view->cards().constLast()->deleteButton());
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1199 dictations"));
    EXPECT_EQ(view->cards().constLast()->record().text, QStringLiteral("Thought number 2"));
    // The position may shift by up to 200 pixels as the list shrinks by one card, but it must not
    // jump back to the top.
    EXPECT_LE(std::abs(view->verticalScrollBar()->value() - end), 200);
    expectCardsInView(*view);

    // A search narrows the list to its matches, in history order.
    search(*view, QStringLiteral("number 11"));
    EXPECT_EQ(view->filtered().size(), 111); // 11, 110-119 and 1100-1199
    // Filtering keeps history order, so the newest match, 1199, comes first.
    EXPECT_EQ(view->filtered().first().text, QStringLiteral("Thought number 1199"));
    expectCardsInView(*view);
}

TEST_F(TovHistoryViewTest, TheTabKeyGoesFromCardToCardInHistoryOrderScrollingAsItGoes)
{
    writeHistory(numberedRecords(200));
    auto view = makeView();
    QApplication::setActiveWindow(view.get());
    // Each card offers a copy button and then a delete button. Starting on the top card's copy
    // button, each Tab should reach the next of these two.
    view->cards().first()->copyButton()->setFocus(Qt::TabFocusReason);
    // 30 records, two Tabs each, 60 presses in all. At step `record` the focus is expected on
    // "Thought number" 200 - record, which lies past the first screen, so the list has to scroll
    // and make new cards as the focus moves.
    for (int record = 0; record < 30; ++record) {
        for (const bool copy : { true, false }) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            const QList<TovRecordCard*> cards = view->cards();
            const auto card
                = std::find_if(cards.begin(), cards.end(), [&](TovRecordCard* c) { return c->isAncestorOf(focus); });
            ASSERT_NE(card, cards.end()) << "record " << record;
            EXPECT_EQ((*card)->record().text, QStringLiteral("Thought number %1").arg(200 - record));
            EXPECT_EQ(focus, copy ? (*card)->copyButton() : (*card)->deleteButton());
            // The focused button is in view.
            const QPoint inView = focus->mapTo(view->viewport(), QPoint(0, 0));
            EXPECT_GE(inView.y(), 0);
            EXPECT_LE(inView.y() + focus->height(), view->viewport()->height());
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focus, &tab);
            ManualClock::settle();
        }
    }
}

// Home, End, Page Up and Page Down cross a long history and take the focus
// with them, from a card and from the page's own buttons; the next Tab goes
// on from where the focus went.
TEST_F(TovHistoryViewTest, HomeEndAndPageKeysCarryTheFocusThroughALongHistory)
{
    writeHistory(numberedRecords(3000));
    auto view = makeView();
    QApplication::setActiveWindow(view.get());
    // Returns the text of the record whose card holds the focus, or an empty string if no card
    // holds it. It also checks that the focused widget lies fully inside the viewport.
    const auto focusedRecord = [&]() -> QString {
        QWidget* focus = QApplication::focusWidget();
        for (TovRecordCard* card : view->cards()) {
            if (focus && card->isAncestorOf(focus)) {
                const QPoint inView = focus->mapTo(view->viewport(), QPoint(0, 0));
                EXPECT_GE(inView.y(), 0);
                EXPECT_LE(inView.y() + focus->height(), view->viewport()->height());
                return card->record().text;
            }
        }
        return {};
    };
    // Takes the third space-separated word, the number in "Thought number N", as an int.
    const auto number = [](const QString& text) { return text.section(QLatin1Char(' '), 2, 2).toInt(); };

    // From the page's own button, End goes to the oldest record.
    QWidget* exportButton = view->exportButton();
    exportButton->setFocus(Qt::TabFocusReason);
    press(exportButton, Qt::Key_End);
    EXPECT_EQ(focusedRecord(), QStringLiteral("Thought number 1"));
    // Ctrl+Home from the oldest record goes back to the newest, 3000.
    press(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(focusedRecord(), QStringLiteral("Thought number 3000"));

    // Page Down moves on by about a view of records each time.
    int previous = 3000;
    for (int page = 0; page < 3; ++page) {
        press(QApplication::focusWidget(), Qt::Key_PageDown);
        const int now = number(focusedRecord());
        EXPECT_LT(now, previous);
        // Each Page Down moves the focus to an older record, at least two records further on.
        EXPECT_GE(previous - now, 2);
        previous = now;
    }
    // One Page Up goes back to a newer record than the last Page Down reached.
    press(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_GT(number(focusedRecord()), previous);
    press(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(focusedRecord(), QStringLiteral("Thought number 1"));
    // Tab goes on from there, not from the top.
    press(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_GE(number(focusedRecord()), 1);
    EXPECT_LE(number(focusedRecord()), 2);
}

TEST_F(TovHistoryViewTest, WhatIsInViewStaysPutWhileTheCardsAboveItAreMeasured)
{
    // Records of many lengths, so that the heights first guessed are off.
    QList<TranscriptRecord> records;
    // Record i has (i * 53) % 160 extra words. Since 53 and 160 share no factor, any 160 records
    // in a row all get different lengths, between 0 and 159 words, and the heights first estimated
    // for unmeasured cards are wrong.
    for (int i = 0; i < 400; ++i)
        records.append(
            record(QStringLiteral("Thought %1 ").arg(i) + QString(QStringLiteral("word ")).repeated((i * 53) % 160)));
    writeHistory(records);
    auto view = makeView();
    QScrollBar* bar = view->verticalScrollBar();
    // Starting halfway down means the cards above have not been measured yet, so scrolling up
    // measures them as it goes.
    bar->setValue(bar->maximum() / 2);
    ManualClock::settle();
    expectCardsInView(*view);

    // Each step up moves what is in view down by just that step.
    for (int step = 0; step < 20; ++step) {
        // The card is tracked by its record id, because after a scroll the card that shows that
        // record can be a different card or at another index.
        const TovRecordCard* card = view->cards().at(1);
        const QUuid id = card->record().id;
        const int before = card->mapTo(view->viewport(), QPoint(0, 0)).y();
        bar->setValue(bar->value() - 90);
        ManualClock::settle();
        const QList<TovRecordCard*> cards = view->cards();
        const auto same
            = std::find_if(cards.begin(), cards.end(), [&](TovRecordCard* c) { return c->record().id == id; });
        ASSERT_NE(same, cards.end());
        // After a 90-pixel scroll up, the same record must be exactly 90 pixels lower in the
        // viewport. Any correction made for the newly measured heights above must not move what is
        // already in view.
        EXPECT_EQ((*same)->mapTo(view->viewport(), QPoint(0, 0)).y(), before + 90) << "step " << step;
        expectCardsInView(*view);
    }
}

} // namespace
