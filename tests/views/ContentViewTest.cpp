/*
 * Widget tests of the main content window. Each test writes history if it needs it, then makes the
 * store and a ContentView shown at 1120 by 760, and drives the view by clicks, key presses and
 * store calls. The tests cover the sidebar's order, selection and history count, and a fresh page
 * view on each visit. They also cover focus rings and Tab stops, and the message banner's status,
 * error and failure states. Further tests check the status card's text and dot color, the light
 * palette on a dark desktop, and the microphone button keeping the focus through a dictation.
 */
#include "Screenshot.h"
#include "ViewFixture.h"
#include "views/ContentView.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovHistoryView.h"
#include "views/TovHomeView.h"
#include "views/TovMessageBanner.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovScratchpadView.h"
#include "views/TovSearchField.h"
#include "views/TovSidebarButton.h"
#include "views/TovSymbolView.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <QPainter>

namespace {

class ContentViewTest : public ViewFixture {
protected:
    // The view refers to the fixture's store, so it must be destroyed before destroyStore, as the
    // history count test does.
    std::unique_ptr<ContentView> makeView()
    {
        makeStore();
        auto view = std::make_unique<ContentView>(store());
        showAt(*view, QSize(1120, 760));
        return view;
    }
};

TEST_F(ContentViewTest, OpensOnHomeWithTheSidebarInPageOrder)
{
    auto view = makeView();
    EXPECT_EQ(view->page(), TovPage::home);
    EXPECT_NE(qobject_cast<TovHomeView*>(view->currentPageView()), nullptr);
    EXPECT_TRUE(view->sidebarButton(TovPage::home)->isSelected());

    QWidget* sidebar = view->findChild<QWidget*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->width(), ContentView::sidebarWidth);
    EXPECT_EQ(view->minimumSize(), QSize(900, 650));

