/*
 * Holds the application's state and runs dictation end to end. The library is loaded through a
 * repository, and every setter goes through assign, which emits the field's own signal and then
 * changed. Changes to the five persisted fields start the autosave timer. A dictation runs
 * beginHoldToTalk or toggleRecording, then startRecording and runStartTask to start the
 * transcriber, then finishRecording to stop it, process the text, start a paste, keep the text in
 * the history, save, and report the outcome. Each recording's audio stays in m_unsavedRecordings
 * until a successful save releases it, and folders left by earlier runs are recovered at
 * construction. shutdown, run on aboutToQuit, cancels the tasks under way, keeps any text that has
 * finished and saves once more.
 */
#include "app/AppStore.h"

#include "core/DictationOutcome.h"
#include "platform/desktop/DesktopNotifications.h"
#include "core/FirstLaunchSetup.h"
#include "core/RecordingAccess.h"
#include "core/TextProcessor.h"
#include "core/UnicodeText.h"
#include "platform/AuthorizationStatus.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/audio/MicrophoneAuthorization.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/SavePanel.h"
#include "platform/speech/SpeechAuthorization.h"
#include "platform/speech/SpeechRecognition.h"
#include "services/RecordingRecovery.h"
#include "services/SpeechTranscriber.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTimeZone>
#include <QUuid>
#include <cmath>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

using namespace std::chrono_literals;

namespace {

// The wait scheduleAutosave gives the timer each time one of the five persisted fields changes,
// before save runs.
constexpr auto autosaveDelay = 250ms;

// Shared by the status message and the indicator's message in startRecording, so both say the same
// while the transcriber starts.
const QString preparingText = QStringLiteral("Preparing microphone…");
// save clears an error only if it starts with this prefix, so every save-failure message must
// begin with it for a later successful save to clear it.
const QString saveFailurePrefix = QStringLiteral("Could not save the library: ");
// The accessibility layer's own reason is used when it gives one; an empty reason falls back to
// the fixed X11 explanation.
QString unavailableReason(const Accessibility& accessibility)
{
    const QString reason = accessibility.pasteUnavailableReason();
    return reason.isEmpty() ? QStringLiteral("automatic paste needs an X11 session whose server has the XTEST extension")
                            : reason;
}

// How to paste a text that was only copied, and what kept it from being pasted.
QString pasteFallbackHint(const Accessibility& accessibility, SystemIntegration::PasteFailure failure)
{
    using enum SystemIntegration::PasteFailure;
    QString reason;
    switch (failure) {
    case unavailable:
        reason = unavailableReason(accessibility);
        break;
    case noDestination:
        reason = QStringLiteral("there was no other window to paste into when the dictation began");
        break;
    case noFocusedElement:
        reason = QStringLiteral("no window had the keyboard focus when the dictation began");
        break;
    case windowGone:
        reason = QStringLiteral("the window you were typing in has closed");
        break;
    case notBroughtBack:
        reason = QStringLiteral("the window you were typing in could not be brought back to the front");
        break;
    case anotherWindowActive:
        reason = QStringLiteral("a dialog or another window of that program now takes the keys");
        break;
    case focusNotRestored:
        reason = QStringLiteral("the keyboard focus could not be given back to where you were typing");
        break;
    case switchedAway:
        reason = QStringLiteral("you switched to another window after the dictation ended, so it was not pasted into the one you left");
        break;
    // Returns its own hint, so the generic Shift+Insert advice, which would be wrong here, is
    // never added.
    case noPasteKey:
        // gvim pastes on Shift+Insert only where its configuration maps it.
        return QStringLiteral("In gvim, paste with \"+p (Ctrl+R then + in Insert mode); this gvim does not paste "
                              "on Shift+Insert.");
    case keyStrokesFailed:
        reason = QStringLiteral("the paste keys could not be sent");
        break;
    // The text may already have landed in the new window, so this hint does not claim the paste
    // failed; it only says where to look.
    case outcomeUnknown:
        return QStringLiteral("The paste keys went just as a new window of that program opened, so the text may "
                              "have gone there; if it is not at your cursor, paste with Ctrl+V (Shift+Insert in a "
                              "terminal).");
    case cancelled:
        reason = QStringLiteral("the dictation was cancelled");
        break;
    }
    // For example, windowGone gives "Paste with Ctrl+V (Shift+Insert in a terminal); the window
    // you were typing in has closed."
    return QStringLiteral("Paste with Ctrl+V (Shift+Insert in a terminal); ") + reason + u'.';
}

QString speechPermissionText(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::notDetermined:
        return QStringLiteral("Requested when you first dictate");
    case AuthorizationStatus::denied:
        return QStringLiteral("Denied — enable in Settings");
    case AuthorizationStatus::restricted:
        return QStringLiteral("Restricted by this computer");
    case AuthorizationStatus::authorized:
        return QStringLiteral("Allowed");
    }
    // Reached only for a value outside the four enumerators, which the switch cannot match.
    return QStringLiteral("Unknown");
}

// The date and time of an exported record: the locale's abbreviated date
// ("Mar 14, 2025") and short time, in the user's time zone.
QString exportDateText(const QDateTime& dateTime)
{
    // QLocale::name has the form "en_US", which ICU accepts as a locale ID.
    const QByteArray locale = QLocale().name().toUtf8();
    // The system zone ID is passed to ICU as UTF-16 with an explicit length, so it needs no
    // terminator.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    UErrorCode status = U_ZERO_ERROR;
    // udat_open takes the time style first and the date style second, so this gives a short time
    // and a medium date.
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_MEDIUM, locale.constData(),
        reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()), nullptr, 0, &status);
    // Any ICU failure falls back to Qt's short format in local time. A format returned despite a
    // failing status is closed first.
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return QLocale().toString(dateTime.toLocalTime(), QLocale::ShortFormat);
    }
    // A fixed buffer of 256 UTF-16 units. A longer result sets a failing status and takes the Qt
    // fallback below.
    UChar buffer[256];
    status = U_ZERO_ERROR;
    // ICU's UDate counts milliseconds since the epoch as a double, so the Qt value converts
    // directly.
    const int32_t length = udat_format(format, UDate(dateTime.toMSecsSinceEpoch()), buffer, 256, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status))
        return QLocale().toString(dateTime.toLocalTime(), QLocale::ShortFormat);
    // udat_format returns the full length even when it fills the buffer exactly without a
    // terminator, so the length is capped to what the buffer holds.
    return QString(reinterpret_cast<const QChar*>(buffer), std::min<int32_t>(length, 256));
}

} // namespace

