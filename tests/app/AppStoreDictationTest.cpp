/*
 * Drives AppStore through whole dictations against the desktop, microphone, recognition, engine
 * and clock that StoreFixture provides, and checks what each one reports, saves, copies, pastes
 * and keeps as audio. One parameterised table covers each way a dictation can end. A second table
 * checks that listed operations leave the store untouched in a given state. Single tests cover
 * cancelling, start failures, permissions, quitting, failing or disabled saves, the recording that
 * is kept for recovery, and the indicator preview. Time moves only through the fixture's clock and
 * ManualClock::settle, so the order of presses, captures and clock steps decides which stage the
 * store is in when an expectation runs.
 */
#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

// The status of a text that was only copied, for what kept it from the paste.
QString copiedBecause(const QString& reason)
{
    // For example, copiedBecause("x") gives "Saved and copied. Paste with Ctrl+V (Shift+Insert in
    // a terminal); x.".
    return QStringLiteral("Saved and copied. Paste with Ctrl+V (Shift+Insert in a terminal); ") + reason + u'.';
}
// Only the fixed opening of the message. Tests either append the recovery path and the part's
// error to it or match it with startsWith.
const QString incompleteStart = QStringLiteral(
    "The complete transcription could not be confirmed. Automatic paste was skipped. Your original audio is saved at ");
const QString timeoutText = QStringLiteral("Recognition timed out before a complete result was available.");

// What a message adds when a text is not saved.
QString keptNote(const QString& recording)
{
    // For example, keptNote("/r/a.wav") gives " The recording was kept at /r/a.wav.". Tests append
    // it to a status or match it with endsWith.
    return QStringLiteral(" The recording was kept at ") + recording + QStringLiteral(".");
}

} // namespace

class AppStoreDictationTest : public StoreFixture {
protected:
    // Each test starts from a freshly made store.
    void SetUp() override { makeStore(); }

    // False both when no panel has been created yet and when the panel is hidden.
    bool indicatorVisible() const { return desktop.floatingPanels.panel && desktop.floatingPanels.panel->visible; }
    // Each subfolder of the recovery root is one kept recording, so an empty list means no audio
    // is left.
    QStringList sessionFolders() const { return QDir(recoveryRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    QList<TranscriptRecord> savedHistory() const
    {
        // Reads the library back from disk rather than from the store's memory, so it shows what
        // was actually written. A missing file counts as an empty history.
        return libraryExists() ? LocalRepository(QUrl::fromLocalFile(libraryPath())).load().history
                               : QList<TranscriptRecord>();
    }
    // The library on disk holds the whole history, and no recording is left
    // or named.
    void expectSavedWithoutAudio()
    {
        // The disk copy must equal the in-memory history, with no audio folder, no named recording
        // and no error left.
        EXPECT_EQ(savedHistory(), store().history());
        EXPECT_TRUE(sessionFolders().isEmpty());
        EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);
        EXPECT_EQ(store().errorMessage(), std::nullopt);
    }
    // A folder where the library file goes: every save fails until unblocked.
    void blockLibrary() const { ASSERT_TRUE(QDir().mkpath(libraryPath())); }
    // removeRecursively because the blocker is a directory. Once it is gone, saves can create the
    // file again.
    void unblockLibrary() const { ASSERT_TRUE(QDir(libraryPath()).removeRecursively()); }

    // Releases the hot key and runs `action` in the event after the final pass
    // has completed, before its text has reached the finish. Answers whether
    // it ran.
    bool releaseWhenThePassCompletes(const std::function<void()>& action)
    {
        // The connection's context lives only for this call, so the connection cannot fire in
        // later tests.
        QObject listening;
        bool ran = false;
        QObject::connect(&store(), &AppStore::changed, &listening, [&] {
            // The check is queued rather than run inside the changed emission. The action
            // therefore runs in a later event, after the store has returned from the code that
            // emitted the change.
            QMetaObject::invokeMethod(
                &listening,
                [&] {
                    const auto& face = desktop.floatingPanels.panel->lastFace;
                    // A completed face can be seen on many changed emissions, and ran keeps the
                    // action to one run.
                    if (ran || !face || face->detail != QStringLiteral("Transcription complete"))
                        return;
                    ran = true;
                    action();
                },
                Qt::QueuedConnection);
        });
        // The queued check can run only while releaseHotkey processes events. The answer is false
        // if the panel never showed the completed pass.
        releaseHotkey();
        return ran;
    }
};

// How a dictation ends.

struct FinishCase {
    // Used both for the test's name and by PrintTo.
    const char* name;
    // True: the dictation is held on the hot key. False: the record button is clicked to start it
    // and again to stop it.
    bool hotkey;
    QString spoken;
    // The error the recognised part reports, if any. It must be set whenever explainsIncomplete is
    // true, because the expected error ends with it.
    std::optional<QString> pieceError;
    // Before the dictation starts, and while it records.
    std::function<void(StoreFixture&)> before;
    // Runs after capture and before the dictation is ended, so it can change focus or windows
    // mid-dictation.
    std::function<void(StoreFixture&)> whileRecording;
    // Expected.
    std::optional<QString> status;
    bool explainsIncomplete;
    // Also decides the expected failure flag and whether a history record must exist.
    QString saved; // empty: no record
    // nullopt means the clipboard is expected never to have been written.
    std::optional<QString> clipboard;
    // How many paste keystrokes the desktop must have received.
    int pastes;

