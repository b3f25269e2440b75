/*
 * Exercises AppStore start-up and autosave through StoreFixture, whose fake desktop supplies the
 * clock, hot key, workspace, clipboard, key events and accessibility trust. Each test first
 * prepares the library file or the fake desktop, then calls makeStore or builds an AppStore
 * directly, and then inspects the store's getters, its signals and the bytes on disk. Time moves
 * only through desktop.clock.advance, so autosave timing is checked to the millisecond. After any
 * load failure the file must stay byte-for-byte as it was for the rest of the run, while edits
 * still change the store in memory.
 */
#include "StoreFixture.h"
#include "core/FirstLaunchSetup.h"

#include <QFile>

using namespace std::chrono_literals;

namespace {

// Suffix that every load-failure error message ends with; the expected texts below are built as
// prefix, cause, then this.
const QString loadFailureEnd
    = QStringLiteral(" Saving is disabled to preserve the existing file. See README for recovery.");

// Two transcripts of 3 and 2 words lasting 2.5 s and 1.25 s, so a store loaded from this library
// reports 5 words and 3.75 s in total. The vocabulary id is random on each call, so a test
// compares against one returned value rather than calling twice.
AppSnapshot sampleLibrary()
{
    AppSettings settings;
    settings.languageIdentifier = QStringLiteral("en-GB");
    settings.autoPaste = true;
    return AppSnapshot(
        { TranscriptRecord(
              QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC), QStringLiteral("Three small words."), 2.5),
            TranscriptRecord(QDateTime(QDate(2025, 3, 13), QTime(8, 0), Qt::UTC), QStringLiteral("Two words"), 1.25) },
        { VocabularyEntry(
            QUuid::createUuid(), QStringLiteral("me ra"), QStringLiteral("Mira"), { QStringLiteral("meera") }) },
        { Snippet(QStringLiteral("my address"), QStringLiteral("1 Long Street")) }, QStringLiteral("notes"), settings);
}

} // namespace

class AppStoreStartupTest : public StoreFixture { };

TEST_F(AppStoreStartupTest, AFirstRunStartsEmptyWithSavingOnAndWritesNothing)
{
    // No library file exists yet, so every property starts from its default.
    makeStore();

    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_TRUE(store().vocabulary().isEmpty());
    EXPECT_TRUE(store().snippets().isEmpty());
    EXPECT_EQ(store().scratchpad(), QString());
    EXPECT_EQ(store().settings(), AppSettings());
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    EXPECT_FALSE(store().isBusy());
    // The walkthrough shows because the first-launch flag has not been stored.
    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(store().setupStep(), SetupStep::welcome);
    EXPECT_TRUE(store().microphoneGranted());
    EXPECT_TRUE(store().speechGranted());
    EXPECT_TRUE(store().accessibilityGranted());
    // The first refresh has replaced "Not requested".
    EXPECT_EQ(store().speechPermissionText(), QStringLiteral("Allowed"));
    EXPECT_FALSE(store().isRecording());
    EXPECT_EQ(store().displayedTranscript(), QString());
    EXPECT_EQ(store().totalWords(), 0);
    EXPECT_EQ(store().totalDuration(), 0.0);
    // With the fake hot key left untouched, start-up grabs it and the store reports it as
    // registered.
    EXPECT_TRUE(desktop.hotkey.isGrabbed);
    EXPECT_TRUE(store().isHotkeyRegistered());
    EXPECT_EQ(desktop.floatingPanels.panelsCreated, 0);

    // A full second without edits writes nothing: start-up alone never schedules the autosave.
    desktop.clock.advance(1s);
    EXPECT_FALSE(libraryExists());

    // Saving is on: the first edit is written.
    store().setScratchpad(QStringLiteral("first note"));
    // 250 ms is the autosave delay that TheAutosaveWaitsFor250msOfQuiet checks exactly.
    desktop.clock.advance(250ms);
    EXPECT_TRUE(libraryExists());
}

