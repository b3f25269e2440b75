/*
 * Implements the desktop doubles. Each method counts or stores what it was asked in public fields,
 * appends a line to the shared journal when one was given, and answers from fields the test sets
 * beforehand. The hot key emits its signals only while grabbed, and a paste that would be posted
 * becomes windowOpened when the test announced a window after the target's mark. FakeDesktop's
 * constructor wires every double into its own platform; install can wire them into another.
 */
#include "FakeDesktop.h"

namespace {

void note(QStringList* journal, const QString& line)
{
    // A double built without a journal records only in its own fields.
    if (journal)
        journal->append(line);
}

QString describe(const AccessibilityElement& element)
{
    // Process and window joined by a slash: process 42, window 7 gives "42/7".
    return QStringLiteral("%1/%2").arg(element.processIdentifier).arg(element.window);
}

} // namespace

int FakeGlobalHotkey::grab()
{
    ++grabCount;
    note(m_journal, QStringLiteral("grab"));
    // A status of 0 means success; any other value leaves the key ungrabbed but is still returned
    // and counted.
    isGrabbed = grabStatus == 0;
    return grabStatus;
}

void FakeGlobalHotkey::ungrab()
{
    ++ungrabCount;
    note(m_journal, QStringLiteral("ungrab"));
    isGrabbed = false;
}

void FakeGlobalHotkey::press()
{
    // A press while ungrabbed is dropped, as the desktop would not deliver it.
    if (isGrabbed)
        emit pressed();
}

void FakeGlobalHotkey::release()
{
    if (isGrabbed)
        emit released();
}

bool FakeWorkspace::isTerminated(const RunningApplication& application) const
{
    return terminated.contains(application);
}

bool FakeWorkspace::activate(const RunningApplication& application)
{
    activations.append(application);
    note(m_journal, QStringLiteral("activate %1").arg(application.processIdentifier));
    // A failed activation is still recorded and journaled.
    if (!activationSucceeds)
        return false;
    // With activationBringsToFront off, activation succeeds but the front application stays as it
    // was.
    if (activationBringsToFront)
        bringToFront(application);
    return true;
}

void FakeWorkspace::bringToFront(const RunningApplication& application)
{
    front = application;
    emit applicationActivated(application);
}

void FakeAccessibility::requestTrust()
{
    ++trustRequests;
    note(m_journal, QStringLiteral("requestTrust"));
}

std::optional<AccessibilityElement> FakeAccessibility::focusedElement(const RunningApplication& application) const
{
    // Counted on every query, including those answered with nothing.
    ++focusQueries;
    // The one focus is reported only to the process that owns it: focus in process 42 queried for
    // process 43 gives nothing.
    if (focus && focus->processIdentifier == application.processIdentifier)
        return focus;
    return std::nullopt;
}

bool FakeAccessibility::setFocus(const AccessibilityElement& element)
{
    focusRequests.append(element);
    note(m_journal, QStringLiteral("setFocus ") + describe(element));
    if (!setFocusSucceeds)
        return false;
    if (setFocusMovesFocus)
        focus = element;
    return true;
}

std::optional<PasteShortcut> FakeAccessibility::pasteShortcut(const AccessibilityElement& element) const
{
    // Checked before the terminal list, so a window in both lists gets no paste key.
    if (windowsWithoutPasteKey.contains(element.window))
        return std::nullopt;
    return terminalWindows.contains(element.window) ? PasteShortcut::shiftInsert : PasteShortcut::controlV;
}

bool FakeKeyEvents::windowOpenedSince(const RunningApplication& application, quint64 since)
{
    // Strictly later only: with the target's mark at 3, a window opened as mark 4 counts, one
    // opened as mark 3 does not.
    for (const auto& [opened, owner] : std::as_const(openedWindows)) {
        if (opened > since && owner.isSameProcess(application))
            return true;
    }
    return false;
}

void FakeKeyEvents::openWindow(const RunningApplication& application)
{
    // Pre-incrementing gives the first window mark 1, later than the starting mark of 0.
    openedWindows.append({ ++mark, application });
    note(m_journal, QStringLiteral("window opens ") + QString::number(application.processIdentifier));
}

KeyDelivery FakeKeyEvents::postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target)
{
    // Runs even when the delivery then fails.
    if (beforeKeys)
        beforeKeys();
    lastTarget = target;
    KeyDelivery answer = delivery;
    if (answer == KeyDelivery::posted && windowOpenedSince(target.app, target.windowsSince))
        answer = KeyDelivery::windowOpened;
    // Anything but posted is journaled and returned without counting a paste, changing
    // lastShortcut or calling afterKeys, though lastTarget is already set.
    if (answer != KeyDelivery::posted) {
        note(m_journal, answer == KeyDelivery::failed ? QStringLiteral("postPaste failed") : QStringLiteral("keys withheld"));
        return answer;
    }
    note(m_journal,
        shortcut == PasteShortcut::controlV ? QStringLiteral("postPaste") : QStringLiteral("postPaste Shift+Insert"));
    ++pastesPosted;
    lastShortcut = shortcut;
    if (afterKeys)
        afterKeys();
    return answer;
}

void FakeClipboard::setText(const QString& value)
{
    ++writes;
    text = value;
    note(m_journal, QStringLiteral("copy ") + value);
}

void FakeClipboard::setSelectionText(const QString& value)
{
    selection = value;
    note(m_journal, QStringLiteral("select ") + value);
}

bool FakeSettingsPanes::openPrivacyPane(PrivacyPane pane)
{
    openedPanes.append(pane);
    note(m_journal, QStringLiteral("openPrivacyPane %1").arg(int(pane)));
    // The request is recorded even when the pane is missing; it succeeds only if the pane exists
    // and opens.
    return exists && opens;
}

void FakeFileRevealer::revealFile(const QString& path)
{
    revealedPaths.append(path);
    note(m_journal, QStringLiteral("reveal ") + path);
}

void FakeIndicatorPanel::moveTo(QPoint point)
{
    ++moves;
    topLeft = point;
}

void FakeIndicatorPanel::showWithoutActivating()
{
    ++shows;
    visible = true;
}

void FakeIndicatorPanel::hide()
{
    ++hides;
    visible = false;
}

void FakeIndicatorPanel::render(const IndicatorFace& face)
{
    lastFace = face;
}

std::unique_ptr<IndicatorPanel> FakeFloatingPanels::createIndicatorPanel()
{
    ++panelsCreated;
    auto created = std::make_unique<FakeIndicatorPanel>();
    // Keeps a pointer to the latest panel so the test can inspect it while the caller owns it.
    panel = created.get();
    return created;
}

std::optional<FloatingPanels::Screen> FakeFloatingPanels::primaryScreen() const
{
    // A negative index or one past the list, including any index of an empty list, means no
    // primary screen.
    if (primaryIndex < 0 || primaryIndex >= screenList.size())
        return std::nullopt;
    return screenList.at(primaryIndex);
}

FakeDesktop::FakeDesktop()
{
    // Wires the doubles into this object's own platform, so it is ready on construction.
    install(platform);
}

void FakeDesktop::install(Platform& target)
{
    // Only the clock and the desktop members are set; the rest of the platform is left as it was.
    target.clock = &clock;
    target.globalHotkey = &hotkey;
    target.workspace = &workspace;
    target.accessibility = &accessibility;
    target.keyEvents = &keyEvents;
    target.clipboard = &clipboard;
    target.settingsPanes = &settingsPanes;
    target.fileRevealer = &fileRevealer;
    target.floatingPanels = &floatingPanels;
    target.notifications = &notifications;
}