    // Lets gtest print a failing case by its name rather than as raw bytes.
    friend void PrintTo(const FinishCase& c, std::ostream* out) { *out << c.name; }
};

class AppStoreFinishTest : public AppStoreDictationTest, public ::testing::WithParamInterface<FinishCase> { };

TEST_P(AppStoreFinishTest, EndsWithItsMessage)
{
    const FinishCase& c = GetParam();
    if (c.before)
        c.before(*this);
    // What the recognition answers for this dictation's audio.
    pieceText = c.spoken;
    pieceError = c.pieceError;

    // Only the hot-key path is asserted here. The isRecording assertion below covers the button
    // path too.
    if (c.hotkey)
        ASSERT_TRUE(pressHotkey());
    else
        clickRecord();
    ASSERT_TRUE(store().isRecording());
    capture();
    if (c.whileRecording)
        c.whileRecording(*this);
    if (c.hotkey)
        releaseHotkey();
    else
        clickRecord();

    // Whatever the outcome, the store must be back at rest with the indicator hidden.
    EXPECT_FALSE(store().isBusy());
    EXPECT_FALSE(store().isRecording());
    EXPECT_EQ(store().holdState().phase, HoldToTalkState::Phase::idle);
    EXPECT_FALSE(indicatorVisible());
    EXPECT_EQ(store().statusMessage(), c.status);
    // A dictation that kept nothing is no success: the banner must not say
    // it with a check mark.
    EXPECT_EQ(store().isStatusFailure(), c.status && c.saved.isEmpty());
    // The error must read incompleteStart + recovery path + ". Part 1: " + the part's error, and
    // the file it names must exist.
    if (c.explainsIncomplete) {
        ASSERT_TRUE(store().errorMessage());
        ASSERT_TRUE(store().recoveryAudioPath());
        EXPECT_EQ(*store().errorMessage(),
            incompleteStart + *store().recoveryAudioPath() + QStringLiteral(". Part 1: ") + *c.pieceError);
        EXPECT_TRUE(QFile::exists(*store().recoveryAudioPath()));
    } else {
        // Any outcome that is not incomplete keeps no recording and shows no error.
        EXPECT_EQ(store().errorMessage(), std::nullopt);
        EXPECT_TRUE(sessionFolders().isEmpty());
    }
    if (c.saved.isEmpty()) {
        EXPECT_TRUE(store().history().isEmpty());
        EXPECT_FALSE(store().hasCompletedTranscript());
    } else {
        ASSERT_EQ(store().history().size(), 1);
        const TranscriptRecord& record = store().history().first();
        EXPECT_EQ(record.text, c.saved);
        // 8 * 2048 / 16000.0 = 1.024 seconds is the duration each saved record must carry.
        EXPECT_DOUBLE_EQ(record.duration, 8 * 2048 / 16000.0);
        EXPECT_EQ(store().displayedTranscript(), c.saved);
        EXPECT_TRUE(store().hasCompletedTranscript());
        // Saved at once, before the autosave.
        EXPECT_EQ(LocalRepository(QUrl::fromLocalFile(libraryPath())).load().history, store().history());
    }
    EXPECT_EQ(desktop.clipboard.text, c.clipboard);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, c.pastes);
    // A hot-key text that was only copied is also said where the user is
    // looking, in the words of the status (or of the error).
    if (c.hotkey && !c.saved.isEmpty() && c.status != QStringLiteral("Saved and paste requested at your cursor.")) {
        // When no status is shown, the notification carries the error instead. This is how the
        // incomplete-text case is told.
        const QString said = store().statusMessage().value_or(store().errorMessage().value_or(QString()));
        EXPECT_EQ(desktop.notifications.shown,
            (QList<std::pair<QString, QString>> { { QStringLiteral("Dictation copied, not pasted"), said } }));
    } else {
        // Button dictations, pasted ones and ones that saved no text show no notification.
        EXPECT_TRUE(desktop.notifications.shown.isEmpty());
    }
}