TEST_F(AppStoreStartupTest, TheLoadedLibraryFillsTheStoreWithoutAWrite)
{
    const AppSnapshot library = sampleLibrary();
    // The library is written through the repository so it is in the repository's own format;
    // before is the baseline that shows the store never rewrites it.
    LocalRepository(QUrl::fromLocalFile(libraryPath())).save(library);
    const QByteArray before = readLibrary();

    makeStore();

    EXPECT_EQ(store().history(), library.history);
    EXPECT_EQ(store().vocabulary(), library.vocabulary);
    EXPECT_EQ(store().snippets(), library.snippets);
    EXPECT_EQ(store().scratchpad(), QStringLiteral("notes"));
    EXPECT_EQ(store().settings(), library.settings);
    // 3 words from "Three small words." plus 2 from "Two words".
    EXPECT_EQ(store().totalWords(), 5);
    EXPECT_DOUBLE_EQ(store().totalDuration(), 3.75);
    EXPECT_EQ(store().errorMessage(), std::nullopt);

    // Loading assigns every property, yet no autosave follows, so the bytes are unchanged a second
    // later.
    desktop.clock.advance(1s);
    EXPECT_EQ(readLibrary(), before);
}

TEST_F(AppStoreStartupTest, ADamagedLibraryDisablesSavingForTheWholeRun)
{
    // Truncated JSON. The description is taken from the repository directly so the store's message
    // can be checked to wrap it word for word.
    writeLibrary("{\"history\": [");
    QString description;
    try {
        LocalRepository(QUrl::fromLocalFile(libraryPath())).load();
    } catch (const TovalyError& error) {
        description = error.description();
    }
    // Guards the premise: if this load succeeded, the message check below would prove nothing.
    ASSERT_FALSE(description.isEmpty());

    makeStore();

    EXPECT_EQ(store().errorMessage(), QStringLiteral("Could not load the library: ") + description + loadFailureEnd);
    EXPECT_TRUE(store().history().isEmpty());

    // Edits change the store, never the file: not the autosave, not a save,
    // not the shutdown.
    store().setScratchpad(QStringLiteral("typed after the failure"));
    // clearHistory, the autosave window, an explicit save and two shutdowns each get a chance to
    // write; the second shutdown shows that a repeat stays silent too.
    store().clearHistory();
    desktop.clock.advance(1s);
    store().save();
    store().shutdown();
    store().shutdown();
    // The edit survives in memory even though nothing reaches the disk.
    EXPECT_EQ(store().scratchpad(), QStringLiteral("typed after the failure"));
    EXPECT_EQ(readLibrary(), QByteArray("{\"history\": ["));
}

TEST_F(AppStoreStartupTest, ALibraryOfAnUnknownVersionIsLeftAlone)
{
    AppSnapshot library = sampleLibrary();
    // Saving writes version 3 as given, but loading rejects it as unsupported.
    library.schemaVersion = 3;
    LocalRepository(QUrl::fromLocalFile(libraryPath())).save(library);
    const QByteArray before = readLibrary();

    makeStore();

    EXPECT_EQ(store().errorMessage(),
        QStringLiteral("Could not load the library: Library version 3 is unsupported. Your existing library was left "
                       "untouched.")
            + loadFailureEnd);
    store().setScratchpad(QStringLiteral("x"));
    desktop.clock.advance(1s);
    store().shutdown();
    EXPECT_EQ(readLibrary(), before);
}

TEST_F(AppStoreStartupTest, ALibraryLocationThatCannotBeFoundDisablesSaving)
{
    // Built directly rather than with makeStore so the repository factory can throw LocationError
    // before any path is known; platform, firstLaunch and recoveryRoot come from the fixture.
    auto store = std::make_unique<AppStore>(
        platform, []() -> LocalRepository { throw LocalRepository::LocationError(QStringLiteral("No data folder.")); },
        *firstLaunch, recoveryRoot());

    EXPECT_EQ(store->errorMessage(), QStringLiteral("Could not load the library: No data folder.") + loadFailureEnd);
    store->setScratchpad(QStringLiteral("x"));
    desktop.clock.advance(1s);
    store->shutdown();
    // Because the factory threw, the store never had a path, so nothing can appear at the
    // fixture's library path.
    EXPECT_FALSE(libraryExists());
}

