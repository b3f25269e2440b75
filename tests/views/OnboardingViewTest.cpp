/*
 * Drives the setup walkthrough over the store and the fixture's microphone, speech and desktop
 * objects. Each test makes the store, shows an OnboardingView, then changes the store's step or a
 * permission status and checks the counter, pills, pages, action bar and failure banner. Time
 * moves only through desktop.clock.advance and ManualClock::settle, so the permission reads can be
 * counted exactly. The fixture clears the completion key before any store exists, so every store
 * made here starts with the walkthrough presented. Several tests also save screenshots of what
 * they check.
 */
#include "views/OnboardingView.h"

#include "Screenshot.h"
#include "ViewFixture.h"
#include "shell/MainWindow.h"
#include "shell/SetupSheet.h"
#include "views/PermissionActionBar.h"
#include "views/PermissionPanelIllustration.h"
#include "views/TovGround.h"
#include "views/TovLabel.h"
#include "views/TovMessageBanner.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovRowOrColumnLayout.h"
#include "views/TovSymbolView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

using namespace std::chrono_literals;

namespace {

class OnboardingViewTest : public ViewFixture {
protected:
    // Runs before every makeStore call in the test bodies, so the store reads firstLaunch without
    // the key.
    OnboardingViewTest()
    {
        // The walkthrough is due at this launch.
        firstLaunch->remove(QStringLiteral("Tovaly.didCompleteSetup"));
    }

    // Shows the view and runs events before returning, so the read made on showing and the first
    // layout have already happened when the test looks.
    std::unique_ptr<OnboardingView> makeView()
    {
        makeStore();
        auto view = std::make_unique<OnboardingView>(store());
        view->show();
        QApplication::processEvents();
        return view;
    }

    // Counts the store's permission reads.
    void countRefreshes()
    {
        // The tests count one emission per read even when nothing changed: after the badge turns
        // green, 3000 ms bring three more.
        QObject::connect(&store(), &AppStore::speechPermissionTextChanged, [this] { ++refreshes; });
    }

    // Collects the whole text of every QLabel at any depth below the page, so the contains checks
    // match complete label texts, not parts of them.
    static QStringList texts(const QWidget* page)
    {
        QStringList all;
        for (const QLabel* label : page->findChildren<QLabel*>())
            all.append(label->text());
        return all;
    }

    int refreshes = 0;
};

} // namespace

TEST_F(OnboardingViewTest, EachStepShowsItsCounterPillButtonsAndPermissionControls)
{
    auto view = makeView();
    ASSERT_TRUE(store().isSetupPresented());
    EXPECT_EQ(OnboardingView::steps(), (QStringList { "Welcome", "Microphone", "Speech", "Pasting", "Try it" }));

    // For each step: the counter text, whether Back is shown, the main button's title, whether the
    // permission bar is shown, and the objectName of the page. Microphone and speech share
    // "permissionPage".
    struct Expected {
        const char* counter;
        bool back;
        const char* main;
        bool bar;
        const char* page;
    } const expected[] = {
        { "1 of 5", false, "Continue", false, "welcomePage" },
        { "2 of 5", true, "Continue", true, "permissionPage" },
        { "3 of 5", true, "Continue", true, "permissionPage" },
        { "4 of 5", true, "Continue", true, "accessibilityPage" },
        { "5 of 5", true, "Start using Tovaly", false, "practicePage" },
    };
    // Walks forward by clicking the main button on steps 0 to 3. Step 4 gets no click, so the loop
    // ends on the last step.
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view->step(), step);
        EXPECT_EQ(view->counterLabel()->text(), expected[step].counter);
        EXPECT_EQ(isShown(view->backButton()), expected[step].back);
        EXPECT_EQ(view->mainButton()->text(), expected[step].main);
        // Its title is set like Back's; only its ground differs.
        EXPECT_EQ(view->mainButton()->font(), view->backButton()->font());
        EXPECT_EQ(isShown(view->permissionControls()), expected[step].bar);
        EXPECT_EQ(view->page()->objectName(), expected[step].page);
        // Exactly one pill, the current one, is highlighted; earlier and later look alike.
        for (int i = 0; i < 5; ++i) {
            TovGround* pill = view->pills().at(i);
            EXPECT_EQ(pill->color(), i == step ? TovPalette::accent() : TovPalette::sidebar()) << i;
            // All five pills are within one pixel of the first pill's width.
            EXPECT_NEAR(pill->width(), view->pills().at(0)->width(), 1);
        }
        saveScreenshot(*view, QStringLiteral("walkthrough-step-%1").arg(step + 1));
        if (step < 4)
            click(view->mainButton());
    }
    // Back walks down again.
    click(view->backButton());
    // From step 4, Back lands on the pasting step, number 3.
    EXPECT_EQ(store().setupStep(), SetupStep::accessibility);

    // The last step's button ends the walkthrough for good.
    view->setStep(4);
    // On the last step the main button finishes setup and records completion in firstLaunch.
    click(view->mainButton());
    EXPECT_FALSE(store().isSetupPresented());
    EXPECT_TRUE(firstLaunch->value(QStringLiteral("Tovaly.didCompleteSetup")).toBool());
}