// Fields in order: name, hotkey, spoken, pieceError, before, whileRecording, status,
// explainsIncomplete, saved, clipboard, pastes. The last lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(Outcomes, AppStoreFinishTest,
    ::testing::Values(FinishCase { "HotkeyPastesIntoTheFieldThatHadTheFocus", true, QStringLiteral("hello world"), {},
                          {}, {}, QStringLiteral("Saved and paste requested at your cursor."), false,
                          QStringLiteral("Hello world."), QStringLiteral("Hello world."), 1 },
        FinishCase { "HotkeyWithoutAFocusedFieldOnlyCopies", true, QStringLiteral("hello world"), {},
            [](StoreFixture& f) { f.desktop.accessibility.focus.reset(); }, {},
            copiedBecause("no window had the keyboard focus when the dictation began"), false,
            QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyWhenTheFocusCannotBeGivenBackOnlyCopies", true, QStringLiteral("hello world"), {}, {},
            [](StoreFixture& f) {
                // The focus moves to another element while recording, and setting it back fails.
                f.desktop.accessibility.focus = AccessibilityElement { 42, 4299 };
                f.desktop.accessibility.setFocusSucceeds = false;
            },
            copiedBecause("the keyboard focus could not be given back to where you were typing"), false,
            QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyWithoutAccessibilityOnlyCopies", true, QStringLiteral("hello world"), {},
            [](StoreFixture& f) { f.desktop.accessibility.trusted = false; }, {},
            copiedBecause("automatic paste needs an X11 session whose server has the XTEST extension"), false,
            QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyInAWaylandSessionOnlyCopiesAndSaysWhy", true, QStringLiteral("hello world"), {},
            [](StoreFixture& f) {
                f.desktop.accessibility.trusted = false;
                // With a reason given, the status uses it in place of the X11 wording of the
                // previous case.
                f.desktop.accessibility.unavailableReason
                    = QStringLiteral("automatic paste is not available in a Wayland session");
            },
            {},
            copiedBecause("automatic paste is not available in a Wayland session"),
            false, QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyIntoAnApplicationThatQuitMeanwhileOnlyCopies", true, QStringLiteral("hello world"), {}, {},
            [](StoreFixture& f) { f.desktop.workspace.terminated.append(StoreFixture::otherApp); },
            copiedBecause("the window you were typing in has closed"), false, QStringLiteral("Hello world."),
            QStringLiteral("Hello world."), 0 },
        // The program opened a dialog meanwhile: its field never gets the text.
        FinishCase { "HotkeyWhileADialogOfTheTargetTakesTheKeysOnlyCopies", true, QStringLiteral("hello world"), {},
            {},
            [](StoreFixture& f) {
                // Same process and start time as the target but another window, so the store sees
                // a different window of the same program in front.
                const RunningApplication dialog { StoreFixture::otherApp.processIdentifier,
                    StoreFixture::otherApp.processStartTime, StoreFixture::otherApp.window + 50 };
                f.desktop.workspace.bringToFront(dialog);
                f.desktop.accessibility.focus = AccessibilityElement { dialog.processIdentifier, dialog.window };
            },
            copiedBecause("a dialog or another window of that program now takes the keys"), false,
            QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyIntoAWindowThatCannotBeBroughtBackOnlyCopies", true, QStringLiteral("hello world"), {},
            [](StoreFixture& f) { f.desktop.workspace.activationSucceeds = false; },
            [](StoreFixture& f) { f.desktop.workspace.bringToFront(RunningApplication { 77, 7700, 7701 }); },
            copiedBecause("the window you were typing in could not be brought back to the front"), false,
            QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        FinishCase { "HotkeyIntoAGvimThatDoesNotPasteOnShiftInsertOnlyCopies", true, QStringLiteral("hello world"),
            {}, [](StoreFixture& f) { f.desktop.accessibility.windowsWithoutPasteKey = { StoreFixture::otherField.window }; },
            {},
            QStringLiteral("Saved and copied. In gvim, paste with \"+p (Ctrl+R then + in Insert mode); this gvim does "
                           "not paste on Shift+Insert."),
            false, QStringLiteral("Hello world."), QStringLiteral("Hello world."), 0 },
        // A dialog of the target opened just as the keys went: they may be in it.
        FinishCase { "HotkeyWhenADialogOpensAsTheKeysGoSaysTheTextMayBeThere", true, QStringLiteral("hello world"),
            {},
            [](StoreFixture& f) {
                f.desktop.keyEvents.settle = std::chrono::milliseconds(100);
                // The target opens a new window right after the paste keys are sent, while the
                // keys settle. The paste therefore counts as 1, but the status hedges where the
                // text went.
                f.desktop.keyEvents.afterKeys = [&f] { f.desktop.keyEvents.openWindow(StoreFixture::otherApp); };
            },
            {},
            QStringLiteral("Saved and copied. The paste keys went just as a new window of that program opened, so "
                           "the text may have gone there; if it is not at your cursor, paste with Ctrl+V "
                           "(Shift+Insert in a terminal)."),
            false, QStringLiteral("Hello world."), QStringLiteral("Hello world."), 1 },
        FinishCase { "ButtonCopiesWithoutAutoPaste", false, QStringLiteral("hello world"), {}, {}, {},
            QStringLiteral("Saved to history and copied to the clipboard."), false, QStringLiteral("Hello world."),
            QStringLiteral("Hello world."), 0 },
        FinishCase { "ButtonPastesWithAutoPaste", false, QStringLiteral("hello world"), {},
            [](StoreFixture& f) {
                // Auto paste is turned on only for this case. Without it a button dictation just
                // copies, as the case before shows.
                AppSettings settings = f.store().settings();
                settings.autoPaste = true;
                f.store().setSettings(settings);
            },
            {}, QStringLiteral("Saved and paste requested at your cursor."), false, QStringLiteral("Hello world."),
            QStringLiteral("Hello world."), 1 },
        FinishCase { "SilenceSaysNoSpeechAndKeepsNothing", true, QString(), {}, {}, {},
            QStringLiteral("No speech detected. Try again when you’re ready."), false, QString(), std::nullopt, 0 },
        FinishCase { "AnIncompleteTextIsSavedCopiedAndExplained", true, QStringLiteral("hello there"), timeoutText, {},
            {}, std::nullopt, true, QStringLiteral("Hello there."), QStringLiteral("Hello there."), 0 },
        FinishCase { "AnIncompleteSilenceIsExplained", true, QString(), timeoutText, {}, {}, std::nullopt, true,
            QString(), std::nullopt, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// One rule for a user who goes to another program: a switch made while
// speaking is undone, one made after the release stands, and the status
// says so.
TEST_F(AppStoreDictationTest, AProgramChosenWhileSpeakingIsLeftAndOneChosenAfterTheReleaseIsRespected)
{
    const RunningApplication browser { 77, 7700, 7701 };
    pieceText = QStringLiteral("hello world");
    ASSERT_TRUE(pressHotkey());
    capture();
    // This switch happens while the key is held. On release the store brings the original program
    // back and pastes there, so the activation and paste are each counted once.
    desktop.workspace.bringToFront(browser);
    releaseHotkey();
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Saved and paste requested at your cursor."));
    EXPECT_EQ(desktop.workspace.activations, QList { otherApp });
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);

    // Puts the target back in front before the second dictation, which starts from it.
    desktop.workspace.front = otherApp;
    ASSERT_TRUE(pressHotkey());
    capture();
    // Releasing first and switching only afterwards makes the switch come after the dictation
    // ended. The new front window stands, nothing is activated or pasted again, and one
    // notification repeats the status.
    desktop.hotkey.release();
    desktop.workspace.bringToFront(browser);
    runUntilIdle();
    EXPECT_EQ(store().statusMessage(),
        copiedBecause("you switched to another window after the dictation ended, so it was not pasted into the one "
                      "you left"));
    EXPECT_EQ(desktop.workspace.activations, QList { otherApp });
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    EXPECT_EQ(desktop.workspace.front, browser);
    ASSERT_EQ(desktop.notifications.shown.size(), 1);
    EXPECT_EQ(desktop.notifications.shown.first().second, *store().statusMessage());
}

// What a dictation says on its way.

TEST_F(AppStoreDictationTest, AHotkeyDictationReportsEachStage)
{
    // Every status and busy change is recorded in order, so stages that flash by are seen too.
    QList<std::optional<QString>> statuses;
    QList<bool> busy;
    QObject listening;
    QObject::connect(
        &store(), &AppStore::statusMessageChanged, &listening, [&] { statuses << store().statusMessage(); });
    QObject::connect(&store(), &AppStore::isBusyChanged, &listening, [&] { busy << store().isBusy(); });

    pieceText = QStringLiteral("first words");
    // Pressed directly rather than through pressHotkey, so the state before the microphone is
    // ready can be checked.
    desktop.hotkey.press();
    EXPECT_TRUE(store().isBusy());
    EXPECT_TRUE(store().isHoldingToTalk());
    EXPECT_FALSE(store().isRecording());
    EXPECT_TRUE(indicatorVisible());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Preparing microphone…"));
    runUntil([&] { return !store().isBusy(); });
    EXPECT_TRUE(store().isRecording());
    EXPECT_EQ(store().holdState().phase, HoldToTalkState::Phase::recording);

    capture();
    showLiveText(QStringLiteral("first words"));
    EXPECT_EQ(store().displayedTranscript(), QStringLiteral("first words"));
    // A level above zero shows that the captured audio reached the store's meter.
    EXPECT_GT(store().audioLevel(), 0.0);
    releaseHotkey();

    EXPECT_EQ(statuses,
        (QList<std::optional<QString>> { QStringLiteral("Preparing microphone…"),
            QStringLiteral("Listening · release Ctrl+Alt+Space to paste · on-device recognition"),
            QStringLiteral("Transcribing the complete recording…"),
            QStringLiteral("Saved and paste requested at your cursor.") }));
    // Busy while preparing, idle while recording, busy again for the final pass, idle at the end.
    EXPECT_EQ(busy, (QList<bool> { true, false, true, false }));
    // The live text shows as spoken. The final text is capitalised and ends with a full stop.
    EXPECT_EQ(store().displayedTranscript(), QStringLiteral("First words."));
}

TEST_F(AppStoreDictationTest, TheTranscriberChangesReachTheWindowsAndTheIndicator)
{
    ASSERT_TRUE(pressHotkey());
    int changes = 0;
    QObject listening;
    // Counts from here on, so the changes seen below come from capture and live text, not from the
    // start.
    QObject::connect(&store(), &AppStore::changed, &listening, [&] { ++changes; });

    capture(8);
    EXPECT_GT(changes, 0);
    EXPECT_GT(store().audioLevel(), 0.0);
    ASSERT_TRUE(desktop.floatingPanels.panel && desktop.floatingPanels.panel->lastFace);
    // After capture(8) the indicator's timer must already read 00:01 and the face must show level
    // bars.
    EXPECT_EQ(desktop.floatingPanels.panel->lastFace->timerText, QStringLiteral("00:01"));
    EXPECT_TRUE(desktop.floatingPanels.panel->lastFace->showsLevelBars);

    const int before = changes;
    showLiveText(QStringLiteral("live words"));
    EXPECT_GT(changes, before);
    EXPECT_EQ(store().displayedTranscript(), QStringLiteral("live words"));
}

TEST_F(AppStoreDictationTest, AButtonDictationNamesTheOtherEngineWhenOnDeviceRecognitionIsMissing)
{
    // Without on-device recognition, the listening status names the other engine instead.
    recognition.setSupportsOnDeviceRecognition(false);
    clickRecord();
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Listening · recognition on this computer"));
    EXPECT_FALSE(store().isHoldingToTalk());
    EXPECT_EQ(store().holdState().phase, HoldToTalkState::Phase::idle);
}

TEST_F(AppStoreDictationTest, TheRecognitionHintsAreTheDictionaryThenTheSnippetTriggers)
{
    // Expected to report no error. The entry's three strings then lead the hints.
    ASSERT_EQ(store().saveVocabulary(VocabularyEntry(
                  QUuid::createUuid(), QStringLiteral("me ra"), QStringLiteral("Mira"), { QStringLiteral("meera") })),
        std::nullopt);
    store().setSnippets({ Snippet(QStringLiteral("my address"), QStringLiteral("1 Long Street")) });
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("en-GB");
    // The chosen language is both the locale requested from recognition and the one checked below.
    store().setSettings(settings);

    clickRecord();

    EXPECT_EQ(recognition.requestedLocales(), QStringList { QStringLiteral("en-GB") });
    ASSERT_TRUE(liveTask());
    // Order: the dictionary entry's strings as Mira, me ra, meera, then the snippet's trigger.
    EXPECT_EQ(liveTask()->request()->contextualStrings,
        (QStringList {
            QStringLiteral("Mira"), QStringLiteral("me ra"), QStringLiteral("meera"), QStringLiteral("my address") }));
}

TEST_F(AppStoreDictationTest, TheFinalTextIsCleanedWithTheLibrary)
{
    store().setSnippets({ Snippet(QStringLiteral("my address"), QStringLiteral("1 Long Street")) });
    dictateWithHotkey(QStringLiteral("my address"));
    ASSERT_EQ(store().history().size(), 1);
    // The snippet replaces its trigger in the saved text, and the result has no added full stop.
    EXPECT_EQ(store().history().first().text, QStringLiteral("1 Long Street"));
}

// Operations that a state ignores.

enum class State { startingFromHotkey, startingFromButton, recordingFromHotkey, recordingFromButton, finishing };
// Each State names where enter() leaves the store, and each Operation is one action perform()
// applies.
enum class Operation { keyDown, keyUp, toggle, cancel, preview, showSetupGuide };

struct IgnoredCase {
    State state;
    Operation operation;
};

// Declared ahead so that PrintTo, written before it, can use it.
std::string caseName(const IgnoredCase& c);
void PrintTo(const IgnoredCase& c, std::ostream* out)
{
    *out << caseName(c);
}

// The arrays are indexed by the enum values, so they must list names in the enums' declared order.
// For example, { finishing, cancel } gives "FinishingIgnoresCancel".
std::string caseName(const IgnoredCase& c)
{
    static const char* states[]
        = { "StartingFromHotkey", "StartingFromButton", "RecordingFromHotkey", "RecordingFromButton", "Finishing" };
    static const char* operations[] = { "KeyDown", "KeyUp", "Toggle", "Cancel", "Preview", "ShowSetupGuide" };
    return std::string(states[int(c.state)]) + "Ignores" + operations[int(c.operation)];
}

class AppStoreIgnoredTest : public AppStoreDictationTest, public ::testing::WithParamInterface<IgnoredCase> {
protected:
    // Everything an ignored operation must leave as it was. The defaulted == compares it field by
    // field.
    struct Snapshot {
        bool busy, recording;
        HoldToTalkState::Phase phase;
        std::optional<QString> status, error;
        qsizetype history, tasks;
        int engineStarts, clipboardWrites, panelShows;
        bool setupPresented;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot()
    {
        // panelShows is 0 when no panel exists yet.
        return { store().isBusy(), store().isRecording(), store().holdState().phase, store().statusMessage(),
            store().errorMessage(), store().history().size(), recognition.tasks().size(), engine.startCount(),
            desktop.clipboard.writes, desktop.floatingPanels.panel ? desktop.floatingPanels.panel->shows : 0,
            store().isSetupPresented() };
    }
    void enter(State state)
    {
        // Starts with the guide closed, so an operation that opened it would change the snapshot.
        store().setSetupPresented(false);
        switch (state) {
        case State::startingFromHotkey:
            // With no automatic answer, the microphone request stays pending and holds the store
            // in its starting state.
            microphone.setAutomaticAnswer(std::nullopt);
            desktop.hotkey.press();
            break;
        case State::startingFromButton:
            microphone.setAutomaticAnswer(std::nullopt);
            store().toggleRecording();
            break;
        case State::recordingFromHotkey:
            ASSERT_TRUE(pressHotkey());
            break;
        case State::recordingFromButton:
            clickRecord();
            break;
        case State::finishing:
            // Keeps the final pass from finishing, so the store stays in the finishing state.
            holdPieces = true;
            ASSERT_TRUE(pressHotkey());
            capture();
            desktop.hotkey.release();
            runUntilTheFinalPassRuns();
            break;
        }
        // Lets pending work settle, so the snapshot is taken from a still state.
        ManualClock::settle();
    }
    void perform(Operation operation)
    {
        switch (operation) {
        case Operation::keyDown:
            desktop.hotkey.press();
            break;
        case Operation::keyUp:
            desktop.hotkey.release();
            break;
        case Operation::toggle:
            store().toggleRecording();
            break;
        case Operation::cancel:
            store().cancelRecording();
            break;
        case Operation::preview:
            store().previewRecordingIndicator();
            break;
        case Operation::showSetupGuide:
            store().showSetupGuide(SetupStep::microphone);
            break;
        }
        // Lets any effect of the operation land before it is compared.
        ManualClock::settle();
    }
};

TEST_P(AppStoreIgnoredTest, ChangesNothing)
{
    enter(GetParam().state);
    const Snapshot before = snapshot();
    perform(GetParam().operation);
    // Compared with == because Snapshot has no printer for EXPECT_EQ.
    EXPECT_TRUE(snapshot() == before);
}

// An operation missing from a state's row is one that acts there. Examples tested below are keyUp
// while starting from the hot key, and toggle or cancel while recording. The table yields 5 + 6 +
// 3 + 4 + 6 = 24 cases.
std::vector<IgnoredCase> ignoredCases()
{
    using O = Operation;
    const std::vector<std::pair<State, std::vector<Operation>>> table {
        { State::startingFromHotkey, { O::keyDown, O::toggle, O::cancel, O::preview, O::showSetupGuide } },
        { State::startingFromButton, { O::keyDown, O::keyUp, O::toggle, O::cancel, O::preview, O::showSetupGuide } },
        { State::recordingFromHotkey, { O::keyDown, O::preview, O::showSetupGuide } },
        { State::recordingFromButton, { O::keyDown, O::keyUp, O::preview, O::showSetupGuide } },
        { State::finishing, { O::keyDown, O::keyUp, O::toggle, O::cancel, O::preview, O::showSetupGuide } },
    };
    std::vector<IgnoredCase> cases;
    for (const auto& [state, operations] : table) {
        for (Operation operation : operations)
            cases.push_back({ state, operation });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(StateTable, AppStoreIgnoredTest, ::testing::ValuesIn(ignoredCases()),
    [](const auto& info) { return caseName(info.param); });

// The transitions that act.

TEST_F(AppStoreDictationTest, ReleasedBeforeTheMicrophoneRunsCancelsTheStart)
{
    // With no automatic answer, the start waits on the microphone until release() below.
    microphone.setAutomaticAnswer(std::nullopt);
    desktop.hotkey.press();
    ManualClock::settle();
    desktop.hotkey.release();
    ManualClock::settle();

    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Released before the microphone was ready. After granting permissions, hold Ctrl+Alt+Space "
                       "again."));
    EXPECT_FALSE(indicatorVisible());
    // The start task has not ended yet.
    EXPECT_TRUE(store().isBusy());

    // The request is granted only after the key went up, yet the start must still end without
    // recording.
    microphone.release(true);
    runUntil([&] { return !store().isBusy(); });
    EXPECT_FALSE(store().isBusy());
    EXPECT_FALSE(store().isRecording());
    // The engine never started, so no audio was captured or kept.
    EXPECT_EQ(engine.startCount(), 0);
    EXPECT_TRUE(sessionFolders().isEmpty());
    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Released before the microphone was ready. After granting permissions, hold Ctrl+Alt+Space "
                       "again."));

    // The next hold works.
    microphone.setAutomaticAnswer(true);
    // Microphone requests are answered automatically again, so a normal hold must work.
    EXPECT_TRUE(pressHotkey());
}

TEST_F(AppStoreDictationTest, TheRecordButtonFinishesAHeldHotkeyDictationAndTheReleaseDoesNothing)
{
    pieceText = QStringLiteral("from the button");
    ASSERT_TRUE(pressHotkey());
    capture();
    // The button ends the dictation the hot key started and pastes it as a hot-key dictation
    // would.
    clickRecord();
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Saved and paste requested at your cursor."));
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    EXPECT_FALSE(store().isHoldingToTalk());

    // The hold ended with the button, so the key's release finds nothing to finish.
    releaseHotkey();
    EXPECT_EQ(store().history().size(), 1);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Saved and paste requested at your cursor."));
}

TEST_F(AppStoreDictationTest, CancelEndsTheRecordingAndDeletesItsAudio)
{
    ASSERT_TRUE(pressHotkey());
    capture();
    showLiveText(QStringLiteral("never mind"));
    // While recording, its audio has one session folder.
    ASSERT_EQ(sessionFolders().size(), 1);

    store().cancelRecording();
    ManualClock::settle();

    EXPECT_EQ(store().statusMessage(), QStringLiteral("Dictation cancelled."));
    EXPECT_FALSE(store().isRecording());
    EXPECT_FALSE(store().isHoldingToTalk());
    EXPECT_EQ(store().displayedTranscript(), QString());
    EXPECT_FALSE(indicatorVisible());
    // Cancelling deletes that folder and names no recovery path.
    EXPECT_TRUE(sessionFolders().isEmpty());
    EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);

    // The release that follows does nothing.
    releaseHotkey();
    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Dictation cancelled."));
}

