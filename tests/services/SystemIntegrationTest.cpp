#include "services/SystemIntegration.h"

#include "FakeDesktop.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using PasteDestination = SystemIntegration::PasteDestination;
using PasteResult = SystemIntegration::PasteResult;
using Why = SystemIntegration::PasteFailure;

namespace {

const RunningApplication editor { 42, 7000, 0x400001 };
const RunningApplication browser { 43, 7100, 0x500001 };
const RunningApplication terminal { 44, 7200, 0x600001 };
const AccessibilityElement editorField { 42, 0x400007 };
const AccessibilityElement editorOtherField { 42, 0x400009 };
// A dialog the editor opened: another window of the same process.
const RunningApplication editorDialog { 42, 7000, 0x400020 };
const PasteResult pasted {};

class SystemIntegrationTest : public ::testing::Test {
protected:
    SystemIntegrationTest()
    {
        desktop.workspace.front = editor;
        desktop.accessibility.focus = editorField;
    }

    // Starts a paste; its answer lands in `answer` once it ends.
    void startPaste(const QString& text, std::optional<PasteDestination> destination, CancellationToken token = {},
        std::optional<SystemIntegration::DictationEnd> end = std::nullopt)
    {
        answer.reset();
        task = run(text, std::move(destination), token, end);
    }

    QCoro::Task<void> run(QString text, std::optional<PasteDestination> destination, CancellationToken token,
        std::optional<SystemIntegration::DictationEnd> end)
    {
        answer = co_await SystemIntegration::paste(desktop.platform, text, std::move(destination), token, end);
    }