// The order of the steps matters. The library is loaded before the autosave timer exists and
// before its signal hooks are connected, so loading the snapshot schedules no save. Recovery runs
// last, once history and settings hold the saved values.
AppStore::AppStore(const Platform& platform, const RepositoryFactory& makeRepository, QSettings& firstLaunchSettings,
    const QString& recoveryRoot, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_firstLaunchSettings(firstLaunchSettings)
    , m_isSetupPresented(FirstLaunchSetup::shouldPresent(firstLaunchSettings))
    , m_speechPermissionText(QStringLiteral("Not requested"))
{
    // Starting values of the grants. refreshPermissions, below, reads them again and emits their
    // signals.
    m_microphoneGranted = m_platform.microphoneAuthorization->status() == AuthorizationStatus::authorized;
    m_speechGranted = m_platform.speechAuthorization->status() == AuthorizationStatus::authorized;
    m_accessibilityGranted = SystemIntegration::accessibilityGranted(m_platform);
    // The transcriber is created before relayTranscriber connects to it and before any recording
    // can start; recoveryRoot is the folder whose dictation folders are recovered below.
    m_transcriber = std::make_unique<SpeechTranscriber>(m_platform, recoveryRoot);
    m_hotkey = std::make_unique<HotkeyController>(m_platform);
    m_overlay = std::make_unique<RecordingOverlay>(m_platform);

    loadLibrary(makeRepository);
    watchApplications();
    relayTranscriber();
    scheduleAutosave();
    registerHotkey();
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppStore::shutdown);
    refreshPermissions();
    // The recordings of earlier runs, listed before this run makes any.
    if (m_persistenceEnabled) {
        // Each dictation folder is named by a UUID, which is what m_deletedRecordingFolders holds.
        QStringList folders = RecordingRecovery::dictationFolders(recoveryRoot, folderFilesOf(m_platform));
        QSet<QUuid> present;
        for (const QString& folder : std::as_const(folders))
            present.insert(QUuid::fromString(QFileInfo(folder).fileName()));
        // Forgets deleted-folder IDs whose folder no longer exists, so the list only names folders
        // still on disk. For example, a remembered {A, B} with folders B and C present becomes
        // {B}.
        m_deletedRecordingFolders.removeIf([&](const QUuid& folder) { return !present.contains(folder); });
        // The recovery task runs until its first wait and continues from the event loop.
        if (!folders.isEmpty())
            recoverInterruptedDictations(std::move(folders));
    }
}

AppStore::~AppStore()
{
    // A running preview animates the indicator that goes with the store.
    if (m_overlayPreview)
        m_overlayPreview->cancel();
    // Cancelling the token lets the recovery coroutine, if it ever resumes, see the cancellation
    // and return without touching the store.
    if (m_recovery)
        m_recovery->cancel();
    // The transcriber outlives the indicator among the fields: nothing it
    // still says may reach the relay.
    m_transcriber->disconnect(this);
}

// Start-up.

void AppStore::loadLibrary(const RepositoryFactory& makeRepository)
{
    // Any std::exception from the factory or from load disables persistence for the whole run.
    try {
        m_repository = makeRepository();
        AppSnapshot snapshot = m_repository->load();
        setHistory(std::move(snapshot.history));
        setVocabulary(std::move(snapshot.vocabulary));
        setSnippets(std::move(snapshot.snippets));
        setScratchpad(std::move(snapshot.scratchpad));
        setSettings(std::move(snapshot.settings));
        // Assigned directly, with no signal, since this list has no property of its own.
        m_deletedRecordingFolders = std::move(snapshot.deletedRecordingFolders);
    } catch (const std::exception& error) {
        // The file stays exactly as it is: nothing is written this run.
        m_persistenceEnabled = false;
        // Kept in a field so that clearErrorMessage puts this message back instead of clearing it
        // while persistence is off.
        m_loadFailureMessage = QStringLiteral("Could not load the library: ") + describeError(error)
            + QStringLiteral(" Saving is disabled to preserve the existing file. See README for recovery.");
        setErrorMessage(m_loadFailureMessage);
    }
}

void AppStore::watchApplications()
{
    // Records the last frontmost application that is not this process. A button dictation pastes
    // there, through captureDestination in startRecording.
    Workspace* workspace = m_platform.workspace;
    const qint64 ownProcess = workspace->ownProcessIdentifier();
    // The application in front at start-up counts too, unless it is this process.
    if (const auto front = workspace->frontmostApplication(); front && front->processIdentifier != ownProcess)
        m_lastExternalApp = front;
    connect(workspace, &Workspace::applicationActivated, this, [this, ownProcess](const RunningApplication& app) {
        if (app.processIdentifier != ownProcess)
            m_lastExternalApp = app;
        // Every activation also rereads the grants, so a permission changed in another program
        // shows up without a restart.
        refreshPermissions();
    });
}

void AppStore::relayTranscriber()
{
    SpeechTranscriber* transcriber = m_transcriber.get();
    // The transcriber signals after its values have changed, so the indicator
    // reads the new ones at once.
    connect(transcriber, &SpeechTranscriber::changed, this, [this] {
        emit changed();
        // The indicator's level, duration and message follow every change of the transcriber.
        m_overlay->update(
            m_transcriber->level(), m_transcriber->recordedDuration(), m_transcriber->processingMessage());
    });
    // The baseline for transcriberRecordingChanged, so only a real change of state counts.
    m_lastTranscriberRecording = transcriber->isRecording();
    connect(transcriber, &SpeechTranscriber::isRecordingChanged, this, &AppStore::transcriberRecordingChanged);
}

void AppStore::transcriberRecordingChanged()
{
    const bool recording = m_transcriber->isRecording();
    // Repeated signals with an unchanged value are ignored.
    if (recording == m_lastTranscriberRecording)
        return;
    m_lastTranscriberRecording = recording;
    // Only the end of a recording needs handling; its start is handled by runStartTask.
    if (recording)
        return;
    // Looked at once the transcriber's own work (a stop, a cancel) is done.
    QMetaObject::invokeMethod(this, &AppStore::captureEnded, Qt::QueuedConnection);
}

void AppStore::captureEnded()
{
    // Nothing to do if no dictation is running (cancelRecording, shutdown and finishRecording all
    // clear m_startedAt) or if a start or finish is under way.
    if (!m_startedAt || m_isBusy)
        return;
    if (m_holdState.isHeld()) {
        // The release finishes the recording.
        setStatusMessage(QStringLiteral(
            "Audio capture ended unexpectedly. Release the shortcut to recover the captured recording."));
        return;
    }
    // The capture stopped by itself with the key not held, so the recording is finished as if the
    // user had asked.
    finishInBackground();
}

void AppStore::scheduleAutosave()
{
    // One timer serves every change; each change restarts it through restart.
    m_autosaveTimer = m_platform.clock->createTimer();
    connect(m_autosaveTimer.get(), &ClockTimer::timeout, this, &AppStore::save);
    const auto restart = [this] { m_autosaveTimer->start(autosaveDelay); };
    // Only the persisted fields schedule a save. Status, error, busy and permission changes never
    // do.
    for (auto signal : { &AppStore::historyChanged, &AppStore::vocabularyChanged, &AppStore::snippetsChanged,
             &AppStore::scratchpadChanged, &AppStore::settingsChanged })
        connect(this, signal, this, restart);
}

