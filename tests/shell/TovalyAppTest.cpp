/*
 * Tests the tray application shell against the store fixture and the fake desktop. Most tests
 * build the app through makeApp, which makes the store, injects tray availability and a counting
 * terminate callback, starts the app and runs one event pass so the main window is up. The tests
 * then trigger tray and File menu actions or drive the store directly, and read back the visible
 * tray items, the tray icon, window sizes, the setup sheet and the hot key grab. The icon tests
 * lay the tray glyph over panel colours and count the pixels that reach a 3 : 1 contrast. The last
 * test checks AppLifecycle on the running QApplication alone.
 */
#include "StoreFixture.h"
#include "shell/AppLifecycle.h"
#include "shell/MainWindow.h"
#include "shell/SetupSheet.h"
#include "shell/TovalyApp.h"
#include "views/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cmath>

namespace {

class TovalyAppTest : public StoreFixture {
protected:
    // Marking setup as completed keeps the setup sheet from being presented at launch; the
    // first-launch test removes this key to get the sheet.
    TovalyAppTest() { firstLaunch->setValue(QStringLiteral("Tovaly.didCompleteSetup"), true); }

    std::unique_ptr<TovalyApp> makeApp(bool trayAvailable = true, MainWindow::SetupContent setup = {})
    {
        // The store has to exist before the app, which is built on it.
        makeStore();
        TovalyApp::Options options;
        options.setupContent = std::move(setup);
        options.isTrayAvailable = [trayAvailable] { return trayAvailable; };
        // Termination only counts here, so the tests can check when the app would end the process
        // without ending the test run.
        options.terminate = [this] { ++terminations; };
        auto app = std::make_unique<TovalyApp>(store(), options);
        app->start();
        // The main window shows only after this event pass, as the language test below relies on.
        QApplication::processEvents();
        return app;
    }