TEST_F(OnboardingViewTest, SetUpLaterEndsTheWalkthroughFromAnyStep)
{
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        // Each pass clears the key and builds a fresh store and view, so every step starts with
        // the walkthrough presented.
        firstLaunch->remove(QStringLiteral("Tovaly.didCompleteSetup"));
        auto view = makeView();
        view->setStep(step);
        EXPECT_EQ(view->setUpLaterButton()->text(), "Set up later");
        click(view->setUpLaterButton());
        EXPECT_FALSE(store().isSetupPresented());
        EXPECT_TRUE(firstLaunch->value(QStringLiteral("Tovaly.didCompleteSetup")).toBool());
        // The view is destroyed before its store, so it never holds a store that is gone.
        view.reset();
        destroyStore();
    }
}

TEST_F(OnboardingViewTest, FollowsTheStoresStepAndShowsWelcomeForANumberThatNamesNoStep)
{
    auto view = makeView();
    // Only the store's step changes here; the view follows it without being told.
    store().setSetupStep(SetupStep::speech);
    EXPECT_EQ(view->counterLabel()->text(), "3 of 5");
    EXPECT_TRUE(texts(view->page()).contains("Let this computer turn speech into text."));

    // Valid steps run 0 to 4, so 5, -1 and 42 name none. setStep(2) comes first, so the fall-back
    // to welcome shows as a change rather than a step left where it was.
    for (int number : { 5, -1, 42 }) {
        view->setStep(2);
        view->setStep(number);
        EXPECT_EQ(store().setupStep(), SetupStep::welcome) << number;
        EXPECT_EQ(view->page()->objectName(), "welcomePage");
    }
}

TEST_F(OnboardingViewTest, PermissionPagesSayTheirOwnHints)
{
    auto view = makeView();
    const std::pair<SetupStep, const char*> hints[] = {
        { SetupStep::microphone,
            "If Tovaly hears nothing, open Settings → Sound, choose your microphone as the input and check that it is "
            "not muted." },
        { SetupStep::speech,
            "Recognition uses the speech model installed on this computer. If dictation fails, check the microphone "
            "in Settings → Sound." },
        { SetupStep::accessibility,
            "Automatic pasting works in an X11 session, where your desktop lets Tovaly paste without asking. Under "
            "Wayland, Tovaly copies and you paste." },
    };
    for (const auto& [step, text] : hints) {
        store().setSetupStep(step);
        auto* hint = view->page()->findChild<QLabel*>(QStringLiteral("permissionHint"));
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->wordWrap());
        EXPECT_EQ(hint->text(), QString::fromUtf8(text));
        // What holds on Linux: no privacy list, no rebuilt copy to allow again.
        for (const QString& label : texts(view->page())) {
            EXPECT_FALSE(label.contains("Privacy & Security")) << label.toStdString();
            EXPECT_FALSE(label.contains("rebuild")) << label.toStdString();
        }
    }
    // The pasting step's title is checked on a page built after the loop.
    store().setSetupStep(SetupStep::accessibility);
    EXPECT_TRUE(texts(view->page()).contains("Put the words at your cursor."));
}

// Every line of a permission step tells what holds on this desktop: an
// allowed permission is not asked for, a settings page with a switch for
// Tovaly is drawn only where one grants the permission, and a settings page
// is offered only where the desktop has one.
TEST_F(OnboardingViewTest, EveryLineOfAPermissionStepSaysWhatHoldsNow)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    // A null asks means the step has no ask line to check. open is the settings button's title,
    // which is checked even while the button is hidden.
    const struct {
        SetupStep step;
        const char* asks;
        const char* open;
        // Whether a switch in the settings grants it, while it is missing.
        bool switchGrants;
        // Whether a settings page does anything for it.
        bool settingsHelp;
    } steps[] = {
        { SetupStep::microphone, "Click Allow microphone", "Open Sound settings", true, true },
        { SetupStep::speech, "Click Allow Speech Recognition", "Open Sound settings", false, true },
        { SetupStep::accessibility, nullptr, "Open Accessibility settings", false, false },
    };
    // 3 steps × allowed or not × settings page or not gives 12 cases.
    for (const auto& row : steps) {
        for (const bool allowed : { true, false }) {
            for (const bool page : { true, false }) {
                SCOPED_TRACE(QStringLiteral("step %1, allowed %2, settings page %3")
                                 .arg(rawValue(row.step))
                                 .arg(allowed)
                                 .arg(page)
                                 .toStdString());
                // Every permission gets the same answer in a case, so the shown step's answer is
                // the one set here.
                const AuthorizationStatus status = allowed ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
                microphone.setStatus(status);
                speech.setStatus(status);
                desktop.accessibility.trusted = allowed;
                desktop.settingsPanes.exists = page;
                // Going through welcome makes each case enter row.step anew, even when the
                // previous case ended on that step.
                store().setSetupStep(SetupStep::welcome);
                store().setSetupStep(row.step);
                // The poll brings a change while the step is shown.
                store().refreshPermissions();

                // The page's detail label is read without a null check, so every step's page must
                // have one.
                const QString detail = view->page()->findChild<QLabel*>(QStringLiteral("pageDetail"))->text();
                if (row.asks)
                    EXPECT_EQ(detail.contains(QString::fromUtf8(row.asks)), !allowed) << detail.toStdString();
                EXPECT_EQ(bar->requestButton()->text() == "Already allowed", allowed);
                auto* picture = view->page()->findChild<PermissionPanelIllustration*>();
                // Only the microphone row has switchGrants, so of the 12 cases the illustration
                // appears in one: microphone, not allowed, with a settings page.
                EXPECT_EQ(picture != nullptr, row.switchGrants && !allowed && page);
                if (picture) {
                    EXPECT_EQ(picture->title(), "Microphone");
                    EXPECT_EQ(picture->sidebarText(), "Sound");
                }
                // Shown only for microphone and speech, and only when a settings page exists.
                EXPECT_EQ(isShown(bar->openSettingsButton()), page && row.settingsHelp);
                EXPECT_EQ(bar->openSettingsButton()->text(), row.open);
                for (const QString& label : texts(view.get())) {
                    EXPECT_FALSE(label.contains("no settings page")) << label.toStdString();
                    if (allowed)
                        EXPECT_FALSE(label.contains("choose Allow")) << label.toStdString();
                }
            }
        }
    }
}