void AppStore::registerHotkey()
{
    try {
        // The first callback runs on the key press and the second on the release.
        m_hotkey->registerHotkey([this] { beginHoldToTalk(); }, [this] { endHoldToTalk(); });
    } catch (const HotkeyController::HotkeyError& error) {
        // Dictation stays possible from the windows and the tray menu.
        setFailureStatus(error.description());
    }
}

// Properties.

template <typename T> void AppStore::assign(T& field, T value, void (AppStore::*signal)())
{
    // No comparison is made: every call emits, even with an equal value, so refreshPermissions
    // signals all four permission properties each time.
    field = std::move(value);
    // The field's own signal goes first, then the general changed.
    emit(this->*signal)();
    emit changed();
}

void AppStore::setHistory(QList<TranscriptRecord> history)
{
    assign(m_history, std::move(history), &AppStore::historyChanged);
}

void AppStore::setVocabulary(QList<VocabularyEntry> vocabulary)
{
    assign(m_vocabulary, std::move(vocabulary), &AppStore::vocabularyChanged);
}

void AppStore::setSnippets(QList<Snippet> snippets)
{
    assign(m_snippets, std::move(snippets), &AppStore::snippetsChanged);
}

void AppStore::setScratchpad(QString scratchpad)
{
    assign(m_scratchpad, std::move(scratchpad), &AppStore::scratchpadChanged);
}

void AppStore::setSettings(AppSettings settings)
{
    // Compared before assign, which moves the new settings in.
    const bool languageChanged = settings.languageIdentifier != m_settings.languageIdentifier;
    assign(m_settings, std::move(settings), &AppStore::settingsChanged);
    // A dictation that failed for want of its language's recognition: once
    // an installed language is chosen the error no longer holds.
    if (languageChanged && m_errorIsMissingLanguage && isLanguageInstalled(m_settings.languageIdentifier))
        clearErrorMessage();
}

void AppStore::setStatusMessage(std::optional<QString> message)
{
    // A plain status is not a failure. clearHistory leaves a failure status in place.
    m_statusIsFailure = false;
    assign(m_statusMessage, std::move(message), &AppStore::statusMessageChanged);
}

bool AppStore::isLanguageInstalled(const QString& identifier) const
{
    return m_platform.speechRecognition->isInstalled(identifier);
}

void AppStore::setFailureStatus(const QString& message)
{
    m_statusIsFailure = true;
    assign(m_statusMessage, std::optional<QString>(message), &AppStore::statusMessageChanged);
}

void AppStore::setErrorMessage(std::optional<QString> message)
{
    // Every error set here clears the missing-language flag, so runStartTask sets that flag after
    // setting its error.
    m_errorIsMissingLanguage = false;
    assign(m_errorMessage, std::move(message), &AppStore::errorMessageChanged);
}

void AppStore::clearErrorMessage()
{
    // While persistence is disabled the load failure is the resting error, so clearing puts it
    // back.
    setErrorMessage(m_persistenceEnabled ? std::nullopt : m_loadFailureMessage);
}

void AppStore::setBusy(bool busy)
{
    assign(m_isBusy, busy, &AppStore::isBusyChanged);
}

void AppStore::setSetupPresented(bool presented)
{
    assign(m_isSetupPresented, presented, &AppStore::isSetupPresentedChanged);
}

void AppStore::setSetupStep(SetupStep step)
{
    assign(m_setupStep, step, &AppStore::setupStepChanged);
}

void AppStore::setHoldState(HoldToTalkState state)
{
    assign(m_holdState, state, &AppStore::holdStateChanged);
}

void AppStore::setTranscriptDisplay(TranscriptDisplay display)
{
    assign(m_transcriptDisplay, std::move(display), &AppStore::transcriptDisplayChanged);
}

// Derived values.

bool AppStore::isRecording() const
{
    // Also true while the key is held after a start whose capture ended by itself; captureEnded
    // then waits for the release.
    return m_transcriber->isRecording() || (m_holdState.isHeld() && m_startedAt.has_value());
}

QString AppStore::displayedTranscript() const
{
    return m_transcriptDisplay.text(m_transcriber->transcript());
}

double AppStore::audioLevel() const
{
    return m_transcriber->level();
}

// Order of preference: the transcriber's kept audio, then the newest recording not yet saved, then
// the last recording that could not be recovered.
std::optional<QString> AppStore::recoveryAudioPath() const
{
    if (const std::optional<QString>& kept = m_transcriber->recoveryAudioPath())
        return kept;
    if (!m_unsavedRecordings.empty())
        return m_unsavedRecordings.back()->url();
    if (!m_unrecoverableRecordings.isEmpty())
        return m_unrecoverableRecordings.last();
    return std::nullopt;
}

QString AppStore::unsavedRecordingNote() const
{
    if (m_unsavedRecordings.empty())
        return QString();
    // Starts with a space, so it can be appended to a sentence that is already complete.
    return QStringLiteral(" The recording was kept at %1.").arg(m_unsavedRecordings.back()->url());
}

int AppStore::totalWords() const
{
    int total = 0;
    for (const TranscriptRecord& record : m_history)
        total += int(record.wordCount());
    return total;
}

double AppStore::totalDuration() const
{
    double total = 0;
    for (const TranscriptRecord& record : m_history)
        total += record.duration;
    return total;
}

// Dictation.

void AppStore::beginHoldToTalk()
{
    // A press during a start or finish, or while a recording runs, is ignored and does not change
    // the hold state.
    if (m_isBusy || m_startedAt || m_transcriber->isRecording())
        return;
    // The hold state is copied, changed and assigned back, so its signals fire. startRecording
    // runs only if the state machine accepts the press.
    HoldToTalkState state = m_holdState;
    const bool pressed = state.press();
    setHoldState(state);
    if (pressed)
        startRecording(true);
}

void AppStore::endHoldToTalk()
{
    HoldToTalkState state = m_holdState;
    const HoldToTalkState::ReleaseAction action = state.release();
    setHoldState(state);
    switch (action) {
    case HoldToTalkState::ReleaseAction::none:
        break;
    // The key came up before runStartTask finished.
    case HoldToTalkState::ReleaseAction::cancelPreparation:
        // The start task notices, cleans up and clears isBusy.
        if (m_recordingStart)
            m_recordingStart->cancel();
        // Passes false, where shutdown passes true to keep the audio for recovery.
        m_transcriber->cancel(false);
        m_overlay->hide();
        setStatusMessage(QStringLiteral(
            "Released before the microphone was ready. After granting permissions, hold Ctrl+Alt+Space again."));
        break;
    // The normal release after recording had started.
    case HoldToTalkState::ReleaseAction::finish:
        finishInBackground();
        break;
    }
}