    // The titles of the tray menu's visible items ("-" for a separator).
    static QStringList menuItems(const TovalyApp& app)
    {
        QStringList items;
        // Only visible actions are listed, so the Cancel item is absent while idle and present
        // while recording.
        for (QAction* action : app.trayMenu()->actions()) {
            if (action->isVisible())
                items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return items;
    }

    static void closeWindow(TovalyApp& app)
    {
        ASSERT_TRUE(app.mainWindow());
        app.mainWindow()->close();
        // The closed window is deleted once the event loop comes round.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // Incremented by the terminate callback that makeApp installs.
    int terminations = 0;
};

TEST_F(TovalyAppTest, TrayMenuWhenIdle)
{
    auto app = makeApp();
    EXPECT_EQ(menuItems(*app),
        (QStringList { QStringLiteral("Open Tovaly"), QStringLiteral("-"), QStringLiteral("Start Dictation"),
            QStringLiteral("Hold Ctrl+Alt+Space · release to paste"), QStringLiteral("-"),
            QStringLiteral("Quit Tovaly") }));
    // The shortcut hint is a disabled item that only shows text, while the dictation item can be
    // used.
    EXPECT_TRUE(app->dictationAction()->isEnabled());
    EXPECT_FALSE(app->shortcutHintAction()->isEnabled());
    EXPECT_EQ(app->trayIconName(), QStringLiteral("waveform"));
    EXPECT_FALSE(app->trayIcon()->icon().isNull());
}

double luminance(const QColor& color)
{
    // Each channel is linearised from its sRGB value before weighting, so white gives 1.0 and
    // black 0.0.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The share of the icon's pixels, laid on a panel of `panel`, that stand out
// from the panel (a contrast of at least 3 : 1).
double visibleShare(const QIcon& icon, const QColor& panel)
{
    // Premultiplied alpha lets drawImage blend the glyph's edges over the panel colour rather than
    // copying them.
    const QImage glyph = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage shown(glyph.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter(&shown).drawImage(0, 0, glyph);
    int visible = 0;
    const double lp = luminance(panel);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const double l = luminance(shown.pixelColor(x, y));
            // Contrast ratio of the lighter to the darker luminance, each plus 0.05. For the
            // 36,36,36 panel the luminance is about 0.0177, so a pixel counts only if its
            // luminance is at least about 0.153; on black a white pixel gives 1.05 / 0.05 = 21.
            if ((std::max(l, lp) + 0.05) / (std::min(l, lp) + 0.05) >= 3)
                ++visible;
        }
    }
    // Share of the 484 pixels of a 22 × 22 icon.
    return double(visible) / (shown.width() * shown.height());
}

// A light panel, a dark grey one and black; in both the idle and the recording state the icon must
// stand out on over 30 % of its pixels on each of them.
TEST_F(TovalyAppTest, TheTrayIconShowsOnLightAndOnDarkPanels)
{
    auto app = makeApp();
    const QColor panels[] = { QColor(246, 245, 244), QColor(36, 36, 36), QColor(0, 0, 0) };
    for (const bool recording : { false, true }) {
        if (recording) {
            app->dictationAction()->trigger();
            runUntilIdle();
            ASSERT_TRUE(store().isRecording());
        }
        for (const QColor& panel : panels)
            EXPECT_GT(visibleShare(app->trayIcon()->icon(), panel), 0.3) << recording << " " << panel.name().toStdString();
    }
    // The two states look different.
    EXPECT_NE(app->trayIcon()->icon().pixmap(22, 22).toImage(),
        TovalyApp::idleTrayIcon().pixmap(22, 22).toImage());
}

TEST_F(TovalyAppTest, AnIconThemeWithTheApplicationsIconHasItInTheTray)
{
    // A one-folder icon theme in a temporary directory whose 22 px icon is a plain dark cyan
    // square, so the tray icon's origin can be told from its colour.
    QTemporaryDir themes;
    const QString folder = themes.filePath(QStringLiteral("plain/22x22/apps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(themes.filePath(QStringLiteral("plain/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=plain\nDirectories=22x22/apps\n\n[22x22/apps]\nSize=22\nType=Fixed\n");
    index.close();
    QImage themed(22, 22, QImage::Format_ARGB32);
    themed.fill(Qt::darkCyan);
    ASSERT_TRUE(themed.save(folder + QStringLiteral("/tovaly.png")));

    // The theme search paths and name are process-wide, so they are saved here and restored after
    // the app is gone, leaving later tests with the theme they started with.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({ themes.path() });
    QIcon::setThemeName(QStringLiteral("plain"));
    auto app = makeApp();
    const QString shown = app->trayIcon()->icon().name();
    // The centre pixel of the 22 × 22 pixmap.
    const QColor middle = app->trayIcon()->icon().pixmap(22, 22).toImage().pixelColor(11, 11);
    app.reset();
    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);

    EXPECT_EQ(shown, QStringLiteral("tovaly"));
    EXPECT_EQ(middle, QColor(Qt::darkCyan));
}

// The speech model of the dictation language is got ready once the window
// shows, not when the first dictation starts.
TEST_F(TovalyAppTest, StartGetsTheDictationLanguageReadyOnceTheWindowShows)
{
    // The app is built by hand instead of through makeApp so the language can be set before start
    // and the prepared locales checked before the first event pass.
    makeStore();
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("en-GB");
    store().setSettings(settings);
    TovalyApp::Options options;
    options.isTrayAvailable = [] { return true; };
    options.terminate = [this] { ++terminations; };
    TovalyApp app(store(), options);
    app.start();
    // Nothing is prepared during start() itself; it waits for the window to show.
    EXPECT_TRUE(recognition.preparedLocales().isEmpty());
    QApplication::processEvents();
    ASSERT_TRUE(app.mainWindow());
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_EQ(recognition.preparedLocales(), QStringList { QStringLiteral("en-GB") });
    // Nothing was recognised.
    EXPECT_TRUE(recognition.requestedLocales().isEmpty());
    EXPECT_TRUE(recognition.tasks().isEmpty());
}

TEST_F(TovalyAppTest, TrayMenuAndFileCommandFollowTheDictation)
{
    auto app = makeApp();
    QAction* command = app->mainWindow()->dictationAction();
    EXPECT_EQ(command->text(), QStringLiteral("Start Dictation"));
    EXPECT_TRUE(command->isEnabled());

    // Busy while the start is prepared: neither can be used.
    app->dictationAction()->trigger();
    // Triggering only begins the start; runUntilIdle below carries it through to recording.
    ASSERT_TRUE(store().isBusy());
    EXPECT_FALSE(app->dictationAction()->isEnabled());
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(app->cancelAction()->isVisible());

    runUntilIdle();
    ASSERT_TRUE(store().isRecording());
    EXPECT_EQ(app->dictationAction()->text(), QStringLiteral("Finish Dictation"));
    EXPECT_TRUE(app->dictationAction()->isEnabled());
    EXPECT_EQ(command->text(), QStringLiteral("Finish Dictation"));
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(app->cancelAction()->isVisible());
    EXPECT_TRUE(menuItems(*app).contains(QStringLiteral("Cancel Dictation")));
    // The tray icon switches to the recording glyph and back to waveform when the dictation ends.
    EXPECT_EQ(app->trayIconName(), QStringLiteral("waveform.circle.fill"));

    app->cancelAction()->trigger();
    EXPECT_FALSE(store().isRecording());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Dictation cancelled."));
    EXPECT_FALSE(app->cancelAction()->isVisible());
    EXPECT_EQ(app->trayIconName(), QStringLiteral("waveform"));
    EXPECT_EQ(command->text(), QStringLiteral("Start Dictation"));

    // The File menu's command starts and finishes a dictation too.
    pieceText = QStringLiteral("from the menu");
    // The same action starts, and after capture() finishes, a dictation, and the finished one
    // lands in the history.
    command->trigger();
    runUntilIdle();
    ASSERT_TRUE(store().isRecording());
    capture();
    command->trigger();
    runUntilIdle();
    EXPECT_FALSE(store().isRecording());
    ASSERT_EQ(store().history().size(), 1);
}

TEST_F(TovalyAppTest, WindowHasItsTitleAndSizes)
{
    auto app = makeApp();
    MainWindow* window = app->mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovaly"));
    // The sizes are the content's, below the window's menu bar, as far as
    // the screen has room for them with the window's frame (as large as
    // the window manager's frame is taken to be before it is known).
    ContentView* content = window->contentView();
    // A native menu bar lives outside the window and takes no height from it.
    const int menu = window->menuBar()->isNativeMenuBar() ? 0 : window->menuBar()->height();
    const QSize screen = window->screen()->availableGeometry().size() - QSize(0, menu);
    // The lower bound uses the room left after the assumed frame and the upper bound uses the
    // whole screen, because the real frame may be smaller than the one assumed.
    const QSize room = screen.shrunkBy(MainWindow::assumedFrame);
    const auto expectBetween = [](const QSize& size, const QSize& least, const QSize& most) {
        EXPECT_GE(size.width(), least.width());
        EXPECT_GE(size.height(), least.height());
        EXPECT_LE(size.width(), most.width());
        EXPECT_LE(size.height(), most.height());
    };
    expectBetween(content->size(), QSize(1120, 760).boundedTo(room), QSize(1120, 760).boundedTo(screen));
    // A size below the minimum: the content stays at least 950 × 650, as far as the screen allows.
    window->resize(400, 300);
    QApplication::processEvents();
    expectBetween(content->size(), QSize(950, 650).boundedTo(room), QSize(950, 650).boundedTo(screen));
}

TEST_F(TovalyAppTest, ClosingTheWindowKeepsRunningAndOpenBringsBackHome)
{
    auto app = makeApp();
    // Leaving the history page open shows that reopening starts again at home.
    app->mainWindow()->contentView()->setPage(TovPage::history);
    closeWindow(*app);
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_EQ(terminations, 0);
    // The hot key stays grabbed while the app runs without a window.
    EXPECT_TRUE(desktop.hotkey.isGrabbed);

    app->openAction()->trigger();
    ASSERT_TRUE(app->mainWindow());
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->mainWindow()->contentView()->page(), TovPage::home);

    // Open Tovaly on an open window keeps that window.
    MainWindow* window = app->mainWindow();
    app->openAction()->trigger();
    EXPECT_EQ(app->mainWindow(), window);
}

TEST_F(TovalyAppTest, WithoutATrayClosingTheWindowQuits)
{
    // Without a tray the icon stays hidden, closing the last window terminates once and the hot
    // key is released.
    auto app = makeApp(false);
    EXPECT_FALSE(app->trayIcon()->isVisible());
    closeWindow(*app);
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(desktop.hotkey.isGrabbed);
}

TEST_F(TovalyAppTest, QuitShutsTheStoreDownThenEnds)
{
    auto app = makeApp();
    clickRecord();
    ASSERT_TRUE(store().isRecording());
    // Quit stops the running dictation and releases the hot key as well as ending through
    // terminate.
    app->quitAction()->trigger();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(store().isRecording());
    EXPECT_FALSE(desktop.hotkey.isGrabbed);
}

TEST_F(TovalyAppTest, SetupRequestReopensTheWindowWithTheSheet)
{
    int made = 0;
    // The factory counts its calls; it must build the sheet's content exactly once.
    auto app = makeApp(true, [&made](AppStore&, QWidget* parent) {
        ++made;
        return new QLabel(QStringLiteral("walkthrough"), parent);
    });
    EXPECT_EQ(app->mainWindow()->setupSheet(), nullptr);
    // The window is closed first, so the setup request has to open a new one.
    closeWindow(*app);

    // A dictation without the microphone permission asks for the walkthrough.
    microphone.setStatus(AuthorizationStatus::denied);
    store().refreshPermissions();
    store().toggleRecording();
    // Settling the manual clock runs the steps the store has pending.
    ManualClock::settle();
    ASSERT_TRUE(store().isSetupPresented());
    ASSERT_TRUE(app->mainWindow());
    EXPECT_TRUE(app->mainWindow()->isVisible());
    QApplication::processEvents();
    SetupSheet* sheet = app->mainWindow()->setupSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(store().setupStep(), SetupStep::microphone);

    // Neither Escape nor closing dismisses it; finishing the walkthrough does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape and an explicit close both leave the sheet visible.
    QApplication::sendEvent(sheet, &escape);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    store().finishSetup();
    // The sheet is removed through a deferred delete, which is flushed here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->mainWindow()->setupSheet(), nullptr);
}

TEST_F(TovalyAppTest, FirstLaunchShowsTheSheetOverHome)
{
    // Without the key this is a first launch, so the sheet opens at once.
    firstLaunch->remove(QStringLiteral("Tovaly.didCompleteSetup"));
    auto app = makeApp(true, [](AppStore&, QWidget* parent) { return new QLabel(QStringLiteral("hello"), parent); });
    QApplication::processEvents();
    ASSERT_TRUE(store().isSetupPresented());
    EXPECT_EQ(app->mainWindow()->contentView()->page(), TovPage::home);
    ASSERT_NE(app->mainWindow()->setupSheet(), nullptr);
    EXPECT_TRUE(app->mainWindow()->setupSheet()->isVisible());
}

TEST_F(TovalyAppTest, ActivationRefreshesThePermissions)
{
    auto app = makeApp();
    EXPECT_TRUE(store().microphoneGranted());
    microphone.setStatus(AuthorizationStatus::denied);
    // Emitting the signal directly stands for the user switching back to the app.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(store().microphoneGranted());
}

TEST(AppLifecycleTest, KeepsRunningWithoutWindowsAndShowsItsIcon)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // Set to true first, so the check below shows that applicationStarted turned it off.
    application->setQuitOnLastWindowClosed(true);
    AppLifecycle lifecycle;
    lifecycle.applicationStarted(*application);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(AppLifecycle::quitOnLastWindowClosed());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

} // namespace