// The permission pages follow the store: granted elsewhere, the page no
// longer asks.
TEST_F(OnboardingViewTest, APermissionGrantedWhileShownChangesItsPage)
{
    makeStore();
    // The microphone is denied before the view is built, so the first page shows the illustration.
    microphone.setStatus(AuthorizationStatus::denied);
    store().setSetupStep(SetupStep::microphone);
    OnboardingView view(store());
    view.show();
    QApplication::processEvents();
    EXPECT_NE(view.page()->findChild<PermissionPanelIllustration*>(), nullptr);

    microphone.setStatus(AuthorizationStatus::authorized);
    // One second brings the next read, and the page drops the illustration without being told.
    desktop.clock.advance(1s);
    EXPECT_EQ(view.page()->findChild<PermissionPanelIllustration*>(), nullptr);
    EXPECT_EQ(view.page()->findChild<QLabel*>(QStringLiteral("pageDetail"))->text(),
        "Your microphone is ready: Tovaly records only while you dictate.");
}

// On a first launch the walkthrough covers the main window: a failure that
// its banner reports shows in the walkthrough too, and the practice page does
// not offer a shortcut that could not be registered.
TEST_F(OnboardingViewTest, AFailureBehindTheWalkthroughShowsInIt)
{
    // Set before makeView, so registering the hot key fails when the store is made, as the banner
    // checks below show.
    desktop.hotkey.grabStatus = 10;
    auto view = makeView();
    TovMessageBanner* failure = view->failureBanner();
    ASSERT_TRUE(isShown(failure));
    EXPECT_TRUE(failure->isFailure());
    EXPECT_TRUE(failure->message().startsWith("Could not register Control–Alt–Space"));
    view->setStep(4);
    QStringList all = texts(view->page());
    // With no hot key, the practice page falls back to the microphone on Home.
    EXPECT_FALSE(all.contains("Hold Control + Alt + Space and speak"));
    EXPECT_FALSE(all.contains("Hold. Speak. Release."));
    EXPECT_TRUE(all.contains("Click the microphone on Home and speak"));

    // Dismissed here, it is dismissed in the store; a success shows nothing
    // here, an error does.
    click(failure->dismissButton());
    // Dismissing the banner clears the store's message to nullopt, not just the widget.
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_FALSE(isShown(failure));
    // A plain status message, such as the clipboard note, leaves the banner hidden. Only the error
    // message below shows it.
    store().setStatusMessage(QStringLiteral("Copied to clipboard."));
    EXPECT_FALSE(isShown(failure));
    store().setErrorMessage(QStringLiteral("Could not save the library: full"));
    ASSERT_TRUE(isShown(failure));
    EXPECT_EQ(failure->message(), "Could not save the library: full");
}

TEST_F(OnboardingViewTest, WithTheHotKeyThePracticePageOffersIt)
{
    auto view = makeView();
    EXPECT_FALSE(isShown(view->failureBanner()));
    view->setStep(4);
    const QStringList all = texts(view->page());
    EXPECT_TRUE(all.contains("Hold Control + Alt + Space and speak"));
    EXPECT_TRUE(all.contains("Hold. Speak. Release."));
}