void AppStore::startRecording(bool holdToTalk)
{
    // A running preview of the indicator would fight the real indicator, which this dictation
    // shows.
    if (m_overlayPreview)
        m_overlayPreview->cancel();
    // Reread first, so the setup check below uses the current grants.
    refreshPermissions();
    // A missing microphone or speech grant opens the setup at its step instead of recording. The
    // hold state is reset, so the later release does nothing.
    if (const auto step = RecordingAccess::requiredSetup(m_microphoneGranted, m_speechGranted)) {
        // Accessibility is not needed to record, only to paste.
        setHoldState(HoldToTalkState());
        m_overlay->hide();
        clearErrorMessage();
        setStatusMessage(std::nullopt);
        presentSetup(*step);
        return;
    }

    // Clears the previous dictation's text from the display before the new one starts.
    TranscriptDisplay display = m_transcriptDisplay;
    display.reset();
    setTranscriptDisplay(display);
    // Busy keeps every other entry point out until runStartTask clears it.
    setBusy(true);
    clearErrorMessage();
    setStatusMessage(preparingText);
    // A hot-key dictation may paste into this application's own text field;
    // a button dictation goes to the last other application.
    m_recordingTarget = SystemIntegration::captureDestination(m_platform, m_lastExternalApp, holdToTalk);
    // A hot-key dictation always pastes; a button dictation pastes only with the autoPaste
    // setting.
    m_recordingShouldPaste = holdToTalk || m_settings.autoPaste;
    m_overlay->update(0, 0, preparingText);
    m_overlay->show(RecordingOverlay::Mode::preparing);

    // A fresh cancellation source for each start; endHoldToTalk cancels it on an early release.
    m_recordingStart.emplace();
    const CancellationToken token = m_recordingStart->token();
    // Runs until its first wait now; the field is set before, as the release
    // handler needs it.
    runStartTask(holdToTalk, token);
}

QCoro::Task<void> AppStore::runStartTask(bool holdToTalk, CancellationToken cancelled)
{
    QPointer<AppStore> self(this);
    // The vocabulary's hints and every snippet trigger are passed to the recogniser as hints.
    QStringList hints = VocabularyEntry::recognitionHints(m_vocabulary);
    for (const Snippet& snippet : std::as_const(m_snippets))
        hints << snippet.trigger;

    bool failed = false;
    bool missingLanguage = false;
    std::optional<SetupStep> failureSetupStep;
    QString failureDescription;
    try {
        co_await m_transcriber->start(m_settings.languageIdentifier, hints, cancelled);
    } catch (const SpeechTranscriber::TranscriptionError& error) {
        failed = true;
        missingLanguage = error.kind() == SpeechTranscriber::TranscriptionError::Case::unavailableLanguage;
        failureSetupStep = error.permissionSetupStep();
        failureDescription = error.description();
    } catch (const std::exception& error) {
        failed = true;
        failureDescription = describeError(error);
    }
    // The store was destroyed during the wait, so no member may be touched.
    if (!self)
        co_return;

    // A cancellation wins over a failure, since the release already set its status.
    if (failed || cancelled.isCancelled()) {
        if (cancelled.isCancelled()) {
            // The key release has already said why.
            m_transcriber->cancel(false);
        } else if (failureSetupStep) {
            // A failure that names a permission step opens that step of the setup instead of
            // showing an error.
            clearErrorMessage();
            setStatusMessage(std::nullopt);
            presentSetup(*failureSetupStep);
        } else {
            setErrorMessage(failureDescription);
            // Set after setErrorMessage, which clears the flag; setSettings later clears the error
            // once an installed language is chosen.
            m_errorIsMissingLanguage = missingLanguage;
            setStatusMessage(std::nullopt);
        }
        setHoldState(HoldToTalkState());
        m_overlay->hide();
    } else {
        bool started = true;
        // A hold state that refuses the start cancels the new recording, and nothing is marked as
        // started.
        if (holdToTalk) {
            HoldToTalkState state = m_holdState;
            started = state.recordingStarted();
            setHoldState(state);
            if (!started)
                m_transcriber->cancel(false);
        }
        if (started) {
            TranscriptDisplay display = m_transcriptDisplay;
            display.showLivePreview();
            setTranscriptDisplay(display);
            // m_startedAt marks a running dictation: finishRecording, toggleRecording and
            // captureEnded all test it.
            m_startedAt = m_platform.clock->now();
            m_overlay->show(RecordingOverlay::Mode::recording);
            const QString engine = m_transcriber->usesOnDeviceRecognition()
                ? QStringLiteral("on-device recognition")
                : QStringLiteral("recognition on this computer");
            setStatusMessage((holdToTalk ? QStringLiteral("Listening · release Ctrl+Alt+Space to paste · ")
                                         : QStringLiteral("Listening · "))
                + engine);
        }
    }

    // Reached on every path in which the store still exists, so busy is always cleared.
    m_recordingStart.reset();
    setBusy(false);
    refreshPermissions();
}

void AppStore::finishInBackground()
{
    // The task is not awaited; it runs until its first wait, and the rest continues from the event
    // loop.
    finishRecording();
}