TEST_F(AppStoreStartupTest, AHotkeyTakenByAnotherApplicationIsAStatusAndButtonsStillWork)
{
    // A non-zero grab status makes registration fail, and the number is quoted in the status
    // message.
    desktop.hotkey.grabStatus = 10;
    // A damaged library as well, to show that the two failures land in separate places.
    writeLibrary("not json");
    makeStore();

    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Could not register Control–Alt–Space (error 10). Another application may be using it."));
    EXPECT_TRUE(store().isStatusFailure());
    EXPECT_FALSE(store().isHotkeyRegistered());
    // The load failure stays the error; the hot key only set the status.
    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->startsWith(QStringLiteral("Could not load the library: ")));
    EXPECT_FALSE(desktop.hotkey.isGrabbed);

    // Dictation from the button works without the hot key; the text comes back capitalised with a
    // full stop.
    dictateWithButton(QStringLiteral("still works"));
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(store().history().first().text, QStringLiteral("Still works."));
}

TEST_F(AppStoreStartupTest, TheWalkthroughIsShownUntilItsFlagIsStored)
{
    // Storing the flag before start-up is enough to skip the walkthrough.
    FirstLaunchSetup::complete(*firstLaunch);
    makeStore();
    EXPECT_FALSE(store().isSetupPresented());
}

TEST_F(AppStoreStartupTest, EveryActivationRefreshesThePermissions)
{
    makeStore();
    int refreshes = 0;
    QObject listening;
    // Each refresh emits speechPermissionTextChanged once, so counting that signal counts
    // refreshes.
    QObject::connect(&store(), &AppStore::speechPermissionTextChanged, &listening, [&] { ++refreshes; });

    // Trust is read afresh on each activation, so turning it off and then on again flips
    // accessibilityGranted each time.
    desktop.accessibility.trusted = false;
    // Bringing any application to the front triggers a refresh, whichever application it is.
    desktop.workspace.bringToFront(RunningApplication { 77, 1, 7700 });
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(store().accessibilityGranted());

    desktop.accessibility.trusted = true;
    desktop.workspace.bringToFront(RunningApplication { 1000, 1, 1 });
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(store().accessibilityGranted());
}

TEST_F(AppStoreStartupTest, AButtonDictationFromThisWindowPastesIntoTheLastOtherApplication)
{
    // Another application was in front at start-up; then this one came to the
    // front, which does not replace the remembered one.
    makeStore();
    desktop.workspace.bringToFront(RunningApplication { 1000, 1, 1 });
    AppSettings settings = store().settings();
    // A paste is requested only with autoPaste on.
    settings.autoPaste = true;
    store().setSettings(settings);

    dictateWithButton(QStringLiteral("over there"));

    // One activation and one posted paste: the remembered application is brought back and the
    // paste is sent to it.
    ASSERT_EQ(desktop.workspace.activations.size(), 1);
    EXPECT_EQ(desktop.workspace.activations.first(), otherApp);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Saved and paste requested at your cursor."));
}

TEST_F(AppStoreStartupTest, StartedWithThisApplicationInFrontAButtonDictationOnlyCopies)
{
    // The front application is set before makeStore, so the store never sees another application
    // to remember.
    desktop.workspace.front = RunningApplication { 1000, 1, 1 };
    makeStore();
    AppSettings settings = store().settings();
    settings.autoPaste = true;
    store().setSettings(settings);

    dictateWithButton(QStringLiteral("nowhere to go"));

    // With nowhere to paste, nothing is activated and no keystroke is posted; the text still
    // reaches the clipboard.
    EXPECT_TRUE(desktop.workspace.activations.isEmpty());
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    EXPECT_EQ(desktop.clipboard.text, QStringLiteral("Nowhere to go."));
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Saved and copied. Paste with Ctrl+V (Shift+Insert in a terminal); there was no other "
                       "window to paste into when the dictation began."));
}

// The autosave.

struct LibraryTouch {
    // Label used as the instance's test name and by PrintTo in failure output.
    const char* name;
    // Assigns one library property, possibly to the value it already has.
    std::function<void(AppStore&)> touch;

    friend void PrintTo(const LibraryTouch& t, std::ostream* out) { *out << t.name; }
};

class AppStoreAutosaveTest : public StoreFixture, public ::testing::WithParamInterface<LibraryTouch> { };