TEST_F(OnboardingViewTest, ReadsThePermissionsAtOnceAndEverySecondWhileShown)
{
    makeStore();
    // Counting starts before the view exists, so reads made while building the store count toward
    // before.
    countRefreshes();
    microphone.setStatus(AuthorizationStatus::denied);
    store().setSetupStep(SetupStep::practice);
    OnboardingView view(store());
    EXPECT_FALSE(view.isPolling());
    const int before = refreshes;

    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(view.isPolling());
    // Showing triggers one read at once, before any time passes.
    EXPECT_EQ(refreshes, before + 1);
    ASSERT_EQ(view.badges().size(), 3);
    EXPECT_EQ(view.badges().at(0).symbol->symbol(), "circle");
    EXPECT_EQ(view.badges().at(0).text->palette().color(QPalette::WindowText), TovPalette::muted());

    // Granted elsewhere: the badge turns green at the next second.
    microphone.setStatus(AuthorizationStatus::authorized);
    // Trace: one read on showing, none by 999 ms, the second at 1000 ms, then three more by 4000
    // ms, giving before + 5.
    desktop.clock.advance(999ms);
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_EQ(view.badges().at(0).symbol->symbol(), "circle");
    desktop.clock.advance(1ms);
    EXPECT_EQ(refreshes, before + 2);
    EXPECT_EQ(view.badges().at(0).symbol->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(view.badges().at(0).text->palette().color(QPalette::WindowText), TovPalette::successText());
    desktop.clock.advance(3000ms);
    EXPECT_EQ(refreshes, before + 5);

    // Off screen, no more reads.
    view.hide();
    EXPECT_FALSE(view.isPolling());
    desktop.clock.advance(5000ms);
    EXPECT_EQ(refreshes, before + 5);
}

// Tab leaves the practice field, as it leaves every other field, and types
// nothing.
TEST_F(OnboardingViewTest, TabMovesOnFromThePracticeField)
{
    auto view = makeView();
    view->setStep(4);
    QPlainTextEdit* field = view->practiceField();
    ASSERT_NE(field, nullptr);
    // The window must be active for setFocus to take and for hasFocus to report it.
    QApplication::setActiveWindow(view.get());
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->hasFocus());
    // As the keyboard sends it: with its character.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(field, &tab);
    EXPECT_FALSE(field->hasFocus());
    // The field stays empty, so the tab character carried by the event was not inserted.
    EXPECT_EQ(field->toPlainText(), QString());
}

TEST_F(OnboardingViewTest, ThePracticeTextLastsWhileShownAndIsEmptyWhenShownAnew)
{
    auto view = makeView();
    view->setStep(4);
    ASSERT_NE(view->practiceField(), nullptr);
    EXPECT_EQ(view->practiceField()->accessibleName(), "Practice dictation text field");
    view->practiceField()->setPlainText(QStringLiteral("testing one two"));
    EXPECT_EQ(view->practice(), "testing one two");

    // The field exists only while the practice page is shown, yet its text returns with the page,
    // so the view keeps the text itself.
    view->setStep(1);
    EXPECT_EQ(view->practiceField(), nullptr);
    view->setStep(4);
    EXPECT_EQ(view->practiceField()->toPlainText(), "testing one two");

    // A new showing clears the practice text.
    view->hide();
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->practice(), QString());
    EXPECT_EQ(view->practiceField()->toPlainText(), QString());
    // Never written anywhere.
    store().save();
    EXPECT_FALSE(readLibrary().contains("testing one two"));
}

TEST_F(OnboardingViewTest, TheSizeFollowsTheScreenAndHasAMinimum)
{
    // The rows agree with width = min(860, w − 60) and height = min(760, h − 80), with a floor of
    // 560 × 480. For example 900 × 800 gives 840 × 720, and 400 × 300 gives the floor. No area
    // gives 860 × 760.
    const std::pair<std::optional<QSize>, QSize> sizes[] = {
        { std::nullopt, QSize(860, 760) },
        { QSize(1920, 1050), QSize(860, 760) },
        { QSize(920, 840), QSize(860, 760) },
        { QSize(1280, 720), QSize(860, 640) },
        { QSize(900, 800), QSize(840, 720) },
        { QSize(640, 560), QSize(580, 480) },
        { QSize(400, 300), QSize(560, 480) },
        { QSize(0, 0), QSize(560, 480) },
        { QSize(-10, -10), QSize(560, 480) },
    };
    // A missing area is labelled -1 in the failure message.
    for (const auto& [area, size] : sizes)
        EXPECT_EQ(OnboardingView::guideSize(area), size) << (area ? area->width() : -1);

    auto view = makeView();
    // The size for the screen it is on (under CTest a 1920 × 1080 one: 860 × 760).
    ASSERT_NE(view->screen(), nullptr);
    EXPECT_EQ(view->size(), OnboardingView::guideSize(view->screen()->availableGeometry().size()));
    // Equal minimum and maximum sizes mean the walkthrough has a fixed size.
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
}