QCoro::Task<void> AppStore::finishRecording()
{
    // A second finish, or a finish with nothing started, returns at once.
    if (m_isBusy || !m_startedAt)
        co_return;
    QPointer<AppStore> self(this);
    setBusy(true);
    // Cleared here, before the first wait, so a queued captureEnded or a toggle cannot start a
    // second finish.
    const QDateTime startedAt = *std::exchange(m_startedAt, std::nullopt);
    // The time from the start to now in seconds; keepText uses it when the transcriber gives no
    // recorded duration.
    const double wallDuration = double(startedAt.msecsTo(m_platform.clock->now())) / 1000.0;
    setStatusMessage(QStringLiteral("Transcribing the complete recording…"));
    m_overlay->show(RecordingOverlay::Mode::transcribing);
    // shutdown reads this, with its awaitingText flag, to decide whether it keeps the text itself.
    m_finishing.emplace().wallDuration = wallDuration;
    // The same token is later passed to the paste, so quitting cuts a pending paste short too.
    const CancellationToken shutDown = m_finishing->shutDown.token();

    // A program the user goes to from here on is where they want to be;
    // one they went to while speaking is not.
    const SystemIntegration::DictationEnd dictationEnd { m_platform.workspace->frontmostApplication() };
    // Where the time from the release to the paste goes, for a bug report.
    const QDateTime stopAsked = m_platform.clock->now();
    const QString raw = co_await m_transcriber->stop();
    if (!self)
        co_return;
    const QDateTime stopped = m_platform.clock->now();
    // From here on this coroutine handles the text, so a later shutdown does not keep it a second
    // time.
    m_finishing->awaitingText = false;
    // The common ending. A recovery notice held back during the dictation is appended to the
    // status, or becomes the status.
    const auto end = [this] {
        m_finishing.reset();
        setBusy(false);
        m_overlay->hide();
        if (auto notice = std::exchange(m_pendingRecoveryNotice, std::nullopt))
            setStatusMessage(m_statusMessage ? *m_statusMessage + u' ' + *notice : *notice);
    };
    if (shutDown.isCancelled()) {
        // Quitting came first and has saved the library: with the text of a
        // completed pass in it, else with the audio of the broken-off one kept.
        end();
        co_return;
    }

    setHoldState(HoldToTalkState());
    // Vocabulary, snippets and settings are applied to the raw text before anything is shown, kept
    // or pasted.
    const QString text = TextProcessor::process(raw, m_vocabulary, m_snippets, m_settings);
    const bool complete = m_transcriber->transcriptionComplete();
    if (!complete) {
        // Say why, and where the audio was kept.
        setErrorMessage(m_transcriber->errorMessage().value_or(
            QStringLiteral("The complete transcription could not be confirmed. Automatic paste was skipped.")));
    }
    // A paste waits for its target to be in front before the keystroke. It
    // starts first: the text is shown, put in the history and written to the
    // library in that wait, so that it is on disk before it lands and none
    // of it adds to the wait.
    std::optional<QCoro::Task<SystemIntegration::PasteResult>> pasting;
    // Pastes only a non-empty, complete text that was meant to be pasted. The paste task starts
    // now and runs until its first wait.
    if (!text.isEmpty() && complete && m_recordingShouldPaste)
        pasting.emplace(SystemIntegration::paste(m_platform, text, m_recordingTarget, shutDown, dictationEnd));
    // Kept before the paste is awaited, so the record goes into the history and the save below
    // runs while the paste waits for its target.
    keepText(text, wallDuration);
    // An empty text ends here. A complete pass with no words is a failure status; an incomplete
    // one keeps the error set above.
    if (text.isEmpty()) {
        // Nothing was kept: not a success, so not in the success banner.
        if (complete)
            setFailureStatus(QStringLiteral("No speech detected. Try again when you’re ready."));
        else
            setStatusMessage(std::nullopt);
        end();
        co_return;
    }
    // The recording goes once this has the text on disk.
    const bool saved = save();
    // Only when the save failed while persistence is on, so m_errorMessage holds the save failure
    // that is joined after the reason.
    if (!saved && !complete && m_persistenceEnabled) {
        // Say both: why the text may be incomplete (a full disk also cuts the
        // capture short) and that it is not saved.
        if (const std::optional<QString> why = m_transcriber->errorMessage(); why && m_errorMessage)
            setErrorMessage(*why + u' ' + *m_errorMessage);
    }

    DictationOutcome outcome;
    outcome.complete = complete;
    outcome.saved = saved;
    outcome.persistenceEnabled = m_persistenceEnabled;
    outcome.pasteRequested = pasting.has_value();
    if (pasting) {
        // The time at which the text was kept, used only to split the timings in the log below.
        const QDateTime saved = m_platform.clock->now();
        const SystemIntegration::PasteResult pasted = co_await *pasting;
        if (!self)
            co_return;
        outcome.pasted = pasted.pasted();
        if (pasted.failure)
            outcome.pasteFallbackHint = pasteFallbackHint(*m_platform.accessibility, *pasted.failure);
        // Three spans follow the total: release to stop, stop to the text being kept, and kept to
        // the end of the paste. For example, 900 ms in all could be 600, 50 and 250.
        qCInfo(tovalyPaste).noquote() << QStringLiteral(
            "Dictation %1 %2 ms after the release: transcription %3 ms, keeping the text %4 ms, then %5 ms more "
            "until the paste ended")
                                             .arg(pasted.pasted() ? QStringLiteral("pasted") : QStringLiteral("copied"))
                                             .arg(stopAsked.msecsTo(m_platform.clock->now()))
                                             .arg(stopAsked.msecsTo(stopped))
                                             .arg(stopped.msecsTo(saved))
                                             .arg(saved.msecsTo(m_platform.clock->now()));
    } else {
        // An incomplete text is only copied: the error tells where the
        // transcriber kept the audio.
        SystemIntegration::copy(m_platform, text);
    }
    // Names where the newest unsaved recording stays, or nothing after a successful save.
    outcome.unsavedRecordingNote = unsavedRecordingNote();
    setStatusMessage(outcome.statusMessage());
    // Tovaly's window is usually behind the user's: a text that was to be
    // pasted and was only copied is said where they are looking too.
    if (m_recordingShouldPaste && !outcome.pasted && !shutDown.isCancelled() && m_platform.notifications) {
        if (const std::optional<QString> body = m_statusMessage ? m_statusMessage : m_errorMessage)
            m_platform.notifications->notify(QStringLiteral("Dictation copied, not pasted"), *body);
    }
    end();
}

void AppStore::keepFinalText(const QString& raw, double wallDuration)
{
    // Used by shutdown, which has only the raw transcript, so the processing here matches
    // finishRecording's.
    keepText(TextProcessor::process(raw, m_vocabulary, m_snippets, m_settings), wallDuration);
}

void AppStore::keepText(const QString& text, double wallDuration)
{
    TranscriptDisplay display = m_transcriptDisplay;
    display.finish(text);
    setTranscriptDisplay(display);
    // Ownership of the recording moves here from the transcriber, or this is null when there is
    // none.
    std::unique_ptr<KeptRecording> recording = m_transcriber->takeRecording();
    if (text.isEmpty()) {
        // Nothing to keep. (The audio of an incomplete transcription stays,
        // and a later start tries it again.)
        if (recording && recording->isComplete() && !recording->release()) {
            setErrorMessage(QStringLiteral("Transcription is complete, but the temporary audio could not be removed: ")
                + recording->url());
        }
        return;
    }
    const double recorded = m_transcriber->recordedDuration();
    // The recorded duration is used when it is positive and finite; otherwise the wall time from
    // start to stop.
    const double duration = recorded > 0 && std::isfinite(recorded) ? recorded : wallDuration;
    const TranscriptRecord record(QUuid::createUuid(), m_platform.clock->now(), text, duration);
    // Until the library holds the text on disk, its recording is all that
    // would survive a crash: it stays, with a note of the record, so that a
    // start after a crash makes the text once, from the library or from it.
    if (recording) {
        recording->noteRecord(record.id);
        // Kept until save puts the history on disk and releases it.
        m_unsavedRecordings.push_back(std::move(recording));
    }
    QList<TranscriptRecord> history = m_history;
    // The history is newest first.
    history.prepend(record);
    setHistory(std::move(history));
}