    // The five workspace rows top to bottom, then the status card, then Settings.
    int previousBottom = 0;
    for (TovPage page : { TovPage::home, TovPage::history, TovPage::dictionary, TovPage::snippets,
             TovPage::scratchpad }) {
        TovSidebarButton* row = view->sidebarButton(page);
        // Each row is labelled with its page's raw value.
        EXPECT_EQ(row->text(), rawValue(page));
        EXPECT_GT(row->y(), previousBottom);
        previousBottom = row->geometry().bottom();
    }
    QWidget* card = view->findChild<QWidget*>(QStringLiteral("statusCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_GT(card->y(), previousBottom);
    EXPECT_GT(view->sidebarButton(TovPage::settings)->y(), card->geometry().bottom());
}

TEST_F(ContentViewTest, RowsSelectPagesAndAPageStartsAfreshEachTime)
{
    writeHistory({ record(QStringLiteral("first thought")) });
    auto view = makeView();

    click(view->sidebarButton(TovPage::history));
    ASSERT_EQ(view->page(), TovPage::history);
    auto* history = qobject_cast<TovHistoryView*>(view->currentPageView());
    ASSERT_NE(history, nullptr);
    // A search typed here is state that a reused page view would keep; the empty field after
    // returning shows that a new view was built.
    history->searchField()->setText(QStringLiteral("first"));

    click(view->sidebarButton(TovPage::settings));
    EXPECT_EQ(view->page(), TovPage::settings);
    EXPECT_TRUE(view->sidebarButton(TovPage::settings)->isSelected());
    EXPECT_FALSE(view->sidebarButton(TovPage::history)->isSelected());

    click(view->sidebarButton(TovPage::history));
    history = qobject_cast<TovHistoryView*>(view->currentPageView());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->searchField()->text(), QString());
    // A click on the selected row keeps it selected.
    click(view->sidebarButton(TovPage::history));
    EXPECT_TRUE(view->sidebarButton(TovPage::history)->isSelected());
}

// The controls of the window that draw a focus ring of their own.
QStringList ringed(const QWidget& view)
{
    QStringList names;
    // Sidebar rows are named by their text; plain buttons by accessible name plus text, so buttons
    // showing only an icon still get a name.
    for (const TovSidebarButton* row : view.findChildren<TovSidebarButton*>())
        if (row->showsFocusRing())
            names.append(row->text());
    for (const TovPlainButton* button : view.findChildren<TovPlainButton*>())
        if (button->showsFocusRing())
            names.append(button->accessibleName() + button->text());
    return names;
}

TEST_F(ContentViewTest, LeavingAPageWithTheFocusLeavesNoRingBehind)
{
    auto view = makeView();
    // The banner's dismiss button is in the window too.
    store().setStatusMessage(QStringLiteral("Copied to clipboard."));
    view->activateWindow();
    for (const TovPage page : { TovPage::history, TovPage::dictionary, TovPage::snippets }) {
        click(view->sidebarButton(page));
        QWidget* search = view->currentPageView()->findChild<TovSearchField*>();
        ASSERT_NE(search, nullptr);
        // Mouse focus on the search field, as a click gives it; the page that holds it is removed
        // when Home is clicked below.
        search->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(view->currentPageView()->isAncestorOf(view->focusWidget()));

        // The focus must move to the Home row with no ring anywhere, the banner's dismiss button
        // included.
        click(view->sidebarButton(TovPage::home));
        EXPECT_EQ(ringed(*view), QStringList()) << rawValue(page).toStdString();
        EXPECT_EQ(view->focusWidget(), view->sidebarButton(TovPage::home));
    }
    // The keyboard still brings the ring: Tab away and back.
    QWidget* home = view->sidebarButton(TovPage::home);
    // Tab then Backtab returns the focus to the Home row by keyboard, and exactly one ring,
    // Home's, is expected.
    press(home, Qt::Key_Tab);
    press(view->focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(view->focusWidget(), home);
    EXPECT_EQ(ringed(*view), QStringList { QStringLiteral("Home") });
}

TEST_F(ContentViewTest, TheSidebarLooksTheSameWhicheverPageIsShown)
{
    writeHistory(numberedRecords(3));
    auto view = makeView();
    QWidget* sidebar = view->findChild<QWidget*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    // The sidebar without the rows of `pages`, whose selection differs.
    auto drawn = [&](std::initializer_list<TovPage> pages) {
        // Settling first lets due clock work run, so each grab shows a settled sidebar.
        ManualClock::settle();
        QImage image = sidebar->grab().toImage();
        QPainter painter(&image);
        for (TovPage page : pages)
            painter.fillRect(view->sidebarButton(page)->geometry(), Qt::black);
        return image;
    };
    const QImage atHome = drawn({});
    for (TovPage page : allTovPages()) {
        // While the page is shown, all but the two rows whose selection
        // changed is drawn as on Home.
        const QImage others = drawn({ TovPage::home, page });
        view->setPage(page);
        EXPECT_EQ(drawn({ TovPage::home, page }), others) << rawValue(page).toStdString();
        // Back on Home, the whole sidebar is drawn exactly as before.
        view->setPage(TovPage::home);
        EXPECT_EQ(drawn({}), atHome) << rawValue(page).toStdString();
    }
}

TEST_F(ContentViewTest, ThePagesQuestionsAndMenusAreLightOnADarkDesktop)
{
    // The guard puts the desktop palette back even when an ASSERT ends the test early.
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
    auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });

    writeHistory(numberedRecords(3));
    auto view = makeView();
    // An ASSERT inside the lambda returns from the lambda only; the later checks still run.
    auto expectLight = [](const QWidget* window, const char* what) {
        ASSERT_NE(window, nullptr) << what;
        EXPECT_EQ(window->palette().color(QPalette::Window), TovPalette::canvas()) << what;
        EXPECT_EQ(window->palette().color(QPalette::WindowText), TovPalette::ink()) << what;
        EXPECT_EQ(window->palette().color(QPalette::ButtonText), TovPalette::ink()) << what;
    };

    view->setPage(TovPage::history);
    auto* history = qobject_cast<TovHistoryView*>(view->currentPageView());
    ASSERT_NE(history, nullptr);
    expectLight(history->optionsButton()->menu(), "history options");
    // Each confirmation is rejected after its check, so no dialog stays open for the next step.
    history->confirmClear();
    expectLight(history->confirmation(), "delete all history");
    history->confirmation()->reject();

    view->setPage(TovPage::scratchpad);
    auto* scratchpad = qobject_cast<TovScratchpadView*>(view->currentPageView());
    ASSERT_NE(scratchpad, nullptr);
    store().setScratchpad(QStringLiteral("some words"));
    scratchpad->confirmClear();
    expectLight(scratchpad->confirmation(), "clear scratchpad");
    scratchpad->confirmation()->reject();
}