TEST_F(OnboardingViewTest, TheActionBarOpensTheStepsPaneAndShowsTheApplication)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    const struct {
        SetupStep step;
        const char* open;
        const char* request;
        PrivacyPane pane;
    } rows[] = {
        { SetupStep::microphone, "Open Sound settings", "Allow microphone", PrivacyPane::microphone },
        { SetupStep::speech, "Open Sound settings", "Allow Speech Recognition", PrivacyPane::speech },
    };
    // Every permission is denied and read once, so both rows start from Waiting for your
    // permission.
    microphone.setStatus(AuthorizationStatus::denied);
    speech.setStatus(AuthorizationStatus::denied);
    desktop.accessibility.trusted = false;
    store().refreshPermissions();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.open);
        store().setSetupStep(row.step);
        ASSERT_TRUE(isShown(bar));
        EXPECT_EQ(bar->openSettingsButton()->text(), row.open);
        EXPECT_EQ(bar->requestButton()->text(), row.request);
        EXPECT_TRUE(bar->requestButton()->isEnabled());
        EXPECT_EQ(bar->statusText()->text(), "Waiting for your permission");
        EXPECT_EQ(bar->statusSymbol()->symbol(), "circle");
        EXPECT_EQ(bar->statusSymbol()->color(), TovPalette::muted());
        click(bar->openSettingsButton());
        EXPECT_EQ(desktop.settingsPanes.openedPanes.last(), row.pane);
        EXPECT_FALSE(isShown(bar->noSettingsNote()));
    }

    // A settings page that does not open: said under the buttons, until the step changes.
    desktop.settingsPanes.opens = false;
    // The loop ended on speech, so this is the Sound settings button, matching the note's text.
    click(bar->openSettingsButton());
    ASSERT_TRUE(isShown(bar->noSettingsNote()));
    EXPECT_EQ(bar->noSettingsNote()->text(), "The Sound settings could not be opened.");
    // Any change of step, here speech to microphone, hides the note again.
    store().setSetupStep(SetupStep::microphone);
    EXPECT_FALSE(isShown(bar->noSettingsNote()));

    EXPECT_EQ(bar->revealButton()->text(), "Show this app in Files");
    click(bar->revealButton());
    // Reveals the running program's own file path.
    EXPECT_EQ(desktop.fileRevealer.revealedPaths, QStringList { QCoreApplication::applicationFilePath() });

    // Nothing of the bar on the first and last steps.
    for (SetupStep step : { SetupStep::welcome, SetupStep::practice }) {
        // The bar hides itself on the welcome and practice steps.
        store().setSetupStep(step);
        EXPECT_FALSE(isShown(bar));
    }
}

TEST_F(OnboardingViewTest, AGrantedPermissionReadsAlreadyAllowedAndCheckAgainReadsTheStateNow)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    // No status is set here, so speech starts out allowed in this fixture.
    store().setSetupStep(SetupStep::speech);
    EXPECT_EQ(bar->statusText()->text(), "Access is enabled");
    EXPECT_EQ(bar->statusSymbol()->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(bar->statusSymbol()->color(), TovPalette::successText());
    EXPECT_EQ(bar->requestButton()->text(), "Already allowed");
    EXPECT_FALSE(bar->requestButton()->isEnabled());
    // While one permission is allowed, the settings and reveal buttons stay usable.
    EXPECT_TRUE(bar->openSettingsButton()->isEnabled());
    EXPECT_TRUE(bar->revealButton()->isEnabled());

    speech.setStatus(AuthorizationStatus::denied);
    // Check again reads the state at once, without waiting for the one-second poll.
    click(bar->checkAgainButton());
    EXPECT_EQ(bar->statusText()->text(), "Waiting for your permission");
    EXPECT_EQ(bar->requestButton()->text(), "Allow Speech Recognition");
    EXPECT_TRUE(bar->requestButton()->isEnabled());
}

namespace {

// The relative luminance and contrast ratio of the web's accessibility rules.
double luminance(const QColor& color)
{
    // Converts a 0–1 sRGB channel to linear light before the channels are weighted.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal colours up to 21 for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Every permission is allowed on a Linux desktop: the request button then
// says so in a title that reads well, on a ground that is not a button's.
TEST_F(OnboardingViewTest, AlreadyAllowedReadsClearlyAndDoesNotLookPressable)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    store().setSetupStep(SetupStep::microphone);
    ManualClock::settle();
    // ground is sampled 3 pixels inside the button's left edge and outside 3 pixels beyond it.
    // text is the highest contrast of any pixel against ground, skipping 6 pixels at each side,
    // and starts at 1, the lowest ratio.
    const auto look = [&] {
        const QImage image = view->grab().toImage();
        const QPushButton* button = bar->requestButton();
        const QRect rect(button->mapTo(view.get(), QPoint(0, 0)), button->size());
        const QColor ground = image.pixelColor(rect.left() + 3, rect.center().y());
        const QColor outside = image.pixelColor(rect.left() - 3, rect.center().y());
        double text = 1;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left() + 6; x <= rect.right() - 6; ++x)
                text = std::max(text, contrast(image.pixelColor(x, y), ground));
        }
        return std::pair { text, contrast(ground, outside) };
    };
    ASSERT_EQ(bar->requestButton()->text(), "Already allowed");
    ASSERT_FALSE(bar->requestButton()->isEnabled());
    const auto [allowedText, allowedGround] = look();
    // Allowed: the text stands out at least 4.5 to 1, while its ground nearly matches what
    // surrounds it, under 1.3.
    EXPECT_GE(allowedText, 4.5);
    EXPECT_LT(allowedGround, 1.3);

    microphone.setStatus(AuthorizationStatus::denied);
    click(bar->checkAgainButton());
    ASSERT_TRUE(bar->requestButton()->isEnabled());
    const auto [requestText, requestGround] = look();
    // As a request, the ground stands out from its surroundings by more than 3 to 1, like a
    // button.
    EXPECT_GE(requestText, 3.0);
    EXPECT_GT(requestGround, 3.0);
}