TEST_F(AppStoreDictationTest, CancelWhileIdleOnlyReports)
{
    store().setErrorMessage(QStringLiteral("earlier"));
    store().cancelRecording();
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Dictation cancelled."));
    // A cancel while idle sets only the status and leaves the earlier error.
    EXPECT_EQ(store().errorMessage(), QStringLiteral("earlier"));
    EXPECT_FALSE(store().isBusy());
}

TEST_F(AppStoreDictationTest, AStartFailureIsTheErrorAndEndsTheDictation)
{
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("xx-XX");
    store().setSettings(settings);
    recognition.setUnsupportedLocales({ QStringLiteral("xx-XX") });

    // pressHotkey answers false because the store never reaches recording.
    ASSERT_FALSE(pressHotkey());

    EXPECT_EQ(store().errorMessage(),
        QStringLiteral("Speech recognition for this language is not installed on this computer. Choose another "
                       "language in Settings."));
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_FALSE(store().isBusy());
    EXPECT_EQ(store().holdState().phase, HoldToTalkState::Phase::idle);
    EXPECT_FALSE(indicatorVisible());
    // Releasing after a failed start must not produce a record.
    releaseHotkey();
    EXPECT_TRUE(store().history().isEmpty());
}

TEST_F(AppStoreDictationTest, TheMissingLanguageErrorGoesOnceAnInstalledLanguageIsChosen)
{
    recognition.setUnsupportedLocales({ QStringLiteral("fr-FR"), QStringLiteral("de-DE") });
    // Sets only the language and keeps the other settings.
    const auto choose = [this](const char* identifier) {
        AppSettings settings = store().settings();
        settings.languageIdentifier = QString::fromLatin1(identifier);
        store().setSettings(settings);
    };
    choose("fr-FR");
    ASSERT_FALSE(pressHotkey());
    releaseHotkey();
    ASSERT_TRUE(store().errorMessage());

    // Another language without recognition: the error still holds.
    choose("de-DE");
    EXPECT_TRUE(store().errorMessage());
    // en-US is not in the unsupported list, so choosing it clears the missing-language error.
    choose("en-US");
    EXPECT_EQ(store().errorMessage(), std::nullopt);

    // Any other error stays whatever the language.
    store().setErrorMessage(QStringLiteral("Could not save the library: full"));
    // Only the missing-language error is cleared by a change of language.
    choose("en-GB");
    EXPECT_EQ(store().errorMessage(), QStringLiteral("Could not save the library: full"));
}