QCoro::Task<void> AppStore::recoverInterruptedDictations(QStringList folders)
{
    QPointer<AppStore> self(this);
    // Recordings whose record is already in the history are not turned into text again.
    QSet<QUuid> saved;
    for (const TranscriptRecord& record : std::as_const(m_history))
        saved.insert(record.id);
    m_recovery.emplace();
    const CancellationToken cancelled = m_recovery->token();
    // Deleted folders are passed as well, so audio the user deleted with its record is not brought
    // back.
    auto recovering = RecordingRecovery::recover(m_platform, std::move(folders), m_settings.languageIdentifier,
        std::move(saved), QSet<QUuid>(m_deletedRecordingFolders.cbegin(), m_deletedRecordingFolders.cend()), cancelled,
        [self](double done, double duration) {
            // The progress callback may run after the store is gone, hence the check.
            if (self)
                self->showRecoveryProgress(done, duration);
        });
    RecordingRecovery::Outcome outcome = co_await recovering;
    // Cut short by quitting or by the store's end, the recordings stay for
    // the next start.
    if (!self || cancelled.isCancelled())
        co_return;
    m_recovery.reset();
    // Clears the progress status, but only if it is still the one it set.
    endRecoveryProgress();

    // Replaces the list: only this recovery's unrecoverable recordings are named.
    m_unrecoverableRecordings = outcome.unrecoverable;
    for (const RecordingRecovery::Outcome::Kept& kept : outcome.kept)
        m_keptAudio.insert(kept.record, kept.url);
    QList<TranscriptRecord> history = m_history;
    int recovered = 0;
    QStringList unnoted;
    for (RecordingRecovery::Recovered& each : outcome.recovered) {
        // Processed with the current vocabulary, snippets and settings, as a live dictation would
        // be.
        const QString text = TextProcessor::process(each.text, m_vocabulary, m_snippets, m_settings);
        if (text.isEmpty()) {
            each.recording->noteNotRecoverable(QStringLiteral("No words were left."));
            m_unrecoverableRecordings << each.recording->url();
            continue;
        }
        // A new ID, with the time the recording was made rather than now.
        const TranscriptRecord record(QUuid::createUuid(), each.recordedAt, text, each.duration);
        // Without a note of its record, the next start would make the text
        // again: it stays a recording until then.
        if (!each.recording->noteRecord(record.id)) {
            unnoted << each.recording->directory();
            continue;
        }
        // Newest first: before the first record that is older.
        const auto at = std::find_if(history.begin(), history.end(),
            [&](const TranscriptRecord& other) { return other.createdAt < record.createdAt; });
        // For example, with records of 10:00, 9:00 and 8:00, one of 9:30 goes before the 9:00 one.
        history.insert(at, record);
        // Lets save tell a recovered recording that could not be removed apart from a new one.
        m_recoveredRecordings.insert(each.recording->url());
        m_unsavedRecordings.push_back(std::move(each.recording));
        ++recovered;
    }
    if (!unnoted.isEmpty()) {
        setErrorMessage(QStringLiteral("Tovaly cannot write in %1, so it did not recover the dictation there. Let "
                                       "Tovaly write in that folder, or move the folder out of %2.")
                            .arg(unnoted.join(QStringLiteral(", ")), QFileInfo(unnoted.first()).path()));
    }
    if (recovered == 0) {
        // The history is unchanged, but the unrecoverable recordings and any kept audio are new.
        emit changed(); // the recordings that could not be recovered are named now
        co_return;
    }
    setHistory(std::move(history));
    // Saving at once releases the recovered recordings, whose texts are now on disk.
    save();
    const QString notice = recovered == 1
        ? QStringLiteral("Recovered 1 dictation that was interrupted.")
        : QStringLiteral("Recovered %1 dictations that were interrupted.").arg(recovered);
    // A dictation under way keeps its own status until it ends.
    if (m_isBusy || m_startedAt)
        m_pendingRecoveryNotice = notice;
    else
        setStatusMessage(notice);
}

void AppStore::showRecoveryProgress(double done, double duration)
{
    // A shorter recording is recovered in a few seconds.
    constexpr double longRecording = 60;
    // Written with a negation so that a NaN duration is rejected as well. Progress only replaces
    // an empty status or its own earlier progress, never another message, and never during a
    // dictation.
    if (!(duration >= longRecording) || m_isBusy || m_startedAt || m_statusMessage != m_recoveryProgress)
        return;
    // For example, 45 of 90 seconds gives 50; the cap of 99 keeps it from showing 100 before the
    // recovery ends.
    const int percent = std::clamp(int(100 * done / duration), 0, 99);
    m_recoveryProgress = QStringLiteral("Recovering an interrupted dictation: %1% done.").arg(percent);
    setStatusMessage(m_recoveryProgress);
}

void AppStore::endRecoveryProgress()
{
    // The field is always cleared; the status only if it still shows this progress.
    if (std::exchange(m_recoveryProgress, std::nullopt) == m_statusMessage && m_statusMessage)
        setStatusMessage(std::nullopt);
}

void AppStore::toggleRecording()
{
    // A start or finish under way ignores the toggle.
    if (m_isBusy)
        return;
    if (m_startedAt)
        finishInBackground();
    else
        startRecording(false);
}

void AppStore::prepareDictation()
{
    // Asks the platform's recogniser to get the current language ready, when there is a
    // recogniser.
    if (m_platform.speechRecognition)
        m_platform.speechRecognition->prepare(m_settings.languageIdentifier);
}

void AppStore::cancelRecording()
{
    // Refuses while a start or finish runs; those are cancelled by a key release or by shutdown.
    if (m_isBusy)
        return;
    // Cleared first, so the captureEnded that the transcriber's stop queues finds no dictation and
    // returns.
    m_startedAt.reset();
    setHoldState(HoldToTalkState());
    m_transcriber->cancel(false);
    TranscriptDisplay display = m_transcriptDisplay;
    display.reset();
    setTranscriptDisplay(display);
    m_overlay->hide();
    setStatusMessage(QStringLiteral("Dictation cancelled."));
}

void AppStore::shutdown()
{
    // Cleared, as in cancelRecording, so a queued captureEnded does nothing.
    m_startedAt.reset();
    setHoldState(HoldToTalkState());
    if (m_recordingStart)
        m_recordingStart->cancel();
    if (m_overlayPreview)
        m_overlayPreview->cancel();
    if (m_recovery)
        m_recovery->cancel(); // what it has not dealt with stays for the next start
    // Only the first shutdown acts on a finish; a second call finds its token already cancelled.
    if (m_finishing && !m_finishing->shutDown.isCancelled()) {
        m_finishing->shutDown.cancel();
        // A pass that has ended, complete or not, has its text on the way to
        // the finish that quitting cuts short: keep it here (its audio stays
        // until the save below has it on disk). A pass still running is
        // broken off and its audio kept: the next start makes its text.
        // Either way the finish, when it resumes, adds nothing.
        if (m_finishing->awaitingText && m_transcriber->hasFinishedRecording())
            keepFinalText(m_transcriber->transcript(), m_finishing->wallDuration);
    }
    // A recording in progress keeps its audio for recovery.
    m_transcriber->cancel(true);
    m_overlay->hide();
    // The global shortcut is released before the final save.
    m_hotkey->unregister();
    // The audio of a text that this cannot put on disk stays.
    save();
}