TEST_F(OnboardingViewTest, ARequestButtonWaitsForItsAnswerBeforeItCanAskAgain)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    // Undecided with no automatic answer, the request stays open until release() answers it.
    microphone.setStatus(AuthorizationStatus::notDetermined);
    microphone.setAutomaticAnswer(std::nullopt);
    store().setSetupStep(SetupStep::microphone);
    store().refreshPermissions();

    click(bar->requestButton());
    EXPECT_EQ(microphone.requestCount(), 1);
    EXPECT_TRUE(bar->isRequestPending(SetupStep::microphone));
    EXPECT_FALSE(bar->requestButton()->isEnabled());
    EXPECT_EQ(bar->requestButton()->text(), "Allow microphone");
    // A second press does nothing while the first waits.
    bar->requestButton()->click();
    ManualClock::settle();
    EXPECT_EQ(microphone.requestCount(), 1);

    // Still waiting after a visit to another step.
    store().setSetupStep(SetupStep::speech);
    // Speech is allowed here, so its step reads Already allowed while the microphone request still
    // waits.
    EXPECT_EQ(bar->requestButton()->text(), "Already allowed");
    store().setSetupStep(SetupStep::microphone);
    EXPECT_FALSE(bar->requestButton()->isEnabled());

    // Refused: asking again is possible.
    microphone.release(false);
    ManualClock::settle();
    EXPECT_FALSE(bar->isRequestPending(SetupStep::microphone));
    EXPECT_EQ(bar->statusText()->text(), "Waiting for your permission");
    EXPECT_TRUE(bar->requestButton()->isEnabled());

    // Granted on the second request.
    microphone.setStatus(AuthorizationStatus::notDetermined);
    click(bar->requestButton());
    EXPECT_EQ(microphone.requestCount(), 2);
    microphone.release(true);
    ManualClock::settle();
    EXPECT_EQ(bar->statusText()->text(), "Access is enabled");
    EXPECT_EQ(bar->requestButton()->text(), "Already allowed");
    EXPECT_FALSE(bar->requestButton()->isEnabled());

}

// Pasting is no permission on this desktop: the session decides. The step
// says what holds here and offers nothing that would do nothing: no request,
// no settings page, no file list to add the program to, and no other
// platform's words.
TEST_F(OnboardingViewTest, ThePastingStepSaysWhatHoldsOnThisDesktopAndOffersNothingThatDoesNothing)
{
    auto view = makeView();
    PermissionActionBar* bar = view->permissionControls();
    // Set as the reason only in the case where pasting fails.
    const QString noXTest = QStringLiteral("this X server has no XTEST extension, which automatic paste needs");
    for (const bool works : { true, false }) {
        SCOPED_TRACE(works);
        desktop.accessibility.trusted = works;
        desktop.accessibility.unavailableReason = works ? QString() : noXTest;
        store().refreshPermissions();
        // Texts are gathered from both the welcome and pasting pages, so the checks below cover
        // both.
        store().setSetupStep(SetupStep::welcome);
        QStringList shown = texts(view.get());
        QApplication::processEvents();
        saveScreenshot(*view, works ? QStringLiteral("walkthrough-welcome-pasting-works")
                                    : QStringLiteral("walkthrough-welcome-without-xtest"));
        store().setSetupStep(SetupStep::accessibility);
        shown += texts(view.get());
        QApplication::processEvents();
        saveScreenshot(*view, works ? QStringLiteral("walkthrough-pasting-works")
                                    : QStringLiteral("walkthrough-pasting-without-xtest"));
        for (const QString& text : std::as_const(shown)) {
            EXPECT_FALSE(text.contains("Accessibility")) << text.toStdString();
            EXPECT_FALSE(text.contains("Waiting for your permission")) << text.toStdString();
            EXPECT_FALSE(text.contains("choose an X11 session")) << text.toStdString();
            EXPECT_FALSE(text.contains("Files")) << text.toStdString();
        }
        const QString detail = view->page()->findChild<QLabel*>(QStringLiteral("pageDetail"))->text();
        // The reason appears in the detail only when pasting does not work.
        EXPECT_EQ(detail.contains(noXTest), !works) << detail.toStdString();
        EXPECT_EQ(bar->statusText()->text(), works ? "Automatic pasting works" : "Not available on this desktop");
        EXPECT_TRUE(isShown(bar->checkAgainButton()));
        EXPECT_FALSE(isShown(bar->requestButton()));
        EXPECT_FALSE(isShown(bar->openSettingsButton()));
        EXPECT_FALSE(isShown(bar->revealButton()));
    }
    // Neither case ever asks for accessibility trust.
    EXPECT_EQ(desktop.accessibility.trustRequests, 0);
}