TEST_F(AppStoreDictationTest, TheCaptureEndingDuringAHoldWaitsForTheRelease)
{
    pieceText = QStringLiteral("kept words");
    ASSERT_TRUE(pressHotkey());
    capture();
    // The stream fails mid-hold. The store reports it but keeps recording until the key goes up.
    engine.failStream(QStringLiteral("The input went away."));
    ManualClock::settle();

    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Audio capture ended unexpectedly. Release the shortcut to recover the captured recording."));
    EXPECT_TRUE(store().isRecording());
    EXPECT_TRUE(store().history().isEmpty());

    releaseHotkey();
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(store().history().first().text, QStringLiteral("Kept words."));
    // The capture failure makes the result incomplete: copied, explained, not pasted.
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    EXPECT_EQ(desktop.clipboard.text, QStringLiteral("Kept words."));
    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->startsWith(incompleteStart));
}

TEST_F(AppStoreDictationTest, TheCaptureEndingDuringAButtonDictationFinishesIt)
{
    pieceText = QStringLiteral("kept words");
    clickRecord();
    capture();
    engine.failStream(QStringLiteral("The input went away."));
    // A button dictation needs no release: the failure alone finishes it.
    runUntilIdle();

    EXPECT_FALSE(store().isRecording());
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(store().history().first().text, QStringLiteral("Kept words."));
}