    FakeDesktop desktop;
    ManualClock& clock = desktop.clock;
    std::optional<PasteResult> answer;
    QCoro::Task<void> task;
};

TEST_F(SystemIntegrationTest, OpeningAPaneHandsItToTheDesktopAndReportsWhetherThereWasAPage)
{
    EXPECT_TRUE(SystemIntegration::openPrivacySettings(desktop.platform, SystemIntegration::PrivacyPane::speech));
    desktop.settingsPanes.opens = false;
    EXPECT_FALSE(
        SystemIntegration::openPrivacySettings(desktop.platform, SystemIntegration::PrivacyPane::accessibility));
    EXPECT_EQ(desktop.settingsPanes.openedPanes, QList({ PrivacyPane::speech, PrivacyPane::accessibility }));
}

TEST_F(SystemIntegrationTest, TrustIsReadAfreshAndRequestedThroughTheDesktop)
{
    EXPECT_TRUE(SystemIntegration::accessibilityGranted(desktop.platform));
    desktop.accessibility.trusted = false;
    EXPECT_FALSE(SystemIntegration::accessibilityGranted(desktop.platform));
    SystemIntegration::requestAccessibility(desktop.platform);
    EXPECT_EQ(desktop.accessibility.trustRequests, 1);
}

TEST_F(SystemIntegrationTest, CopyReplacesTheClipboardAndRevealShowsTheFile)
{
    SystemIntegration::copy(desktop.platform, "first");
    SystemIntegration::copy(desktop.platform, "");
    EXPECT_EQ(desktop.clipboard.text, QString(""));
    SystemIntegration::revealFile(desktop.platform, "/tmp/rec/recording.caf");
    EXPECT_EQ(desktop.fileRevealer.revealedPaths, QStringList { "/tmp/rec/recording.caf" });
}

TEST_F(SystemIntegrationTest, CaptureTakesTheFrontApplicationWithItsFocusedElement)
{
    const auto destination = SystemIntegration::captureDestination(desktop.platform, browser);
    EXPECT_EQ(destination, (PasteDestination { editor, editorField }));
}

TEST_F(SystemIntegrationTest, CaptureWithThisApplicationInFront)
{
    const RunningApplication self { desktop.workspace.ownProcess, 900, 0x100001 };
    const AccessibilityElement selfField { self.processIdentifier, 0x100004 };
    desktop.workspace.front = self;
    desktop.accessibility.focus = selfField;

    // Not allowed: the fallback, or nothing without one.
    EXPECT_EQ(SystemIntegration::captureDestination(desktop.platform, std::nullopt), std::nullopt);
    desktop.accessibility.focus = std::nullopt;
    EXPECT_EQ(
        SystemIntegration::captureDestination(desktop.platform, browser), (PasteDestination { browser, std::nullopt }));
    // Allowed (a hot-key dictation): this application and its own field.
    desktop.accessibility.focus = selfField;
    EXPECT_EQ(
        SystemIntegration::captureDestination(desktop.platform, browser, true), (PasteDestination { self, selfField }));
}

TEST_F(SystemIntegrationTest, CaptureAnswersNothingForAnEndedApplication)
{
    desktop.workspace.front = std::nullopt;
    desktop.workspace.terminated = { browser };
    EXPECT_EQ(SystemIntegration::captureDestination(desktop.platform, browser), std::nullopt);
    desktop.workspace.front = browser;
    EXPECT_EQ(SystemIntegration::captureDestination(desktop.platform, std::nullopt), std::nullopt);
}

TEST_F(SystemIntegrationTest, CaptureWithoutTrustReadsNoFocus)
{
    desktop.accessibility.trusted = false;
    EXPECT_EQ(SystemIntegration::captureDestination(desktop.platform, std::nullopt),
        (PasteDestination { editor, std::nullopt }));
    EXPECT_EQ(desktop.accessibility.focusQueries, 0);
}

TEST_F(SystemIntegrationTest, PasteIntoTheApplicationInFrontWithItsFocusUnchangedWaitsOnceThenPostsCtrlV)
{
    startPaste("hello", PasteDestination { editor, editorField });
    EXPECT_EQ(answer, std::nullopt);
    clock.advance(179ms);
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    clock.advance(1ms);
    EXPECT_EQ(answer, pasted);
    EXPECT_EQ(desktop.journal, QStringList({ "copy hello", "postPaste" }));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(SystemIntegrationTest, PasteIntoATerminalPutsTheTextInThePrimarySelectionTooAndPostsShiftInsert)
{
    const AccessibilityElement shell { terminal.processIdentifier, 0x600004 };
    desktop.workspace.front = terminal;
    desktop.accessibility.focus = shell;
    desktop.accessibility.terminalWindows = { shell.window };
    startPaste("ls -l", PasteDestination { terminal, shell });
    clock.advance(180ms);
    EXPECT_EQ(answer, pasted);
    EXPECT_EQ(desktop.journal, QStringList({ "copy ls -l", "select ls -l", "postPaste Shift+Insert" }));
    EXPECT_EQ(desktop.clipboard.text, QString("ls -l"));

    // Any other window gets Ctrl+V, and the selection is left alone.
    desktop.journal.clear();
    desktop.workspace.front = editor;
    desktop.accessibility.focus = editorField;
    startPaste("Dear Sam", PasteDestination { editor, editorField });
    clock.advance(180ms);
    EXPECT_EQ(answer, pasted);
    EXPECT_EQ(desktop.journal, QStringList({ "copy Dear Sam", "postPaste" }));
    EXPECT_EQ(desktop.clipboard.selection, QString("ls -l"));
}

TEST_F(SystemIntegrationTest, PasteBringsTheTargetBackAndGivesTheFocusBackBeforePosting)
{
    desktop.workspace.front = browser;
    desktop.accessibility.focus = AccessibilityElement { browser.processIdentifier, 0x500002 };
    startPaste("hello", PasteDestination { editor, editorField });
    EXPECT_EQ(desktop.journal, QStringList({ "copy hello", "activate 42" }));
    // The activated window gets the focus on another of its fields.
    desktop.accessibility.focus = editorOtherField;
    clock.advance(180ms);
    EXPECT_EQ(desktop.journal, QStringList({ "copy hello", "activate 42", "setFocus 42/4194311" }));
    clock.advance(79ms);
    EXPECT_EQ(answer, std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(answer, pasted);
    EXPECT_EQ(desktop.journal.last(), "postPaste");
    EXPECT_EQ(clock.elapsedMs(), 260);
}

// The window manager of a busy desktop brings the window forward only after
// the first wait: the paste waits for the activation it asked for.
TEST_F(SystemIntegrationTest, AnActivationThatHappensLateIsWaitedForUpToFiveSecondsAfterTheRequest)
{
    for (const qint64 activatedAfterMs : { 700, 1990, 4990 }) {
        SCOPED_TRACE(activatedAfterMs);
        desktop.workspace.front = browser;
        desktop.workspace.activationBringsToFront = false;
        desktop.journal.clear();
        const qint64 requestedAt = clock.elapsedMs();
        startPaste("hello", PasteDestination { editor, editorField });
        clock.advance(std::chrono::milliseconds(activatedAfterMs));
        EXPECT_EQ(answer, std::nullopt);
        desktop.workspace.bringToFront(editor);
        while (!answer && clock.elapsedMs() - requestedAt < 6000)
            clock.advance(1ms);
        EXPECT_EQ(answer, pasted);
        EXPECT_LE(clock.elapsedMs() - requestedAt, activatedAfterMs + 20);
        EXPECT_EQ(desktop.journal, QStringList({ "copy hello", "activate 42", "postPaste" }));
    }
}

// Each case fails at a different step: the text is always on the clipboard,
// no key stroke is posted, and the answer comes once the waits of the steps
// before the failure are over (0, 180, 260 ms, or 5 s for an activation that
// never happens).
struct FailedPaste {
    const char* name;
    std::function<void(FakeDesktop&)> arrange;
    std::optional<PasteDestination> destination;
    // Called 100 ms into the first wait (of 180 ms), and at 200 ms: 20 ms into
    // the second wait (of 80 ms) or into the wait for a late activation.
    std::function<void(FakeDesktop&)> duringFirstWait;
    std::function<void(FakeDesktop&)> duringSecondWait;
    qint64 answeredAfterMs;
    QStringList journal;
    Why why;
};

class PasteFailureTest : public SystemIntegrationTest, public ::testing::WithParamInterface<FailedPaste> { };

TEST_P(PasteFailureTest, OnlyCopies)
{
    const FailedPaste& failure = GetParam();
    if (failure.arrange)
        failure.arrange(desktop);
    startPaste("text", failure.destination);
    while (!answer && clock.elapsedMs() < 6000) {
        if (clock.elapsedMs() == 100 && failure.duringFirstWait)
            failure.duringFirstWait(desktop);
        if (clock.elapsedMs() == 200 && failure.duringSecondWait)
            failure.duringSecondWait(desktop);
        clock.advance(1ms);
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->failure, failure.why);
    EXPECT_EQ(clock.elapsedMs(), failure.answeredAfterMs);
    EXPECT_EQ(desktop.clipboard.text, QString("text"));
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 0);
    EXPECT_EQ(desktop.journal, failure.journal);
}

const std::optional<PasteDestination> toEditor = PasteDestination { editor, editorField };

INSTANTIATE_TEST_SUITE_P(SystemIntegration, PasteFailureTest,
    ::testing::Values(
        FailedPaste { "NoDestination", nullptr, std::nullopt, nullptr, nullptr, 0, { "copy text" }, Why::noDestination },
        FailedPaste { "NotTrusted", [](FakeDesktop& d) { d.accessibility.trusted = false; }, toEditor, nullptr,
            nullptr, 0, { "copy text" }, Why::unavailable },
        // Without the element that had the focus, Ctrl+V would land wherever the focus is now.
        FailedPaste { "NoCapturedFocus", nullptr, PasteDestination { editor, std::nullopt }, nullptr, nullptr, 0,
            { "copy text" }, Why::noFocusedElement },
        FailedPaste { "TargetEnded", [](FakeDesktop& d) { d.workspace.terminated = { editor }; }, toEditor, nullptr,
            nullptr, 0, { "copy text" }, Why::windowGone },
        FailedPaste { "ActivationRefused",
            [](FakeDesktop& d) {
                d.workspace.front = browser;
                d.workspace.activationSucceeds = false;
            },
            toEditor, nullptr, nullptr, 0, { "copy text", "activate 42" }, Why::notBroughtBack },
        FailedPaste { "NoFrontApplicationAndActivationDoesNotHappenWithinFiveSeconds",
            [](FakeDesktop& d) {
                d.workspace.front = std::nullopt;
                d.workspace.activationBringsToFront = false;
            },
            toEditor, nullptr, nullptr, 5000, { "copy text", "activate 42" }, Why::notBroughtBack },
        // The user went to a third application while the activation was awaited.
        FailedPaste { "AThirdApplicationCameForwardWhileTheActivationWasAwaited",
            [](FakeDesktop& d) {
                d.workspace.front = browser;
                d.workspace.activationBringsToFront = false;
            },
            toEditor, nullptr, [](FakeDesktop& d) { d.workspace.bringToFront(terminal); }, 220,
            { "copy text", "activate 42" }, Why::switchedAway },
        // The user went elsewhere once the dictation had ended: the window
        // is not pulled back, whenever in the paste that happens.
        FailedPaste { "AnotherApplicationCameToTheFrontDuringTheWait", nullptr, toEditor,
            [](FakeDesktop& d) { d.workspace.bringToFront(browser); }, nullptr, 180, { "copy text" },
            Why::switchedAway },
        FailedPaste { "SameProcessIdButAnotherProcess", nullptr, toEditor,
            [](FakeDesktop& d) {
                d.workspace.front = RunningApplication { 42, 9999, 0x400001 };
            },
            nullptr, 180, { "copy text" }, Why::switchedAway },
        // A modal dialog of the target opened during the dictation: the keys
        // would go to its field. The target is not activated over it.
        FailedPaste { "ADialogOfTheTargetIsInFront",
            [](FakeDesktop& d) {
                d.workspace.front = editorDialog;
                d.accessibility.focus = AccessibilityElement { 42, editorDialog.window };
            },
            toEditor, nullptr, nullptr, 180, { "copy text" }, Why::anotherWindowActive },
        FailedPaste { "ADialogOfTheTargetOpensDuringTheWait", nullptr, toEditor,
            [](FakeDesktop& d) {
                d.workspace.bringToFront(editorDialog);
                d.accessibility.focus = AccessibilityElement { 42, editorDialog.window };
            },
            nullptr, 180, { "copy text" }, Why::anotherWindowActive },
        // Brought back from another application, the window manager hands the
        // activation on to the dialog that the target has open.
        FailedPaste { "TheActivationGoesToADialogOfTheTarget",
            [](FakeDesktop& d) {
                d.workspace.front = browser;
                d.workspace.activationBringsToFront = false;
            },
            toEditor, [](FakeDesktop& d) { d.workspace.bringToFront(editorDialog); }, nullptr, 180,
            { "copy text", "activate 42" }, Why::anotherWindowActive },
        FailedPaste { "ADialogOpensWhileTheFocusIsGivenBack", nullptr, toEditor,
            [](FakeDesktop& d) { d.accessibility.focus = editorOtherField; },
            [](FakeDesktop& d) { d.workspace.bringToFront(editorDialog); }, 260,
            { "copy text", "setFocus 42/4194311" }, Why::anotherWindowActive },
        FailedPaste { "FocusCannotBeGivenBack", nullptr, toEditor,
            [](FakeDesktop& d) {
                d.accessibility.focus = editorOtherField;
                d.accessibility.setFocusSucceeds = false;
            },
            nullptr, 180, { "copy text", "setFocus 42/4194311" }, Why::focusNotRestored },
        FailedPaste { "FocusMovedAgainAfterItWasGivenBack", nullptr, toEditor,
            [](FakeDesktop& d) { d.accessibility.focus = editorOtherField; },
            [](FakeDesktop& d) { d.accessibility.focus = editorOtherField; }, 260,
            { "copy text", "setFocus 42/4194311" }, Why::focusNotRestored },
        FailedPaste { "FocusGoneAfterItWasGivenBack", nullptr, toEditor,
            [](FakeDesktop& d) { d.accessibility.focus = std::nullopt; },
            [](FakeDesktop& d) { d.accessibility.focus = std::nullopt; }, 260, { "copy text", "setFocus 42/4194311" },
            Why::focusNotRestored },
        FailedPaste { "KeyStrokesCannotBeMade", [](FakeDesktop& d) { d.keyEvents.delivery = KeyDelivery::failed; }, toEditor,
            nullptr, nullptr, 180, { "copy text", "postPaste failed" }, Why::keyStrokesFailed },
        // A dialog of the target opened during the wait and is not in front
        // yet: the keys would go to it (its toolkit sends them there), or it
        // takes the focus a moment later.
        FailedPaste { "AWindowOfTheTargetOpensDuringTheWait", nullptr, toEditor,
            [](FakeDesktop& d) { d.keyEvents.openWindow(editorDialog); }, nullptr, 180,
            { "copy text", "window opens 42", "keys withheld" }, Why::anotherWindowActive },
        FailedPaste { "AWindowOfTheTargetOpensAtTheLastInstant",
            [](FakeDesktop& d) { d.keyEvents.beforeKeys = [&d] { d.keyEvents.openWindow(editorDialog); }; }, toEditor,
            nullptr, nullptr, 180, { "copy text", "window opens 42", "keys withheld" }, Why::anotherWindowActive },
        FailedPaste { "TheFocusMovesAtTheLastInstant",
            [](FakeDesktop& d) { d.keyEvents.delivery = KeyDelivery::focusMoved; }, toEditor, nullptr, nullptr, 180,
            { "copy text", "keys withheld" }, Why::focusNotRestored },
        // Not knowing which key pastes there, pressing one would type.
        FailedPaste { "NoKeyPastesThere", [](FakeDesktop& d) { d.accessibility.windowsWithoutPasteKey = { editorField.window }; },
            toEditor, nullptr, nullptr, 180, { "copy text" }, Why::noPasteKey }),
    [](const auto& info) { return std::string(info.param.name); });

// Another program's window opening does not matter; one of the target's
// opening as the keys go means nobody knows where they went.
TEST_F(SystemIntegrationTest, AWindowOfTheTargetThatOpensJustAfterTheKeysMakesTheOutcomeUnknown)
{
    desktop.keyEvents.settle = 100ms;
    startPaste("hello", toEditor);
    clock.advance(180ms);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
    desktop.keyEvents.openWindow(browser);
    clock.advance(99ms);
    EXPECT_EQ(answer, std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(answer, pasted);

    startPaste("hello", toEditor);
    clock.advance(180ms);
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 2);
    desktop.keyEvents.openWindow(editorDialog);
    clock.advance(100ms);
    EXPECT_EQ(answer, PasteResult { Why::outcomeUnknown });
}

// One rule for a user who goes to another program: a switch made while
// speaking is undone (the window is brought back and gets the text), one
// made after the dictation ended stands (the text is only copied), at any
// moment of the paste.
TEST_F(SystemIntegrationTest, ASwitchWhileSpeakingIsUndoneAndOneAfterTheEndStands)
{
    using End = SystemIntegration::DictationEnd;
    // Switched while speaking: the browser was in front when the keys came up.
    desktop.workspace.front = browser;
    startPaste("a", toEditor, {}, End { browser });
    EXPECT_EQ(desktop.journal, QStringList({ "copy a", "activate 42" }));
    clock.advance(180ms);
    EXPECT_EQ(answer, pasted);

    // Switched after the end, before the paste began: not pulled back.
    desktop.journal.clear();
    desktop.workspace.front = browser;
    startPaste("b", toEditor, {}, End { editor });
    EXPECT_EQ(answer, PasteResult { Why::switchedAway });
    EXPECT_EQ(desktop.journal, QStringList({ "copy b" }));

    // Switched after the end, during the paste's wait: the same.
    desktop.journal.clear();
    desktop.workspace.front = editor;
    startPaste("c", toEditor, {}, End { editor });
    clock.advance(100ms);
    desktop.workspace.bringToFront(browser);
    clock.advance(80ms);
    EXPECT_EQ(answer, PasteResult { Why::switchedAway });
    EXPECT_EQ(desktop.journal, QStringList({ "copy c" }));
    EXPECT_EQ(desktop.keyEvents.pastesPosted, 1);
}

TEST_F(SystemIntegrationTest, ACancelledPasteOnlyCopies)
{
    CancellationSource before;
    before.cancel();
    startPaste("a", toEditor, before.token());
    EXPECT_EQ(answer, PasteResult { Why::cancelled });
    EXPECT_EQ(desktop.journal, QStringList { "copy a" });

    // Cancelled during the first wait: the wait ends and nothing is posted.
    desktop.journal.clear();
    CancellationSource during;
    startPaste("b", toEditor, during.token());
    clock.advance(50ms);
    during.cancel();
    clock.advance(0ms);
    EXPECT_EQ(answer, PasteResult { Why::cancelled });
    EXPECT_EQ(desktop.journal, QStringList { "copy b" });

    // Cancelled while waiting for the focus to come back.
    desktop.journal.clear();
    desktop.accessibility.focus = editorOtherField;
    CancellationSource second;
    startPaste("c", toEditor, second.token());
    clock.advance(200ms);
    second.cancel();
    clock.advance(0ms);
    EXPECT_EQ(answer, PasteResult { Why::cancelled });
    EXPECT_EQ(desktop.journal, QStringList({ "copy c", "setFocus 42/4194311" }));
}

} // namespace
