#pragma once

#include "ManualClock.h"
#include "platform/Platform.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/FileRevealer.h"
#include "platform/desktop/FloatingPanels.h"
#include "platform/desktop/GlobalHotkey.h"
#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/SettingsPanes.h"
#include "platform/desktop/Workspace.h"

#include <QHash>
#include <functional>
#include <QStringList>
#include <optional>

// Doubles of the desktop pieces. Each records what it was asked in its own
// fields and, when given one, as a line in a shared journal so that tests can
// check the order of calls across pieces ("activate 42", "setFocus 42/7",
// "postPaste", "copy hello", ...).

// A hot key driven by the test: press() and release() emit what the desktop
// would. grabStatus is what the next grab() answers.
class FakeGlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    explicit FakeGlobalHotkey(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }

    int grab() override;
    void ungrab() override;

    // Emits the key-down event (only while grabbed, as the desktop would).
    void press();
    void release();

    int grabStatus = 0;
    bool isGrabbed = false;
    int grabCount = 0;
    int ungrabCount = 0;

private:
    QStringList* m_journal;
};

// A workspace with a scripted front application. An activation that succeeds
// brings the application to the front unless activationBringsToFront is off.
class FakeWorkspace final : public Workspace {
    Q_OBJECT
public:
    explicit FakeWorkspace(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }

    std::optional<RunningApplication> frontmostApplication() const override { return front; }
    qint64 ownProcessIdentifier() const override { return ownProcess; }
    bool isTerminated(const RunningApplication& application) const override;
    bool activate(const RunningApplication& application) override;

    // Makes the application the front one and announces it.
    void bringToFront(const RunningApplication& application);

    std::optional<RunningApplication> front;
    qint64 ownProcess = 1000;
    QList<RunningApplication> terminated;
    bool activationSucceeds = true;
    bool activationBringsToFront = true;
    QList<RunningApplication> activations;

private:
    QStringList* m_journal;
};

// Accessibility with one keyboard focus for the whole desktop, as on X11:
// focusedElement() answers it for the application it belongs to.
class FakeAccessibility final : public Accessibility {
public:
    explicit FakeAccessibility(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }

    bool isTrusted() const override { return trusted; }
    QString pasteUnavailableReason() const override { return unavailableReason; }
    void requestTrust() override;
    std::optional<AccessibilityElement> focusedElement(const RunningApplication& application) const override;
    bool setFocus(const AccessibilityElement& element) override;
    // Shift+Insert for the windows listed in terminalWindows, none for those
    // in windowsWithoutPasteKey, else Ctrl+V.
    std::optional<PasteShortcut> pasteShortcut(const AccessibilityElement& element) const override;

    bool trusted = true;
    QString unavailableReason;
    QList<quint64> terminalWindows;
    QList<quint64> windowsWithoutPasteKey;
    std::optional<AccessibilityElement> focus;
    // setFocus() answers this; when true the element gets the focus unless
    // setFocusMovesFocus is off.
    bool setFocusSucceeds = true;
    bool setFocusMovesFocus = true;
    int trustRequests = 0;
    mutable int focusQueries = 0;
    QList<AccessibilityElement> focusRequests;

private:
    QStringList* m_journal;
};

// Key strokes that are only noted. The windows that open are the test's to
// announce (openWindow); the keys find what the test sets in delivery.
class FakeKeyEvents final : public KeyEvents {
public:
    explicit FakeKeyEvents(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }
    quint64 windowMark() override { return mark; }
    bool windowOpenedSince(const RunningApplication& application, quint64 since) override;
    std::chrono::milliseconds settleTime() const override { return settle; }
    KeyDelivery postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target) override;

    // A window of the application's program opens now.
    void openWindow(const RunningApplication& application);

    // What the keys find; posted (and counted) when posted. A window that
    // opened since the target's mark turns posted into windowOpened.
    KeyDelivery delivery = KeyDelivery::posted;
    std::chrono::milliseconds settle { 0 };
    // Called as the keys are about to be sent, and once they have been.
    std::function<void()> beforeKeys;
    std::function<void()> afterKeys;
    int pastesPosted = 0;
    std::optional<PasteShortcut> lastShortcut;
    std::optional<KeyTarget> lastTarget;
    quint64 mark = 0;
    QList<std::pair<quint64, RunningApplication>> openedWindows;

private:
    QStringList* m_journal;
};

class FakeClipboard final : public Clipboard {
public:
    explicit FakeClipboard(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }
    void setText(const QString& text) override;
    void setSelectionText(const QString& text) override;

    std::optional<QString> text;
    std::optional<QString> selection;
    int writes = 0;

private:
    QStringList* m_journal;
};

class FakeSettingsPanes final : public SettingsPanes {
public:
    explicit FakeSettingsPanes(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }
    bool hasPrivacyPane(PrivacyPane) const override { return exists; }
    bool openPrivacyPane(PrivacyPane pane) override;

    // Whether the desktop has the pages; when it has, whether they open.
    bool exists = true;
    bool opens = true;
    QList<PrivacyPane> openedPanes;

private:
    QStringList* m_journal;
};

class FakeFileRevealer final : public FileRevealer {
public:
    explicit FakeFileRevealer(QStringList* journal = nullptr)
        : m_journal(journal)
    {
    }
    void revealFile(const QString& path) override;

    QStringList revealedPaths;

private:
    QStringList* m_journal;
};

// The indicator window as a record of what it was told.
class FakeIndicatorPanel final : public IndicatorPanel {
public:
    QSize size() const override { return panelSize; }
    QPoint position() const override { return topLeft; }
    bool isVisible() const override { return visible; }
    void moveTo(QPoint point) override;
    void showWithoutActivating() override;
    void hide() override;
    void render(const IndicatorFace& face) override;

    QSize panelSize { 350, 88 };
    QPoint topLeft;
    bool visible = false;
    int moves = 0;
    int shows = 0;
    int hides = 0;
    std::optional<IndicatorFace> lastFace;
};

class FakeFloatingPanels final : public FloatingPanels {
public:
    std::unique_ptr<IndicatorPanel> createIndicatorPanel() override;
    QPoint pointerPosition() const override { return pointer; }
    QList<Screen> screens() const override { return screenList; }
    std::optional<Screen> primaryScreen() const override;

    QPoint pointer;
    QList<Screen> screenList;
    // Index in screenList of the primary screen.
    int primaryIndex = 0;
    int panelsCreated = 0;
    // The last panel made; owned by its user.
    FakeIndicatorPanel* panel = nullptr;
};

// Notifications as a record of what was shown.
class FakeNotifications final : public DesktopNotifications {
public:
    void notify(const QString& summary, const QString& body) override { shown.append({ summary, body }); }

    QList<std::pair<QString, QString>> shown;
};

// All the desktop doubles and a manual clock, wired into a Platform whose
// other members are left to the test.
class FakeDesktop {
public:
    FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // Fills the clock and the desktop members of the platform.
    void install(Platform& platform);

    ManualClock clock;
    QStringList journal;
    FakeGlobalHotkey hotkey { &journal };
    FakeWorkspace workspace { &journal };
    FakeAccessibility accessibility { &journal };
    FakeKeyEvents keyEvents { &journal };
    FakeClipboard clipboard { &journal };
    FakeSettingsPanes settingsPanes { &journal };
    FakeFileRevealer fileRevealer { &journal };
    FakeFloatingPanels floatingPanels;
    FakeNotifications notifications;
    Platform platform;
};