TEST_F(ContentViewTest, HomeViewHistorySelectsTheHistoryRow)
{
    auto view = makeView();
    auto* viewHistory = view->currentPageView()->findChild<TovPlainButton*>(QStringLiteral("latestViewHistory"));
    click(viewHistory);
    // The Home page that asked goes once its click has been handled.
    QApplication::processEvents();
    EXPECT_EQ(view->page(), TovPage::history);
    EXPECT_TRUE(view->sidebarButton(TovPage::history)->isSelected());
    EXPECT_NE(qobject_cast<TovHistoryView*>(view->currentPageView()), nullptr);
}

TEST_F(ContentViewTest, HistoryRowCountsTheRecordsWithoutGrouping)
{
    // Expected count text per record count: none shows empty, and 1200 appears without a thousands
    // separator.
    const struct {
        int records;
        const char* count;
    } rows[] = { { 0, "" }, { 1, "1" }, { 1200, "1200" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.records);
        writeHistory(numberedRecords(row.records));
        auto view = makeView();
        EXPECT_EQ(view->sidebarButton(TovPage::history)->count(), QString::fromUtf8(row.count));
        // The view goes before the store it refers to. The next row then writes new history and
        // makes a fresh store.
        view.reset();
        destroyStore();
    }
}

TEST_F(ContentViewTest, HistoryCountFollowsTheStore)
{
    writeHistory(numberedRecords(2));
    auto view = makeView();
    EXPECT_EQ(view->sidebarButton(TovPage::history)->count(), QStringLiteral("2"));
    // The count follows deletion and clearing at once, with no events processed in between.
    store().deleteTranscript(store().history().first());
    EXPECT_EQ(view->sidebarButton(TovPage::history)->count(), QStringLiteral("1"));
    store().clearHistory();
    EXPECT_EQ(view->sidebarButton(TovPage::history)->count(), QString());
}

TEST_F(ContentViewTest, ErrorBannerHidesTheStatusUntilDismissed)
{
    auto view = makeView();
    TovMessageBanner* banner = view->banner();
    EXPECT_FALSE(isShown(banner));

    store().setStatusMessage(QStringLiteral("Copied to clipboard."));
    ASSERT_TRUE(isShown(banner));
    EXPECT_FALSE(banner->isError());
    EXPECT_EQ(banner->message(), QStringLiteral("Copied to clipboard."));

    store().setErrorMessage(QStringLiteral("Export failed: disk full"));
    EXPECT_TRUE(banner->isError());
    EXPECT_EQ(banner->message(), QStringLiteral("Export failed: disk full"));

    // Dismissing the error clears only the error, and the status underneath shows again. The
    // second dismiss clears the status and hides the banner.
    click(banner->dismissButton());
    EXPECT_FALSE(store().errorMessage().has_value());
    ASSERT_TRUE(isShown(banner));
    EXPECT_FALSE(banner->isError());
    EXPECT_EQ(banner->message(), QStringLiteral("Copied to clipboard."));

    click(banner->dismissButton());
    EXPECT_FALSE(store().statusMessage().has_value());
    EXPECT_FALSE(isShown(banner));
}

// A hot key that could not be registered is not good news: the banner shows
// it as a failure, never with the check mark of a success.
TEST_F(ContentViewTest, AHotKeyThatCouldNotBeRegisteredIsShownAsAFailure)
{
    // 10 is the failing grab status here; the next test sets 0 for a shortcut that registers.
    desktop.hotkey.grabStatus = 10;
    auto view = makeView();
    TovMessageBanner* banner = view->banner();
    ASSERT_TRUE(isShown(banner));
    EXPECT_FALSE(banner->isError());
    EXPECT_TRUE(banner->isFailure());
    EXPECT_TRUE(banner->message().startsWith(QStringLiteral("Could not register")));
    auto* icon = banner->findChild<TovSymbolView*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->symbol(), QStringLiteral("exclamationmark.circle"));
    EXPECT_EQ(icon->color(), TovPalette::failureText());

    // The next status reports a success again.
    store().setStatusMessage(QStringLiteral("Copied to clipboard."));
    EXPECT_FALSE(banner->isFailure());
    EXPECT_EQ(icon->symbol(), QStringLiteral("checkmark.circle"));
}