TEST_F(OnboardingViewTest, TheActionsMoveFromARowToAColumnWhenTheyDoNotFit)
{
    makeStore();
    speech.setStatus(AuthorizationStatus::denied);
    store().refreshPermissions();
    store().setSetupStep(SetupStep::speech);
    // A bar on its own, so each width is set directly and not through the walkthrough's layout.
    PermissionActionBar bar(store());
    QPushButton* buttons[] = { bar.requestButton(), bar.openSettingsButton(), bar.revealButton() };
    // The width the actions need in one row: at this width or more they stay in a row.
    const int rowWidth = bar.actionsLayout()->sizeHint().width();

    // Checks just above, at and one below the switch point, then a narrow 320, and ends in a row
    // again after a column.
    for (int width : { rowWidth + 200, rowWidth, rowWidth - 1, 320, rowWidth + 1 }) {
        SCOPED_TRACE(width);
        // The bar gets the height its layout asks for at that width, so a column is never clipped.
        const int height = bar.heightForWidth(width);
        showAt(bar, QSize(width, height));
        const bool row = width >= rowWidth;
        EXPECT_EQ(bar.actionsLayout()->isRow(), row);
        for (int i = 0; i < 3; ++i) {
            // Every title whole, at the leading edge or after its neighbour.
            EXPECT_EQ(buttons[i]->size(), buttons[i]->sizeHint());
            if (i == 0) {
                EXPECT_EQ(buttons[i]->x(), 0);
                continue;
            }
            if (row) {
                // Gap between buttons: 12 pixels in a row, 10 in a column, as the next branch
                // checks.
                EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 1 + 12);
                EXPECT_EQ(buttons[i]->geometry().center().y(), buttons[0]->geometry().center().y());
            } else {
                EXPECT_EQ(buttons[i]->x(), 0);
                EXPECT_EQ(buttons[i]->y(), buttons[i - 1]->geometry().bottom() + 1 + 10);
            }
        }
        // The bar grows to hold the column.
        EXPECT_GE(bar.height(), buttons[2]->geometry().bottom());
    }

    // In the narrowest walkthrough the speech step's actions stand in a column.
    OnboardingView view(store());
    view.setFixedSize(OnboardingView::minimumGuideSize);
    view.show();
    view.setFixedSize(OnboardingView::minimumGuideSize);
    QApplication::processEvents();
    EXPECT_FALSE(view.permissionControls()->actionsLayout()->isRow());
    saveScreenshot(view, QStringLiteral("walkthrough-narrow"));
}

TEST_F(OnboardingViewTest, LongPagesScrollAboveControlsThatStayInView)
{
    makeStore();
    store().setSetupStep(SetupStep::practice);
    OnboardingView view(store());
    view.show();
    view.setFixedSize(OnboardingView::minimumGuideSize);
    QApplication::processEvents();
    QScrollArea* area = view.pageArea();
    // At the minimum size the practice page overflows, so the area can scroll.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // The footer stays at the bottom, outside the scrolling area.
    EXPECT_FALSE(area->widget()->isAncestorOf(view.mainButton()));
    // The main button's bottom edge sits at least 30 pixels above the window's bottom.
    EXPECT_LE(view.mainButton()->mapTo(&view, QPoint(0, view.mainButton()->height())).y(), view.height() - 30);
}