TEST_P(AppStoreAutosaveTest, AnAssignmentIsWritten250msLaterEvenWhenNothingChanged)
{
    // The library exists at start-up so the store loads real content; removing it afterwards makes
    // any later write visible as the file reappearing.
    LocalRepository(QUrl::fromLocalFile(libraryPath())).save(sampleLibrary());
    makeStore();
    removeLibrary();

    // Each touch leaves the value as it was, by deleting a record that is not in the list or by
    // setting the current value, yet a write still follows.
    GetParam().touch(store());
    desktop.clock.advance(249ms);
    EXPECT_FALSE(libraryExists());
    desktop.clock.advance(1ms);
    ASSERT_TRUE(libraryExists());
    const AppSnapshot written = LocalRepository(QUrl::fromLocalFile(libraryPath())).load();
    // The written file round-trips to the store's current state.
    EXPECT_EQ(written,
        AppSnapshot(
            store().history(), store().vocabulary(), store().snippets(), store().scratchpad(), store().settings()));

    // Once: nothing more is written afterwards.
    removeLibrary();
    desktop.clock.advance(1s);
    EXPECT_FALSE(libraryExists());
}

// The name generator makes the instance names end in /history, /vocabulary and so on.
INSTANTIATE_TEST_SUITE_P(EveryLibraryProperty, AppStoreAutosaveTest,
    ::testing::Values(LibraryTouch { "history", [](AppStore& s) { s.deleteTranscript(TranscriptRecord()); } },
        LibraryTouch { "vocabulary", [](AppStore& s) { s.deleteVocabulary(VocabularyEntry()); } },
        LibraryTouch { "snippets", [](AppStore& s) { s.setSnippets(s.snippets()); } },
        LibraryTouch { "scratchpad", [](AppStore& s) { s.setScratchpad(s.scratchpad()); } },
        LibraryTouch { "settings", [](AppStore& s) { s.setSettings(s.settings()); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStoreStartupTest, TheAutosaveWaitsFor250msOfQuiet)
{
    makeStore();

    // Three edits 100 ms apart: one write, 250 ms after the last.
    store().setScratchpad(QStringLiteral("a"));
    // Edits at 0, 100 and 200 ms each restart the wait, so the write lands at 450 ms, 250 ms after
    // the last edit.
    desktop.clock.advance(100ms);
    store().setScratchpad(QStringLiteral("ab"));
    desktop.clock.advance(100ms);
    store().setScratchpad(QStringLiteral("abc"));
    desktop.clock.advance(249ms);
    EXPECT_FALSE(libraryExists());
    desktop.clock.advance(1ms);
    EXPECT_TRUE(libraryExists());
    // Removing the file and waiting a second shows that no second write is pending from the
    // earlier edits.
    removeLibrary();
    desktop.clock.advance(1s);
    EXPECT_FALSE(libraryExists());

    // An edit, 300 ms of quiet, another edit: two writes.
    store().setScratchpad(QStringLiteral("x"));
    // 300 ms is more than the 250 ms wait, so the first write happens before the second edit.
    desktop.clock.advance(300ms);
    EXPECT_TRUE(libraryExists());
    removeLibrary();
    store().setScratchpad(QStringLiteral("y"));
    desktop.clock.advance(300ms);
    EXPECT_TRUE(libraryExists());
    // The second write holds the latest value.
    EXPECT_EQ(LocalRepository(QUrl::fromLocalFile(libraryPath())).load().scratchpad, QStringLiteral("y"));
}

TEST_F(AppStoreStartupTest, EveryAssignmentIsAnnouncedEvenWithAnEqualValue)
{
    makeStore();
    QStringList announced;
    int changes = 0;
    QObject listening;
    QObject::connect(
        &store(), &AppStore::scratchpadChanged, &listening, [&] { announced << QStringLiteral("scratchpad"); });
    QObject::connect(
        &store(), &AppStore::statusMessageChanged, &listening, [&] { announced << QStringLiteral("status"); });
    QObject::connect(
        &store(), &AppStore::isSetupPresentedChanged, &listening, [&] { announced << QStringLiteral("setup"); });
    QObject::connect(&store(), &AppStore::changed, &listening, [&] { ++changes; });

    // Each setter gets the value it already has, and the store still emits both the specific
    // signal and the general changed signal.
    store().setScratchpad(store().scratchpad());
    store().setStatusMessage(std::nullopt);
    store().setSetupPresented(store().isSetupPresented());

    EXPECT_EQ(
        announced, (QStringList { QStringLiteral("scratchpad"), QStringLiteral("status"), QStringLiteral("setup") }));
    // changed fires once for each of the three assignments.
    EXPECT_EQ(changes, 3);
}