// Without the hot key, nothing in the window offers it: the sidebar and Home
// point at the microphone button instead.
TEST_F(ContentViewTest, WithoutTheHotKeyTheWindowOffersOnlyTheButton)
{
    // Each round makes a new store and a view on the stack. The view is destroyed at the end of
    // the round, before the next makeStore replaces the store it refers to.
    for (const bool registered : { true, false }) {
        SCOPED_TRACE(registered);
        desktop.hotkey.grabStatus = registered ? 0 : 10;
        makeStore();
        ContentView view(store());
        showAt(view, QSize(1120, 760));
        auto* state = view.findChild<QLabel*>(QStringLiteral("statusText"));
        auto* shortcut = view.findChild<QLabel*>(QStringLiteral("statusShortcut"));
        auto* idle = view.findChild<QLabel*>(QStringLiteral("idleHint"));
        ASSERT_TRUE(state && shortcut && idle);
        EXPECT_EQ(state->text(), registered ? "Ready when you are" : "Shortcut unavailable");
        EXPECT_EQ(shortcut->text(), registered ? "Hold Ctrl Alt Space" : "Use the microphone on Home");
        EXPECT_EQ(view.statusDotColor(), registered ? TovPalette::successText() : TovPalette::failureText());
        EXPECT_EQ(idle->text(), registered ? "Click to start, or hold" : "Click to start");
        QStringList shown;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (isShown(label))
                shown << label->text();
        }
        // The key caps use double spaces, so they are told apart from the status card's
        // single-spaced shortcut text.
        EXPECT_EQ(shown.contains("Ctrl  Alt  Space"), registered);
        EXPECT_EQ(shown.contains("Hold a shortcut. Speak. Release to paste."), registered);
        view.setPage(TovPage::history);
        auto* empty = view.currentPageView()->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text().contains("Control Alt Space"), registered);
        // Settings' "Hold to talk" shows the keys only beside a shortcut that works.
        view.setPage(TovPage::settings);
        // Lets queued work of the newly shown settings page run before its labels are checked.
        QApplication::processEvents();
        QStringList settingsShown;
        for (const QLabel* label : view.currentPageView()->findChildren<QLabel*>()) {
            if (isShown(label))
                settingsShown << label->text();
        }
        EXPECT_EQ(settingsShown.contains("Ctrl  Alt  Space"), registered);
    }
}

TEST_F(ContentViewTest, EmptyErrorStillShowsTheRedBanner)
{
    auto view = makeView();
    // An empty error is still an error: the optional holds an empty string, so the banner, its red
    // state and the dismiss button all show.
    store().setErrorMessage(QString());
    ASSERT_TRUE(isShown(view->banner()));
    EXPECT_TRUE(view->banner()->isError());
    EXPECT_EQ(view->banner()->message(), QString());
    EXPECT_TRUE(isShown(view->banner()->dismissButton()));
    EXPECT_EQ(view->banner()->dismissButton()->accessibleName(), QStringLiteral("Dismiss message"));
}

TEST_F(ContentViewTest, NewMessageReplacesTheShownOneAndMarkupStaysText)
{
    auto view = makeView();
    store().setStatusMessage(QStringLiteral("first"));
    store().setStatusMessage(QStringLiteral("<b>second</b>"));
    auto* label = view->banner()->findChild<QLabel*>(QStringLiteral("bannerMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("<b>second</b>"));
    // Plain text, so the markup is shown literally rather than rendered bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Clearing the status with nullopt hides the banner when no error is set.
    store().setStatusMessage(std::nullopt);
    EXPECT_FALSE(isShown(view->banner()));
}

TEST_F(ContentViewTest, StatusCardFollowsTheRecording)
{
    auto view = makeView();
    auto* text = view->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Ready when you are"));
    EXPECT_EQ(view->statusDotColor(), TovPalette::successText());
    auto* shortcut = view->findChild<QLabel*>(QStringLiteral("statusShortcut"));
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->text(), QStringLiteral("Hold Ctrl Alt Space"));

    clickRecord();
    ASSERT_TRUE(store().isRecording());
    EXPECT_EQ(text->text(), QStringLiteral("Listening to you"));
    EXPECT_EQ(view->statusDotColor(), TovPalette::accent());

    // Cancelling returns the card to ready at once, without processing events.
    store().cancelRecording();
    EXPECT_EQ(text->text(), QStringLiteral("Ready when you are"));
}

} // namespace

