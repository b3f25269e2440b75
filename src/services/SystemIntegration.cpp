#include "services/SystemIntegration.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileRevealer.h"
#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/SettingsPanes.h"
#include "platform/desktop/Workspace.h"

using namespace std::chrono_literals;

namespace {

// How long after asking for it an activation may take to happen, and how
// often the front application is looked at meanwhile.
constexpr std::chrono::milliseconds activationTimeout = 2000ms;
constexpr std::chrono::milliseconds activationPoll = 20ms;

// Why a paste ended with the text only copied, for a bug report.
bool notPasted(const char* reason)
{
    qCInfo(tovalyPaste) << "Copied only:" << reason;
    return false;
}

bool isInFront(const Platform& platform, const RunningApplication& app)
{
    const std::optional<RunningApplication> front = platform.workspace->frontmostApplication();
    return front && front->isSameProcess(app);
}

// Whether an application other than frontBefore is in front now.
bool anotherCameForward(const Platform& platform, const std::optional<RunningApplication>& frontBefore)
{
    const std::optional<RunningApplication> front = platform.workspace->frontmostApplication();
    return front && (!frontBefore || !front->isSameProcess(*frontBefore));
}

bool hasFocus(const Platform& platform, const SystemIntegration::PasteDestination& destination)
{
    return platform.accessibility->focusedElement(destination.app) == destination.focusedElement;
}

} // namespace

bool SystemIntegration::accessibilityGranted(const Platform& platform)
{
    return platform.accessibility->isTrusted();
}

void SystemIntegration::requestAccessibility(const Platform& platform)
{
    platform.accessibility->requestTrust();
}

bool SystemIntegration::openPrivacySettings(const Platform& platform, PrivacyPane pane)
{
    return platform.settingsPanes->openPrivacyPane(pane);
}

void SystemIntegration::revealFile(const Platform& platform, const QString& path)
{
    platform.fileRevealer->revealFile(path);
}

void SystemIntegration::copy(const Platform& platform, const QString& text)
{
    platform.clipboard->setText(text);
}

std::optional<SystemIntegration::PasteDestination> SystemIntegration::captureDestination(
    const Platform& platform, std::optional<RunningApplication> fallback, bool allowOwnApp)
{
    const qint64 ownProcess = platform.workspace->ownProcessIdentifier();
    std::optional<RunningApplication> app = platform.workspace->frontmostApplication();
    if (app && !allowOwnApp && app->processIdentifier == ownProcess)
        app.reset();
    if (!app)
        app = fallback;
    if (!app || platform.workspace->isTerminated(*app))
        return std::nullopt;

    PasteDestination destination { *app, std::nullopt };
    if (accessibilityGranted(platform))
        destination.focusedElement = platform.accessibility->focusedElement(*app);
    return destination;
}

QCoro::Task<bool> SystemIntegration::paste(
    Platform platform, QString text, std::optional<PasteDestination> destination, CancellationToken token)
{
    copy(platform, text);
    if (token.isCancelled())
        co_return notPasted("the dictation was cancelled");
    if (!accessibilityGranted(platform))
        co_return notPasted("automatic paste is not possible on this desktop");
    if (!destination)
        co_return notPasted("no window was in front when the dictation began");
    // Ctrl+V goes to whatever has the focus: without the element that had it
    // when the dictation began there is no telling where the text would land.
    if (!destination->focusedElement)
        co_return notPasted("the window that had the focus is not known");
    const RunningApplication target = destination->app;
    if (platform.workspace->isTerminated(target))
        co_return notPasted("the target application or window is gone");
    const std::optional<RunningApplication> frontAtRequest = platform.workspace->frontmostApplication();
    const bool activationRequested = !isInFront(platform, target);
    if (activationRequested && !platform.workspace->activate(target))
        co_return notPasted("the target window could not be brought back");

    // A cancelled wait is no error here: the check below ends the paste.
    std::chrono::milliseconds waited = 180ms;
    co_await platform.clock->sleep(waited, token);
    // The window manager brings the window forward when it gets to the
    // request, which on a busy desktop can be well after the wait: an
    // activation that was asked for is given a while longer to happen, as
    // long as no third application comes forward meanwhile (the user went
    // elsewhere, and the request is stale).
    while (activationRequested && !token.isCancelled() && !isInFront(platform, target)
        && !anotherCameForward(platform, frontAtRequest) && waited < activationTimeout) {
        // Counted in waits, not read off the wall clock, which may jump.
        co_await platform.clock->sleep(activationPoll, token);
        waited += activationPoll;
    }
    if (token.isCancelled())
        co_return notPasted("the dictation was cancelled");
    if (!isInFront(platform, target))
        co_return notPasted("the target window did not come to the front");

    if (!hasFocus(platform, *destination)) {
        if (!platform.accessibility->setFocus(*destination->focusedElement))
            co_return notPasted("the focus could not be given back");
        co_await platform.clock->sleep(80ms, token);
        if (token.isCancelled() || !isInFront(platform, target) || !hasFocus(platform, *destination))
            co_return notPasted("the focus moved elsewhere");
    }

    // A terminal pastes the primary selection on Shift+Insert: the text goes there too.
    const PasteShortcut shortcut = platform.accessibility->pasteShortcut(*destination->focusedElement);
    if (shortcut == PasteShortcut::shiftInsert)
        platform.clipboard->setSelectionText(text);
    if (!platform.keyEvents->postPasteShortcut(shortcut))
        co_return notPasted("the key strokes could not be made");
    qCInfo(tovalyPaste) << "Pasted with" << (shortcut == PasteShortcut::shiftInsert ? "Shift+Insert" : "Ctrl+V");
    co_return true;
}