TEST_F(AppStoreDictationTest, AMissingPermissionOpensTheWalkthroughInsteadOfRecording)
{
    store().setSetupPresented(false);
    int requests = 0;
    QObject listening;
    QObject::connect(&store(), &AppStore::setupRequested, &listening, [&] { ++requests; });

    // Speech permission is still undecided, so the press must open setup instead of starting.
    speech.setStatus(AuthorizationStatus::notDetermined);
    store().setStatusMessage(QStringLiteral("old status"));
    desktop.hotkey.press();
    ManualClock::settle();
    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(store().setupStep(), SetupStep::speech);
    // requests counts setupRequested emissions, one for each blocked attempt.
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(store().isBusy());
    EXPECT_FALSE(store().isHoldingToTalk());
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    EXPECT_EQ(engine.startCount(), 0);
    // The release that follows the blocked press must not set any status.
    desktop.hotkey.release();
    ManualClock::settle();
    EXPECT_EQ(store().statusMessage(), std::nullopt);

    // With speech still undecided and the microphone denied, the toggle goes to the microphone
    // step.
    microphone.setStatus(AuthorizationStatus::denied);
    store().toggleRecording();
    EXPECT_EQ(store().setupStep(), SetupStep::microphone);
    EXPECT_EQ(requests, 2);

    microphone.setStatus(AuthorizationStatus::authorized);
    speech.setStatus(AuthorizationStatus::authorized);
    // With both permissions granted, a hold records again.
    EXPECT_TRUE(pressHotkey());
}

TEST_F(AppStoreDictationTest, APermissionWithdrawnDuringTheStartOpensTheWalkthrough)
{
    store().setSetupPresented(false);
    // The request made during the start is answered with a denial, so the start fails partway and
    // opens setup.
    speech.setAutomaticAnswer(AuthorizationStatus::denied);

    EXPECT_FALSE(pressHotkey());

    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(store().setupStep(), SetupStep::speech);
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_FALSE(store().isBusy());
    EXPECT_EQ(store().holdState().phase, HoldToTalkState::Phase::idle);
    EXPECT_FALSE(indicatorVisible());
}

// Quitting.

TEST_F(AppStoreDictationTest, ShutdownDuringARecordingKeepsItsAudioAndSaves)
{
    ASSERT_TRUE(pressHotkey());
    capture();

    store().shutdown();
    ManualClock::settle();

    EXPECT_FALSE(store().isRecording());
    EXPECT_FALSE(store().isHoldingToTalk());
    EXPECT_FALSE(indicatorVisible());
    // Shutdown also lets go of the hot key.
    EXPECT_FALSE(desktop.hotkey.isGrabbed);
    ASSERT_TRUE(store().recoveryAudioPath());
    EXPECT_TRUE(QFile::exists(*store().recoveryAudioPath()));
    // No final pass ran, so no text is saved, but its audio is kept for recovery.
    EXPECT_TRUE(store().history().isEmpty());
    ASSERT_TRUE(libraryExists());

    // Again: nothing more happens, but the library is written again.
    removeLibrary();
    store().shutdown();
    EXPECT_TRUE(libraryExists());
    EXPECT_TRUE(QFile::exists(*store().recoveryAudioPath()));
}

TEST_F(AppStoreDictationTest, ShutdownDuringTheFinalPassRecordsNothingAfterItsSave)
{
    // The final pass is held, so the shutdown below lands while it is still running.
    holdPieces = true;
    pieceText = QStringLiteral("half done");
    ASSERT_TRUE(pressHotkey());
    capture();
    // The transcript the broken-off pass answers with.
    showLiveText(QStringLiteral("half done"));
    desktop.hotkey.release();
    runUntilTheFinalPassRuns();
    ASSERT_TRUE(store().isBusy());

    // The pass still in progress is broken off, and its text is neither saved, copied nor pasted.
    store().shutdown();
    runUntilIdle();

    EXPECT_FALSE(store().isBusy());
    EXPECT_FALSE(indicatorVisible());
    EXPECT_TRUE(store().history().isEmpty());
    EXPECT_TRUE(LocalRepository(QUrl::fromLocalFile(libraryPath())).load().history.isEmpty());
    EXPECT_EQ(desktop.clipboard.writes, 0);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    ASSERT_TRUE(store().recoveryAudioPath());
    EXPECT_TRUE(QFile::exists(*store().recoveryAudioPath()));

    // Nothing is written later either.
    removeLibrary();
    // Advancing the clock gives any pending save its chance, and still no file appears.
    desktop.clock.advance(1s);
    EXPECT_FALSE(libraryExists());
}