void AppStore::previewRecordingIndicator()
{
    if (m_isBusy || isRecording())
        return;
    if (m_overlayPreview)
        m_overlayPreview->cancel();
    m_overlayPreview.emplace();
    m_overlay->playPreview(m_overlayPreview->token());
}

void AppStore::revealRecoveryAudio()
{
    if (const auto path = recoveryAudioPath())
        SystemIntegration::revealFile(m_platform, *path);
}

// Library.

bool AppStore::save()
{
    // With persistence off, or no repository, it never writes and reports failure.
    if (!m_persistenceEnabled || !m_repository)
        return false;
    try {
        // The snapshot holds the current values of every persisted field.
        AppSnapshot snapshot(m_history, m_vocabulary, m_snippets, m_scratchpad, m_settings);
        snapshot.deletedRecordingFolders = m_deletedRecordingFolders;
        m_repository->save(snapshot);
    } catch (const std::exception& error) {
        setErrorMessage(saveFailurePrefix + describeError(error) + unsavedRecordingNote());
        return false;
    }
    // The library is on disk again: an earlier save failure no longer holds.
    if (m_errorMessage && m_errorMessage->startsWith(saveFailurePrefix))
        setErrorMessage(std::nullopt);
    // The texts are safe now: their audio is no longer needed.
    QStringList notRemoved;
    QStringList recoveredNotRemoved;
    // The list is emptied in one step; each recording is then either released, remembered as kept
    // audio, or reported as not removed.
    for (const std::unique_ptr<KeptRecording>& recording : std::exchange(m_unsavedRecordings, {})) {
        // The recovered mark is removed whatever happens next.
        const bool recovered = m_recoveredRecordings.remove(recording->url());
        const bool released = recording->release();
        // An incomplete recording's audio stays on disk and is mapped to its record, so deleting
        // the record later can say where it is.
        if (!recording->isComplete())
            m_keptAudio.insert(recording->record(), recording->url());
        else if (released)
            continue;
        else if (recovered)
            recoveredNotRemoved << recording->location();
        else
            notRemoved << KeptRecording::recordingIn(recording->location());
    }
    // When both lists are non-empty, the second message below replaces this one.
    if (!notRemoved.isEmpty()) {
        setErrorMessage(QStringLiteral("Transcription is complete, but the temporary audio could not be removed: ")
            + notRemoved.join(QStringLiteral(", ")));
    }
    if (!recoveredNotRemoved.isEmpty()) {
        setErrorMessage(QStringLiteral("The recording of a recovered dictation could not be removed. Delete %1 "
                                       "yourself when you no longer need it.")
                            .arg(recoveredNotRemoved.join(QStringLiteral(", "))));
    }
    return true;
}

void AppStore::copyTranscript(const QString& text)
{
    SystemIntegration::copy(m_platform, text);
    setStatusMessage(QStringLiteral("Copied to clipboard."));
}

void AppStore::deleteTranscript(const TranscriptRecord& record)
{
    // The record may be one of the history's own, gone once it is replaced.
    const QUuid id = record.id;
    QList<TranscriptRecord> history = m_history;
    history.removeIf([&](const TranscriptRecord& each) { return each.id == id; });
    setHistory(std::move(history));
    // Remembered before the map entry is erased by the next call, which needs the same map.
    rememberDeletedRecordings({ id });
    sayWhereDeletedAudioStays({ id });
}

void AppStore::clearHistory()
{
    QList<QUuid> deleted;
    for (const TranscriptRecord& record : std::as_const(m_history))
        deleted << record.id;
    setHistory({});
    // What the banner said about the dictations that are gone (their
    // outcome, a copy, an export) no longer holds; a failure and a running
    // dictation's progress stay.
    if (m_statusMessage && !m_statusIsFailure && !m_isBusy && !isRecording())
        setStatusMessage(std::nullopt);
    rememberDeletedRecordings(deleted);
    sayWhereDeletedAudioStays(deleted);
}

void AppStore::rememberDeletedRecordings(const QList<QUuid>& deleted)
{
    const auto remember = [&](const QString& directory) {
        // The folder's name is read as a UUID; a name that is not one gives a null UUID and is
        // skipped.
        const QUuid folder = QUuid::fromString(QFileInfo(directory).fileName());
        // The list gets no duplicates.
        if (!folder.isNull() && !m_deletedRecordingFolders.contains(folder))
            m_deletedRecordingFolders.append(folder);
    };
    for (const QUuid& id : deleted) {
        // Kept audio lies in its dictation folder, so the folder is the file's parent.
        if (const auto found = m_keptAudio.constFind(id); found != m_keptAudio.cend())
            remember(QFileInfo(*found).path());
        // Its text not saved yet: the save to come releases the recording.
        for (const std::unique_ptr<KeptRecording>& recording : m_unsavedRecordings) {
            if (recording->record() == id)
                remember(recording->directory());
        }
    }
}

void AppStore::sayWhereDeletedAudioStays(const QList<QUuid>& deleted)
{
    QStringList kept;
    for (const QUuid& id : deleted) {
        if (const auto found = m_keptAudio.constFind(id); found != m_keptAudio.cend()) {
            kept << *found;
            // Erased, so the record's audio is reported only once.
            m_keptAudio.erase(found);
        }
    }
    if (kept.size() == 1) {
        setStatusMessage(QStringLiteral("The dictation’s audio is still kept at %1. Delete its folder when you no "
                                        "longer need it.")
                             .arg(kept.first()));
    } else if (!kept.isEmpty()) {
        // Several files are reported by their shared root: for a path root/folder/file, the first
        // file's root.
        setStatusMessage(QStringLiteral("The audio of %1 of these dictations is still kept in %2. Delete their "
                                        "folders when you no longer need them.")
                             .arg(kept.size())
                             .arg(QFileInfo(QFileInfo(kept.first()).path()).path()));
    }
}

std::optional<QString> AppStore::saveVocabulary(const VocabularyEntry& entry)
{
    // Returns a message the editor shows, or nothing on success. A phrase that already belongs to
    // another entry is refused first.
    if (const auto phrase = entry.conflictingPhrase(m_vocabulary)) {
        return QStringLiteral("“") + *phrase
            + QStringLiteral("” already belongs to another name. Edit that entry or choose another variant.");
    }
    const QString preferred = entry.preferredText();
    for (const VocabularyEntry& other : std::as_const(m_vocabulary)) {
        // The entry being edited is skipped, so saving it again with the same name is allowed.
        if (other.id != entry.id && UnicodeText::textEqual(other.preferredText(), preferred))
            return QStringLiteral("This preferred name already exists. Edit its entry to add more variants.");
    }
    QList<VocabularyEntry> vocabulary = m_vocabulary;
    const auto existing = std::find_if(
        vocabulary.begin(), vocabulary.end(), [&](const VocabularyEntry& each) { return each.id == entry.id; });
    // An entry with a known ID replaces the old one in place; a new ID is appended at the end.
    if (existing != vocabulary.end())
        *existing = entry;
    else
        vocabulary.append(entry);
    setVocabulary(std::move(vocabulary));
    return std::nullopt;
}

