#include "services/SystemIntegration.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileRevealer.h"
#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/SettingsPanes.h"
#include "platform/desktop/Workspace.h"

#include <QStringList>

using namespace std::chrono_literals;

namespace {

// How long after asking for it an activation may take to happen, and how
// often the front application is looked at meanwhile. A window manager
// starved of processor time by a busy machine can take seconds to get to the
// request: long enough that giving up would miss the paste, while a user
// who moves on meanwhile ends the wait at once.
constexpr std::chrono::milliseconds activationTimeout = 5000ms;
constexpr std::chrono::milliseconds activationPoll = 20ms;

const char* describe(SystemIntegration::PasteFailure failure)
{
    using enum SystemIntegration::PasteFailure;
    switch (failure) {
    case cancelled:
        return "the dictation was cancelled";
    case unavailable:
        return "automatic paste is not possible on this desktop";
    case noDestination:
        return "no window was in front when the dictation began";
    case noFocusedElement:
        return "the window that had the focus is not known";
    case windowGone:
        return "the target application or window is gone";
    case notBroughtBack:
        return "the target window did not come to the front";
    case anotherWindowActive:
        return "another window of the target program (a dialog, say) is where keys go now";
    case focusNotRestored:
        return "the focus could not be given back";
    case switchedAway:
        return "another program came to the front after the dictation ended";
    case noPasteKey:
        return "no key is known to paste into that window (a gvim without a Shift+Insert mapping)";
    case keyStrokesFailed:
        return "the key strokes could not be made";
    case outcomeUnknown:
        return "the keys were sent, but a window of the target program opened just then and may have taken them";
    }
    return "";
}

// Where the time of one paste went, for a bug report: each step's end, in
// milliseconds from the start of the paste.
class PasteTimeline {
public:
    explicit PasteTimeline(const Clock& clock)
        : m_clock(clock)
        , m_start(clock.now())
    {
    }
    void mark(const char* step) { m_steps << QStringLiteral("%1 at %2 ms").arg(QLatin1String(step)).arg(elapsedMs()); }
    qint64 elapsedMs() const { return m_start.msecsTo(m_clock.now()); }
    QString text() const { return m_steps.join(QStringLiteral(", ")); }

private:
    const Clock& m_clock;
    QDateTime m_start;
    QStringList m_steps;
};

SystemIntegration::PasteResult notPasted(SystemIntegration::PasteFailure failure, const PasteTimeline& timeline)
{
    qCInfo(tovalyPaste).noquote() << "Copied only after" << timeline.elapsedMs() << "ms:" << describe(failure)
                                  << (timeline.text().isEmpty() ? QString() : QStringLiteral("(%1)").arg(timeline.text()));
    return { failure };
}

// Whether a window of the application's program is the active one.
bool isInFront(const Platform& platform, const RunningApplication& app)
{
    const std::optional<RunningApplication> front = platform.workspace->frontmostApplication();
    return front && platform.workspace->isSameProgram(*front, app);
}

// Whether an application other than frontBefore is in front now.
bool anotherCameForward(const Platform& platform, const std::optional<RunningApplication>& frontBefore)
{
    const std::optional<RunningApplication> front = platform.workspace->frontmostApplication();
    return front && (!frontBefore || !front->isSameProcess(*frontBefore));
}

// Whether the window through which the target was in front is the active one.
bool isWindowInFront(const Platform& platform, const RunningApplication& app)
{
    const std::optional<RunningApplication> front = platform.workspace->frontmostApplication();
    return front && front->isSameProcess(app) && front->window == app.window;
}

// Whether the two are the same application (or both none).
bool sameApplication(const std::optional<RunningApplication>& first, const std::optional<RunningApplication>& second)
{
    if (!first || !second)
        return !first && !second;
    return first->isSameProcess(*second);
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

QCoro::Task<SystemIntegration::PasteResult> SystemIntegration::paste(Platform platform, QString text,
    std::optional<PasteDestination> destination, CancellationToken token, std::optional<DictationEnd> end)
{
    using enum PasteFailure;
    PasteTimeline timeline(*platform.clock);
    // Every window that opens from here on is looked at before the keys.
    const quint64 windowsBefore = platform.keyEvents->windowMark();
    copy(platform, text);
    if (token.isCancelled())
        co_return notPasted(cancelled, timeline);
    if (!accessibilityGranted(platform))
        co_return notPasted(unavailable, timeline);
    if (!destination)
        co_return notPasted(noDestination, timeline);
    // Keys go to whatever has the focus: without the element that had it
    // when the dictation began there is no telling where the text would land.
    if (!destination->focusedElement)
        co_return notPasted(noFocusedElement, timeline);
    const RunningApplication target = destination->app;
    if (platform.workspace->isTerminated(target))
        co_return notPasted(windowGone, timeline);
    const std::optional<RunningApplication> frontAtRequest = platform.workspace->frontmostApplication();
    const std::optional<RunningApplication> frontAtEnd = end ? end->front : frontAtRequest;
    // A window of the target's own program in front (a dialog it opened
    // meanwhile) is not brought down by an activation: the check after the
    // wait tells it from the target's window.
    const bool targetProgramInFront = frontAtRequest && platform.workspace->isSameProgram(*frontAtRequest, target);
    // Another program that came forward after the dictation ended is where
    // the user went on purpose: the window is not pulled back from it.
    if (!targetProgramInFront && !sameApplication(frontAtRequest, frontAtEnd))
        co_return notPasted(switchedAway, timeline);
    const bool activationRequested = !targetProgramInFront;
    if (activationRequested && !platform.workspace->activate(target))
        co_return notPasted(notBroughtBack, timeline);
    timeline.mark(activationRequested ? "activation asked" : "already in front");

    // A cancelled wait is no error here: the check below ends the paste.
    std::chrono::milliseconds waited = 180ms;
    co_await platform.clock->sleep(waited, token);
    timeline.mark("first wait over");
    // The window manager brings the window forward when it gets to the
    // request, which on a busy desktop can be well after the wait: an
    // activation that was asked for is given a while longer to happen, as
    // long as no other application comes forward meanwhile (the user went
    // elsewhere).
    if (activationRequested && !isInFront(platform, target)) {
        while (!token.isCancelled() && !isInFront(platform, target) && !anotherCameForward(platform, frontAtRequest)
            && waited < activationTimeout) {
            // Counted in waits, not read off the wall clock, which may jump.
            co_await platform.clock->sleep(activationPoll, token);
            waited += activationPoll;
        }
        timeline.mark("activation awaited");
    }
    if (token.isCancelled())
        co_return notPasted(cancelled, timeline);
    if (!isInFront(platform, target)) {
        // Brought back and then left, or never brought back.
        const bool userMovedOn = activationRequested ? anotherCameForward(platform, frontAtRequest)
                                                     : platform.workspace->frontmostApplication().has_value();
        co_return notPasted(userMovedOn ? switchedAway : notBroughtBack, timeline);
    }
    // Keys go to the active window: when that is not the one the dictation
    // began in, the text would land in a field the user never chose.
    if (!isWindowInFront(platform, target))
        co_return notPasted(anotherWindowActive, timeline);

    if (!hasFocus(platform, *destination)) {
        if (!platform.accessibility->setFocus(*destination->focusedElement))
            co_return notPasted(focusNotRestored, timeline);
        co_await platform.clock->sleep(80ms, token);
        timeline.mark("focus given back");
        if (token.isCancelled())
            co_return notPasted(cancelled, timeline);
        if (!isWindowInFront(platform, target))
            co_return notPasted(isInFront(platform, target) ? anotherWindowActive : switchedAway, timeline);
        if (!hasFocus(platform, *destination))
            co_return notPasted(focusNotRestored, timeline);
    }

    // Terminals, GNU Emacs, gvim and plain X clients paste the primary
    // selection on Shift+Insert: the text goes there too.
    const std::optional<PasteShortcut> shortcut = platform.accessibility->pasteShortcut(*destination->focusedElement);
    if (!shortcut)
        co_return notPasted(noPasteKey, timeline);
    if (*shortcut == PasteShortcut::shiftInsert)
        platform.clipboard->setSelectionText(text);
    // A window that opened during the waits, or opens now, takes the keys
    // (a dialog), or is about to: the last look happens with nothing else
    // able to move in between.
    const KeyTarget keyTarget { target, *destination->focusedElement, windowsBefore };
    switch (platform.keyEvents->postPasteShortcut(*shortcut, keyTarget)) {
    case KeyDelivery::posted:
        break;
    case KeyDelivery::focusMoved:
        co_return notPasted(isWindowInFront(platform, target) ? focusNotRestored
                                : isInFront(platform, target)  ? anotherWindowActive
                                                               : switchedAway,
            timeline);
    case KeyDelivery::windowOpened:
        co_return notPasted(anotherWindowActive, timeline);
    case KeyDelivery::failed:
        co_return notPasted(keyStrokesFailed, timeline);
    }
    const char* keys = *shortcut == PasteShortcut::shiftInsert ? "Shift+Insert" : "Ctrl+V";
    timeline.mark("keys sent");
    // A window that the program opens just as the keys reach it (a dialog
    // due at that moment) may have taken them instead of the element.
    const std::chrono::milliseconds settle = platform.keyEvents->settleTime();
    if (settle > 0ms) {
        co_await platform.clock->sleep(settle);
        if (platform.keyEvents->windowOpenedSince(target, windowsBefore))
            co_return notPasted(outcomeUnknown, timeline);
    }
    qCInfo(tovalyPaste).noquote() << "Pasted with" << keys << "after" << timeline.elapsedMs() << "ms ("
        + timeline.text() + ")";
    co_return PasteResult {};
}