TEST_F(AppStoreDictationTest, AQuitJustAfterTheFinalPassCompletedKeepsItsText)
{
    pieceText = QStringLiteral("words worth keeping");
    ASSERT_TRUE(pressHotkey());
    capture();

    // The pass completes and the quit comes before its text has reached the
    // finish.
    ASSERT_TRUE(releaseWhenThePassCompletes([&] {
        EXPECT_TRUE(store().history().isEmpty());
        EXPECT_EQ(sessionFolders().size(), 1); // the audio waits for the text to be safe
        store().shutdown();
    }));
    // The quit has saved the text: its audio went.
    EXPECT_TRUE(sessionFolders().isEmpty());
    EXPECT_EQ(store().recoveryAudioPath(), std::nullopt);

    EXPECT_FALSE(store().isBusy());
    EXPECT_FALSE(indicatorVisible());
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(store().history().first().text, QStringLiteral("Words worth keeping."));
    // The same 1.024 seconds as in the finish table.
    EXPECT_DOUBLE_EQ(store().history().first().duration, 8 * 2048 / 16000.0);
    EXPECT_EQ(LocalRepository(QUrl::fromLocalFile(libraryPath())).load().history, store().history());
    EXPECT_EQ(store().displayedTranscript(), QStringLiteral("Words worth keeping."));
    // Nothing is pasted while quitting.
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    EXPECT_TRUE(desktop.workspace.activations.isEmpty());

    // A second shutdown keeps nothing more.
    store().shutdown();
    runUntilIdle();
    EXPECT_EQ(store().history().size(), 1);
}

// Saving disabled.

TEST_F(AppStoreDictationTest, WithSavingDisabledNoDictationClaimsToBeSaved)
{
    destroyStore();
    // A store made over this library starts with saving disabled and a warning in its error.
    writeLibrary("[]");
    makeStore();
    const std::optional<QString> warning = store().errorMessage();
    ASSERT_TRUE(warning);

    // The texts live in memory only, so each recording stays, named for
    // recovery, and the status says where.
    const auto kept = [&] {
        const std::optional<QString> recording = store().recoveryAudioPath();
        EXPECT_TRUE(recording && QFile::exists(*recording));
        return keptNote(recording.value_or(QString()));
    };

    dictateWithHotkey(QStringLiteral("pasted only"));
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Paste requested at your cursor and copied, but not saved: saving is disabled.") + kept());
    EXPECT_EQ(store().errorMessage(), warning);

    // With no focused field, the next hot-key dictation only copies.
    desktop.accessibility.focus.reset();
    dictateWithHotkey(QStringLiteral("copied only"));
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Copied but not saved: saving is disabled. Paste with Ctrl+V (Shift+Insert in a terminal); no "
                       "window had the keyboard focus when the dictation began.")
            + kept());
    EXPECT_EQ(store().errorMessage(), warning);

    dictateWithButton(QStringLiteral("button"));
    EXPECT_EQ(
        store().statusMessage(), QStringLiteral("Copied to the clipboard but not saved: saving is disabled.") + kept());
    EXPECT_EQ(store().errorMessage(), warning);

    // Each of the three texts is in memory, and each recording still has its folder.
    EXPECT_EQ(store().history().size(), 3);
    EXPECT_EQ(sessionFolders().size(), 3);
    store().shutdown();
    // Quitting deletes none of them and writes nothing over the library.
    EXPECT_EQ(sessionFolders().size(), 3);
    EXPECT_EQ(readLibrary(), QByteArray("[]"));
}

// The recording and the saved text.

TEST_F(AppStoreDictationTest, TheRecordingGoesOnlyOnceTheLibraryHoldsItsText)
{
    QObject listening;
    int records = 0;
    // When the history changes, the text is not yet on disk and its recording still exists. The
    // audio may go only after the save.
    QObject::connect(&store(), &AppStore::historyChanged, &listening, [&] {
        ++records;
        EXPECT_TRUE(savedHistory().isEmpty());
        EXPECT_EQ(sessionFolders().size(), 1);
    });
    dictateWithHotkey(QStringLiteral("hello world"));

    EXPECT_EQ(records, 1);
    expectSavedWithoutAudio();
}

TEST_F(AppStoreDictationTest, ThePasteKeystrokeFollowsTheTextOnDisk)
{
    pieceText = QStringLiteral("hello world");
    ASSERT_TRUE(pressHotkey());
    capture();
    desktop.hotkey.release();
    // The clock moves only until the text is on the clipboard: the paste then
    // waits for its target, and the library already holds the text.
    for (int step = 0; step < 100 && !desktop.clipboard.text; ++step) {
        runUntil([&] { return desktop.clipboard.text.has_value(); });
        if (!desktop.clipboard.text)
            desktop.clock.advance(10ms);
    }
    ASSERT_TRUE(desktop.clipboard.text);
    ASSERT_EQ(store().history().size(), 1);
    EXPECT_EQ(*desktop.clipboard.text, store().history().first().text);
    EXPECT_EQ(savedHistory(), store().history());
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    EXPECT_TRUE(store().isBusy());

    // 170 ms more is not yet enough for the paste, and running until idle then posts it once.
    desktop.clock.advance(170ms);
    ManualClock::settle();
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    runUntilIdle();
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Saved and paste requested at your cursor."));
    expectSavedWithoutAudio();
}

TEST_F(AppStoreDictationTest, AFailedSaveKeepsTheRecordingUntilASaveSucceeds)
{
    blockLibrary();
    // The text is still pasted once, even though the save fails.
    dictateWithHotkey(QStringLiteral("hello world"));
    ASSERT_EQ(store().history().size(), 1);
    ASSERT_TRUE(store().recoveryAudioPath());
    const QString recording = *store().recoveryAudioPath();
    EXPECT_TRUE(QFile::exists(recording));
    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->startsWith(QStringLiteral("Could not save the library: ")));
    EXPECT_TRUE(store().errorMessage()->endsWith(keptNote(recording))) << store().errorMessage()->toStdString();
    EXPECT_EQ(store().statusMessage(),
        QStringLiteral("Paste requested at your cursor and copied, but not saved.") + keptNote(recording));
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);

    // Each later save that fails still says where the audio is; so does a
    // quit that cannot save, and the audio stays.
    store().setScratchpad(QStringLiteral("edited"));
    desktop.clock.advance(250ms);
    store().shutdown();
    EXPECT_TRUE(store().errorMessage()->endsWith(keptNote(recording))) << store().errorMessage()->toStdString();
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_EQ(store().recoveryAudioPath(), recording);

    // The first save that succeeds has the text on disk: the audio goes.
    unblockLibrary();
    store().shutdown();
    expectSavedWithoutAudio();
}

