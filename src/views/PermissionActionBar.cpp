/*
 * Builds the strip of permission controls under a walkthrough page and keeps it in step with the
 * store. The constructor lays out a divider, a status row and three action buttons. It then
 * connects the store's step and permission signals to follow(), which redraws everything from the
 * store's current values instead of a copy of its own. request() marks microphone and speech
 * requests in m_pending, awaits the store's task and clears the mark in requestFinished();
 * follow() reads that mark to keep the request button disabled. openSettings() raises a note on
 * failure, which follow() drops once the step changes.
 */
#include "views/PermissionActionBar.h"

#include "app/AppStore.h"
#include "views/TovBorderedButtonStyle.h"
#include "views/TovFont.h"
#include "views/TovGround.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovRowOrColumnLayout.h"
#include "views/TovSymbolView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// One size shared by the bar and by every button that makeButton creates, so all the controls read
// alike.
QFont barFont()
{
    return TovFont::system(12);
}

QPushButton* makeButton(
    const QString& title, QWidget* parent, TovBorderedButtonStyle::Look look = TovBorderedButtonStyle::Look::bordered)
{
    auto* button = new QPushButton(title, parent);
    TovBorderedButtonStyle::apply(button, look);
    button->setFont(barFont());
    // Each title is shown whole, never cut or wrapped.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

PermissionActionBar::PermissionActionBar(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("permissionActionBar"));
    setFont(barFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(spacing);

    auto* divider = new TovGround(TovPalette::line(), 0, this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    // Status row: the state at the leading edge, "Check again" at the trailing one.
    auto* status = TovLayout::row(6);
    m_statusSymbol = new TovSymbolView(
        QStringLiteral("circle"), TovIcons::boxForFontSize(12), TovPalette::muted(), QFont::Medium, this);
    m_statusSymbol->setObjectName(QStringLiteral("permissionStatusSymbol"));
    m_statusText = new TovLabel({}, TovFont::system(12, QFont::Medium), this);
    m_statusText->setObjectName(QStringLiteral("permissionStatus"));
    m_checkAgain = makeButton(tr("Check again"), this);
    m_checkAgain->setObjectName(QStringLiteral("checkAgain"));
    status->addWidget(m_statusSymbol);
    status->addWidget(m_statusText);
    status->addStretch(1);
    status->addWidget(m_checkAgain);
    layout->addLayout(status);

    // The three actions, in a row when it fits.
    m_request = makeButton({}, this, TovBorderedButtonStyle::Look::prominent);
    m_request->setObjectName(QStringLiteral("requestPermission"));
    m_openSettings = makeButton({}, this);
    m_openSettings->setObjectName(QStringLiteral("openPrivacySettings"));
    m_reveal = makeButton(tr("Show this app in Files"), this);
    m_reveal->setObjectName(QStringLiteral("revealApplication"));
    m_actions = new TovRowOrColumnLayout(rowSpacing, columnSpacing);
    m_actions->addWidget(m_request);
    m_actions->addWidget(m_openSettings);
    m_actions->addWidget(m_reveal);
    layout->addLayout(m_actions);

    m_noSettingsNote = new TovLabel({}, TovFont::system(11), TovPalette::muted(), this);
    m_noSettingsNote->setObjectName(QStringLiteral("noSettingsNote"));
    m_noSettingsNote->setWordWrap(true);
    m_noSettingsNote->hide();
    layout->addWidget(m_noSettingsNote);

    // Only asks the store to read the states again; the bar itself is redrawn only through
    // follow(), when one of the signals connected below fires.
    connect(m_checkAgain, &QPushButton::clicked, this, [this] { m_store.refreshPermissions(); });
    connect(m_request, &QPushButton::clicked, this, &PermissionActionBar::request);
    connect(m_openSettings, &QPushButton::clicked, this, &PermissionActionBar::openSettings);
    connect(m_reveal, &QPushButton::clicked, this, &PermissionActionBar::revealApplication);

    // Any of these four signals re-runs follow(), so both a step change and a permission granted
    // elsewhere reach the bar. The direct call after the loop draws the first state before any
    // signal has fired.
    for (auto signal : { &AppStore::setupStepChanged, &AppStore::microphoneGrantedChanged,
             &AppStore::speechGrantedChanged, &AppStore::accessibilityGrantedChanged })
        connect(&m_store, signal, this, &PermissionActionBar::follow);
    follow();
}

std::optional<PermissionActionBar::Permission> PermissionActionBar::permission(const AppStore& store, SetupStep step)
{
    switch (step) {
    // The microphone, and the speech recognition that listens to it, are
    // looked after in the sound settings.
    case SetupStep::microphone:
        return Permission { store.microphoneGranted(), tr("Microphone"), tr("Allow microphone"), tr("Sound") };
    case SetupStep::speech:
        return Permission {
            store.speechGranted(), tr("Speech Recognition"), tr("Allow Speech Recognition"), tr("Sound")
        };
    case SetupStep::accessibility:
        return Permission {
            store.accessibilityGranted(), tr("Accessibility"), tr("Request Accessibility access"), tr("Accessibility")
        };
    case SetupStep::welcome:
    case SetupStep::practice:
        break;
    }
    return std::nullopt;
}

bool PermissionActionBar::isRequestPending(SetupStep step) const
{
    return m_pending[rawValue(step)];
}

// Shows the store's step: its permission's state and actions, or nothing.
void PermissionActionBar::follow()
{
    const SetupStep step = m_store.setupStep();
    // The settings-failure note belongs to the step where it appeared. A new step hides it, but a
    // permission signal on the same step leaves it up.
    if (m_shownStep != step) {
        m_shownStep = step;
        m_noSettingsNote->hide();
    }
    const std::optional<Permission> shown = permission(m_store, step);
    // The whole bar disappears on the welcome and practice steps, where permission() gives none.
    setVisible(shown.has_value());
    if (!shown)
        return;

    m_statusSymbol->setSymbol(shown->allowed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    const QColor& color = shown->allowed ? TovPalette::successText() : TovPalette::muted();
    m_statusSymbol->setColor(color);
    // Pasting is no permission here: the session decides, nothing waits
    // for the user, and no request, settings page or file list changes it.
    const bool pasting = step == SetupStep::accessibility;
    if (pasting)
        m_statusText->setText(shown->allowed ? tr("Automatic pasting works") : tr("Not available on this desktop"));
    else
        m_statusText->setText(shown->allowed ? tr("Access is enabled") : tr("Waiting for your permission"));
    m_statusText->setTextColor(color);

    // A granted permission gives a disabled "Already allowed". A missing one is enabled only while
    // no request for this step is waiting: press on microphone, pending becomes true and the
    // button is disabled until requestFinished.
    m_request->setText(shown->allowed ? tr("Already allowed") : shown->requestTitle);
    m_request->setEnabled(!shown->allowed && !isRequestPending(step));
    // On the accessibility step only the status row and "Check again" remain. The settings button
    // also needs the store to report a settings page for the step.
    m_request->setVisible(!pasting);
    m_openSettings->setText(tr("Open %1 settings").arg(shown->settingsPage));
    m_openSettings->setVisible(!pasting && m_store.hasPrivacySettings(step));
    m_reveal->setVisible(!pasting);
    // Shown and hidden buttons and new titles change the widths, so the layout must decide again
    // whether the actions fit in a row.
    m_actions->invalidate();
}

// Asks for the shown step's permission. The microphone and speech requests
// wait for the user's answer; until it comes the button stays disabled.
void PermissionActionBar::request()
{
    const SetupStep step = m_store.setupStep();
    // A second press while the answer is still waiting does nothing, so one press asks once.
    if (isRequestPending(step))
        return;
    switch (step) {
    case SetupStep::microphone:
    case SetupStep::speech: {
        // The mark is set and drawn before the request starts, so the button is already disabled
        // when the task begins waiting.
        m_pending[rawValue(step)] = true;
        follow();
        QCoro::Task<void> task
            = step == SetupStep::microphone ? m_store.requestMicrophoneAccess() : m_store.requestSpeechAccess();
        // The continuation is tied to this bar and clears the mark of the step the request started
        // on, not the current one, so moving to another step meanwhile still clears the right
        // mark.
        QCoro::connect(std::move(task), this, [this, step] { requestFinished(step); });
        break;
    }
    case SetupStep::accessibility:
        // Nothing is awaited or marked pending here; the button stays as follow() last drew it.
        m_store.requestAccessibility();
        break;
    case SetupStep::welcome:
    case SetupStep::practice:
        break;
    }
}

void PermissionActionBar::requestFinished(SetupStep step)
{
    m_pending[rawValue(step)] = false;
    follow();
}

void PermissionActionBar::openSettings()
{
    const SetupStep step = m_store.setupStep();
    const std::optional<Permission> shown = permission(m_store, step);
    if (!shown)
        return;
    // The note's text is rebuilt on each press. It shows only when opening failed, and a later
    // successful press hides it again.
    const bool opened = m_store.openPrivacySettings(step);
    m_noSettingsNote->setText(tr("The %1 settings could not be opened.").arg(shown->settingsPage));
    m_noSettingsNote->setVisible(!opened);
}

void PermissionActionBar::revealApplication()
{
    m_store.revealApplication();
}