namespace {

// A stop of the Tab key that the user can see and use: a button, a field or
// a picker. A scrolling area or a read-only text is none.
bool isControl(const QWidget* widget)
{
    // A read-only text edit is no stop; an editable one is.
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

TEST_F(ContentViewTest, TabStopsOnlyAtControlsOnEveryPage)
{
    writeHistory({ record(QStringLiteral("first thought")) });
    auto view = makeView();
    view->activateWindow();
    for (const TovPage page : allTovPages()) {
        view->setPage(page);
        QApplication::processEvents();
        // 100 is a cap on the walk from the Home row; the check below expects every page to stay
        // under it.
        const QList<QWidget*> stops = tabStops(view.get(), view->sidebarButton(TovPage::home), 100);
        for (const QWidget* focus : stops) {
            EXPECT_TRUE(isControl(focus)) << rawValue(page).toStdString() << ": a stop at "
                                          << focus->metaObject()->className() << " "
                                          << focus->objectName().toStdString();
        }
        EXPECT_LT(stops.size(), 100) << rawValue(page).toStdString();
    }
    // On Home the key goes from the Settings row straight to the microphone.
    view->setPage(TovPage::home);
    view->sidebarButton(TovPage::settings)->setFocus(Qt::TabFocusReason);
    press(view->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(view->focusWidget()->objectName(), QStringLiteral("microphoneButton"));
    saveScreenshot(*view, QStringLiteral("home-tab-from-settings"));
}

} // namespace

namespace {

// The microphone button keeps the keyboard focus through a whole dictation:
// Space starts, Space finishes, and the focus is on it again at the end
// (not on "View history", which a second Space would press, nor on the
// banner's dismiss button).
TEST_F(ContentViewTest, TheMicrophoneKeepsTheFocusFromStartToFinish)
{
    auto view = makeView();
    view->activateWindow();
    pieceText = QStringLiteral("hello world");
    QWidget* microphone = view->currentPageView()->findChild<QWidget*>(QStringLiteral("microphoneButton"));
    ASSERT_NE(microphone, nullptr);
    // Tab focus on the Settings row; the previous test shows that Tab then reaches the microphone.
    view->sidebarButton(TovPage::settings)->setFocus(Qt::TabFocusReason);
    press(view->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(view->focusWidget(), microphone);

    press(microphone, Qt::Key_Space);
    EXPECT_EQ(view->focusWidget(), microphone);
    runUntilIdle();
    ASSERT_TRUE(store().isRecording());
    EXPECT_EQ(view->focusWidget(), microphone);
    capture();
    showLiveText(QStringLiteral("hello"));

    // Holding the pieces keeps the final pass waiting, so the busy state can be checked before
    // transcribeHeldPieces lets it finish.
    holdPieces = true;
    press(view->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(store().isBusy());
    EXPECT_EQ(view->page(), TovPage::home);
    holdPieces = false;
    transcribeHeldPieces();
    ASSERT_FALSE(store().isBusy());
    ASSERT_TRUE(store().hasCompletedTranscript());
    EXPECT_EQ(view->page(), TovPage::home);
    EXPECT_EQ(view->focusWidget(), microphone);
    EXPECT_TRUE(microphone->hasFocus());
}

} // namespace

namespace {

// With a language chosen whose recognition is not installed, the sidebar
// does not say it is ready.
TEST_F(ContentViewTest, TheSidebarIsNotReadyWithALanguageThatIsNotInstalled)
{
    // fr-FR is marked unsupported before the store is made, and the chosen language starts as one
    // that is supported.
    recognition.setUnsupportedLocales({ QStringLiteral("fr-FR") });
    auto view = makeView();
    auto* state = view->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("Ready when you are"));
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("fr-FR");
    store().setSettings(settings);
    // The status card changes as soon as the settings change, with no events processed.
    EXPECT_EQ(state->text(), QStringLiteral("Language not installed"));
    EXPECT_EQ(view->statusDotColor(), TovPalette::failureText());
    // en-GB is not in the unsupported list, so the card returns to ready.
    settings.languageIdentifier = QStringLiteral("en-GB");
    store().setSettings(settings);
    EXPECT_EQ(state->text(), QStringLiteral("Ready when you are"));
    EXPECT_EQ(view->statusDotColor(), TovPalette::successText());
}

} // namespace