TEST_F(AppStoreDictationTest, EveryRecordingGoesOnceItsTextIsSaved)
{
    // Two dictations whose saves fail: both recordings stay, and the
    // messages name the newest.
    blockLibrary();
    dictateWithButton(QStringLiteral("first words"));
    ASSERT_TRUE(store().recoveryAudioPath());
    const QString first = *store().recoveryAudioPath();
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to the clipboard but not saved.") + keptNote(first));
    dictateWithButton(QStringLiteral("second words"));
    ASSERT_TRUE(store().recoveryAudioPath());
    const QString second = *store().recoveryAudioPath();
    // Each dictation keeps its own recording, and the messages name the newest.
    EXPECT_NE(second, first);
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to the clipboard but not saved.") + keptNote(second));
    EXPECT_EQ(sessionFolders().size(), 2);
    unblockLibrary();

    // A save in the moment the third pass has completed has the first two
    // texts on disk, but not the third: its recording stays until its own
    // save.
    pieceText = QStringLiteral("third words");
    ASSERT_TRUE(pressHotkey());
    capture();
    ASSERT_TRUE(releaseWhenThePassCompletes([&] {
        // An explicit save at that moment writes the two earlier texts and deletes their audio.
        // Only the third session's folder is left.
        EXPECT_TRUE(store().save());
        EXPECT_FALSE(QFile::exists(first));
        EXPECT_FALSE(QFile::exists(second));
        EXPECT_EQ(sessionFolders().size(), 1);
    }));

    EXPECT_EQ(store().history().size(), 3);
    expectSavedWithoutAudio();
}

TEST_F(AppStoreDictationTest, ADiskThatFillsDuringADictationSaysBothThatTheCaptureStoppedAndThatNothingWasSaved)
{
    // The recording can hold three blocks, and the library cannot be written.
    audioFiles.setWriteFault(TestAudioFiles::Fault { QStringLiteral("No space left on device"), {} }, 3 * 2048);
    blockLibrary();
    pieceText = QStringLiteral("cut short");
    clickRecord();
    ASSERT_TRUE(store().isRecording());
    capture();
    // The capture failure alone ends the button dictation.
    runUntilIdle();
    EXPECT_FALSE(store().isRecording());

    ASSERT_EQ(store().history().size(), 1);
    ASSERT_TRUE(store().errorMessage());
    const QString error = *store().errorMessage();
    // One error reports both failures: the capture and the save.
    EXPECT_TRUE(error.contains(QStringLiteral("Audio capture failed: No space left on device"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Could not save the library: "))) << error.toStdString();
    ASSERT_TRUE(store().recoveryAudioPath());
    EXPECT_TRUE(QFile::exists(*store().recoveryAudioPath()));
}

TEST_F(AppStoreDictationTest, AQuitThatCannotSaveKeepsTheAudioOfACompletedPass)
{
    pieceText = QStringLiteral("words worth keeping");
    ASSERT_TRUE(pressHotkey());
    capture();
    // Blocked after capture, so only the saves during and after the completed pass fail.
    blockLibrary();
    // The quit comes between the pass completing and its text reaching the finish.
    ASSERT_TRUE(releaseWhenThePassCompletes([&] { store().shutdown(); }));

    EXPECT_EQ(store().history().size(), 1);
    ASSERT_TRUE(store().recoveryAudioPath());
    const QString recording = *store().recoveryAudioPath();
    EXPECT_TRUE(QFile::exists(recording));
    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->endsWith(keptNote(recording))) << store().errorMessage()->toStdString();
}

// The indicator preview and the kept recording.

TEST_F(AppStoreDictationTest, ThePreviewRunsFor65FramesAndStartsOverWhenAskedAgain)
{
    store().previewRecordingIndicator();
    ASSERT_TRUE(indicatorVisible());
    // 30 frames of 80 ms, well within the preview.
    desktop.clock.advance(80ms * 30);
    EXPECT_TRUE(indicatorVisible());

    // Again: the first animation stops where it is, the second runs its 65 frames.
    store().previewRecordingIndicator();
    // After the restart, 64 more frames keep it visible and the 65th hides it. The count began
    // again, since 30 + 64 frames would already be past 65.
    desktop.clock.advance(80ms * 64);
    EXPECT_TRUE(indicatorVisible());
    desktop.clock.advance(80ms);
    EXPECT_FALSE(indicatorVisible());
}

TEST_F(AppStoreDictationTest, ADictationStopsThePreview)
{
    store().previewRecordingIndicator();
    ASSERT_TRUE(pressHotkey());
    // 70 frames is more than the preview's 65, yet the indicator stays because the dictation took
    // it over.
    desktop.clock.advance(80ms * 70);
    EXPECT_TRUE(indicatorVisible());
    EXPECT_TRUE(store().isRecording());
}

TEST_F(AppStoreDictationTest, APreviewEndsWithTheStore)
{
    store().previewRecordingIndicator();
    ASSERT_TRUE(indicatorVisible());

    destroyStore();
    ManualClock::settle();

    // Nothing of the animation is left to run against the indicator that went with the store.
    EXPECT_EQ(desktop.clock.activeTimerCount(), 0);
    // Advancing after destruction must not touch the indicator that went with the store.
    desktop.clock.advance(80ms * 70);
}

TEST_F(AppStoreDictationTest, RevealShowsTheKeptRecordingOnly)
{
    // With no kept recording, reveal does nothing.
    store().revealRecoveryAudio();
    EXPECT_TRUE(desktop.fileRevealer.revealedPaths.isEmpty());

    // A part that times out makes the result incomplete, so its recording is kept and named.
    pieceError = timeoutText;
    dictateWithHotkey(QStringLiteral("partly"));
    ASSERT_TRUE(store().recoveryAudioPath());
    store().revealRecoveryAudio();
    EXPECT_EQ(desktop.fileRevealer.revealedPaths, QStringList { *store().recoveryAudioPath() });
}