TEST_F(OnboardingViewTest, InTheSheetEscapeAndClosingLeaveItOpenAndEachPresentationStartsAfresh)
{
    makeStore();
    countRefreshes();
    // The window builds its sheet through this factory, so the sheet's content is a real
    // OnboardingView.
    MainWindow window(
        store(), [this](AppStore& shown, QWidget* parent) { return new OnboardingView(shown, parent); });
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    SetupSheet* sheet = window.setupSheet();
    ASSERT_NE(sheet, nullptr);
    auto* walkthrough = qobject_cast<OnboardingView*>(sheet->content());
    ASSERT_NE(walkthrough, nullptr);
    EXPECT_TRUE(walkthrough->isVisible());
    EXPECT_TRUE(walkthrough->isPolling());
    // The sheet takes the walkthrough's own size.
    EXPECT_EQ(sheet->size(), walkthrough->guideSize());

    walkthrough->setStep(4);
    walkthrough->practiceField()->setFocus();
    walkthrough->practiceField()->setPlainText(QStringLiteral("a first try"));
    // Escape to the field, Escape to the sheet and close() each leave the sheet open and the
    // practice text intact.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(walkthrough->practiceField(), &escape);
    QApplication::sendEvent(sheet, &escape);
    sheet->close();
    QApplication::processEvents();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(walkthrough->practice(), "a first try");

    // Finished: the sheet goes, and with it the poll.
    click(walkthrough->mainButton());
    // Flushes deferred deletes so the sheet is really gone before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.setupSheet(), nullptr);
    const int afterClose = refreshes;
    // With the sheet gone, 3000 ms bring no reads.
    desktop.clock.advance(3000ms);
    EXPECT_EQ(refreshes, afterClose);

    // Opened again from the Settings page: a new walkthrough with an empty practice field.
    store().showSetupGuide(SetupStep::practice);
    QApplication::processEvents();
    ASSERT_NE(window.setupSheet(), nullptr);
    walkthrough = qobject_cast<OnboardingView*>(window.setupSheet()->content());
    ASSERT_NE(walkthrough, nullptr);
    ASSERT_NE(walkthrough->practiceField(), nullptr);
    EXPECT_EQ(walkthrough->practiceField()->toPlainText(), QString());
    EXPECT_TRUE(walkthrough->isPolling());
    // Finishing and flushing removes the sheet before the window is destroyed.
    store().finishSetup();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The walkthrough as it looks here: every permission allowed and no settings
// page; then a microphone not allowed with a sound settings page; then the
// practice page without the hot key.
TEST_F(OnboardingViewTest, Screenshots)
{
    auto view = makeView();
    // The first five shots have no settings page, so no settings button or illustration appears.
    desktop.settingsPanes.exists = false;
    const std::pair<SetupStep, const char*> steps[] = {
        { SetupStep::welcome, "walkthrough-welcome" },
        { SetupStep::microphone, "walkthrough-microphone-allowed" },
        { SetupStep::speech, "walkthrough-speech-allowed" },
        { SetupStep::accessibility, "walkthrough-pasting-allowed" },
        { SetupStep::practice, "walkthrough-practice" },
    };
    for (const auto& [step, name] : steps) {
        store().setSetupStep(step);
        QApplication::processEvents();
        saveScreenshot(*view, QString::fromLatin1(name));
    }
    desktop.settingsPanes.exists = true;
    microphone.setStatus(AuthorizationStatus::denied);
    store().setSetupStep(SetupStep::microphone);
    store().refreshPermissions();
    QApplication::processEvents();
    EXPECT_NE(view->page()->findChild<PermissionPanelIllustration*>(), nullptr);
    saveScreenshot(*view, QStringLiteral("walkthrough-microphone-denied"));
    // View before store, then a fresh store that reads the failing hot key.
    view.reset();
    destroyStore();

    desktop.hotkey.grabStatus = 10;
    microphone.setStatus(AuthorizationStatus::authorized);
    auto failed = makeView();
    EXPECT_TRUE(isShown(failed->failureBanner()));
    saveScreenshot(*failed, QStringLiteral("walkthrough-welcome-hotkey-failed"));
    failed->setStep(4);
    QApplication::processEvents();
    saveScreenshot(*failed, QStringLiteral("walkthrough-practice-hotkey-failed"));
}

namespace {

// The keyboard can use the walkthrough from the start: Return moves on at
// once, Tab stops only at its buttons and fields, and Return presses the
// button that has the focus.
TEST_F(OnboardingViewTest, InTheSheetTheKeyboardStartsAtContinueAndTabStopsOnlyAtControls)
{
    makeStore();
    MainWindow window(
        store(), [](AppStore& shown, QWidget* parent) { return new OnboardingView(shown, parent); });
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    SetupSheet* sheet = window.setupSheet();
    ASSERT_NE(sheet, nullptr);
    auto* walkthrough = qobject_cast<OnboardingView*>(sheet->content());
    ASSERT_NE(walkthrough, nullptr);
    sheet->activateWindow();
    QApplication::processEvents();
    // The sheet opens with the focus on the main button, so Return moves on at once.
    ASSERT_EQ(sheet->focusWidget(), walkthrough->mainButton());
    saveScreenshot(*sheet, QStringLiteral("walkthrough-opens-on-continue"));
    press(sheet->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(walkthrough->step(), 1);

    for (const int step : { 0, 1, 4 }) {
        walkthrough->setStep(step);
        QApplication::processEvents();
        // A Tab cycle that returns to the main button in fewer than 40 stops is held to below the
        // 40 passed in.
        const QList<QWidget*> stops = tabStops(sheet, walkthrough->mainButton(), 40);
        for (QWidget* focus : stops) {
            // Every stop is a button or the practice field, never a label or a frame.
            const bool control = qobject_cast<QAbstractButton*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
            EXPECT_TRUE(control) << step << ": a stop at " << focus->metaObject()->className() << " "
                                 << focus->objectName().toStdString();
        }
        EXPECT_LT(stops.size(), 40) << step;
    }

    walkthrough->setStep(2);
    walkthrough->setUpLaterButton()->setFocus(Qt::TabFocusReason);
    // Return on the focused Set up later button ends the walkthrough from a middle step.
    press(walkthrough->setUpLaterButton(), Qt::Key_Return);
    EXPECT_FALSE(store().isSetupPresented());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