void AppStore::deleteVocabulary(const VocabularyEntry& entry)
{
    QList<VocabularyEntry> vocabulary = m_vocabulary;
    vocabulary.removeIf([&](const VocabularyEntry& each) { return each.id == entry.id; });
    setVocabulary(std::move(vocabulary));
}

void AppStore::deleteSnippet(const Snippet& snippet)
{
    QList<Snippet> snippets = m_snippets;
    snippets.removeIf([&](const Snippet& each) { return each.id == snippet.id; });
    setSnippets(std::move(snippets));
}

QString AppStore::historyExportText(const QList<TranscriptRecord>& history)
{
    QStringList entries;
    entries.reserve(history.size());
    // Each entry is its date line and then the text; entries are separated by a line of three
    // dashes. An empty history gives an empty file.
    for (const TranscriptRecord& record : history)
        entries << exportDateText(record.createdAt) + QLatin1Char('\n') + record.text;
    return entries.join(QStringLiteral("\n\n---\n\n"));
}

QCoro::Task<void> AppStore::exportHistory()
{
    QPointer<AppStore> self(this);
    // A path is chosen first, with a default file name.
    const std::optional<QString> path
        = co_await m_platform.savePanel->chooseTextFile(QStringLiteral("Tovaly History.txt"));
    if (!self || !path)
        co_return;
    // Written whole to a temporary file that then replaces the target, so a
    // failed export leaves an existing file as it was.
    QSaveFile file(*path);
    const QByteArray bytes = historyExportText(m_history).toUtf8();
    // A short write counts as a failure, and commit replaces the target only when everything
    // before it succeeded.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        setStatusMessage(QStringLiteral("History exported."));
        co_return;
    }
    setErrorMessage(QStringLiteral("Export failed: ") + file.errorString());
}

// Permissions and the walkthrough.

void AppStore::refreshPermissions()
{
    // Each of the four signals is emitted on every call, whether or not the value changed.
    assign(m_microphoneGranted, m_platform.microphoneAuthorization->status() == AuthorizationStatus::authorized,
        &AppStore::microphoneGrantedChanged);
    assign(m_speechGranted, m_platform.speechAuthorization->status() == AuthorizationStatus::authorized,
        &AppStore::speechGrantedChanged);
    assign(m_accessibilityGranted, SystemIntegration::accessibilityGranted(m_platform),
        &AppStore::accessibilityGrantedChanged);
    assign(m_speechPermissionText, ::speechPermissionText(m_platform.speechAuthorization->status()),
        &AppStore::speechPermissionTextChanged);
}

QCoro::Task<void> AppStore::requestMicrophoneAccess()
{
    // Both requests share requestAccess, which chooses by pane.
    return requestAccess(SystemIntegration::PrivacyPane::microphone);
}

QCoro::Task<void> AppStore::requestSpeechAccess()
{
    return requestAccess(SystemIntegration::PrivacyPane::speech);
}

QCoro::Task<void> AppStore::requestAccess(SystemIntegration::PrivacyPane pane)
{
    QPointer<AppStore> self(this);
    const bool microphone = pane == SystemIntegration::PrivacyPane::microphone;
    const AuthorizationStatus status
        = microphone ? m_platform.microphoneAuthorization->status() : m_platform.speechAuthorization->status();
    // Only an undetermined permission is asked for. A denied one opens the system settings. A
    // granted one just refreshes.
    if (status == AuthorizationStatus::notDetermined) {
        if (microphone) {
            auto asking = m_platform.microphoneAuthorization->requestAccess();
            co_await asking;
        } else {
            auto asking = m_platform.speechAuthorization->requestAuthorization();
            co_await asking;
        }
        // The store may have gone during the request.
        if (!self)
            co_return;
    } else if (!(microphone ? m_microphoneGranted : m_speechGranted)) {
        SystemIntegration::openPrivacySettings(m_platform, pane);
    }
    refreshPermissions();
}

void AppStore::requestAccessibility()
{
    SystemIntegration::requestAccessibility(m_platform);
    refreshPermissions();
}

void AppStore::presentSetup(SetupStep step)
{
    // The step is set before the setup is marked as shown, so a view that appears on the flag sees
    // the right step.
    setSetupStep(step);
    setSetupPresented(true);
    emit setupRequested();
}

void AppStore::showSetupGuide(SetupStep step)
{
    // The guide never opens over a start, a finish or a running recording.
    if (m_isBusy || isRecording())
        return;
    refreshPermissions();
    presentSetup(step);
}

void AppStore::finishSetup()
{
    // Marks the first-launch setup as done in the settings, so the constructor does not show it
    // next time.
    FirstLaunchSetup::complete(m_firstLaunchSettings);
    setSetupPresented(false);
}

QString AppStore::recordDateText(const QDateTime& createdAt)
{
    // The same formatting as the export, so a record shows the same date in the window and in the
    // file.
    return exportDateText(createdAt);
}

std::unique_ptr<ClockTimer> AppStore::createTimer() const
{
    return m_platform.clock->createTimer();
}

namespace {

std::optional<SystemIntegration::PrivacyPane> privacyPane(SetupStep step)
{
    using Pane = SystemIntegration::PrivacyPane;
    // Only the three permission steps have a privacy pane; welcome and practice give none.
    switch (step) {
    case SetupStep::microphone:
        return Pane::microphone;
    case SetupStep::speech:
        return Pane::speech;
    case SetupStep::accessibility:
        return Pane::accessibility;
    case SetupStep::welcome:
    case SetupStep::practice:
        break;
    }
    return std::nullopt;
}

} // namespace

bool AppStore::hasPrivacySettings(SetupStep step) const
{
    const auto pane = privacyPane(step);
    // False when the step has no pane or the platform lacks that pane.
    return pane && m_platform.settingsPanes->hasPrivacyPane(*pane);
}

bool AppStore::openPrivacySettings(SetupStep step) const
{
    const auto pane = privacyPane(step);
    return pane && SystemIntegration::openPrivacySettings(m_platform, *pane);
}

void AppStore::revealApplication() const
{
    SystemIntegration::revealFile(m_platform, QCoreApplication::applicationFilePath());
}

QString AppStore::pasteUnavailableReason() const
{
    // Empty while accessibility is granted; otherwise the same reason pasteFallbackHint gives for
    // an unavailable paste.
    return SystemIntegration::accessibilityGranted(m_platform) ? QString() : unavailableReason(*m_platform.accessibility);
}
