#pragma once

#include "core/CancellationToken.h"
#include "core/HoldToTalkState.h"
#include "core/LocalRepository.h"
#include "core/Models.h"
#include "core/SetupStep.h"
#include "core/TranscriptDisplay.h"
#include "core/VocabularyEntry.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/desktop/RunningApplication.h"
#include "services/AudioRecording.h"
#include "services/HotkeyController.h"
#include "services/KeptRecording.h"
#include "services/RecordingOverlay.h"
#include "services/SystemIntegration.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class ClockTimer;
class QSettings;
class SpeechTranscriber;

// The one object that holds the application's state for the whole run. The
// main window, its pages, the setup sheet and the tray menu read its
// properties, bind some of them and call its operations; it runs every
// dictation from the hot key, a button or a menu item to the history, the
// clipboard and the paste, edits and saves the library and handles the
// permissions and the setup walkthrough.
//
// Every property has its own change signal, emitted on every assignment,
// also when the value does not change. changed() follows every one of them
// and every change of the speech transcriber, so a view that shows the
// derived values (isRecording, displayedTranscript, audioLevel, ...) listens
// to changed() alone. Main thread only.
class AppStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TranscriptRecord> history READ history NOTIFY historyChanged)
    Q_PROPERTY(QList<VocabularyEntry> vocabulary READ vocabulary NOTIFY vocabularyChanged)
    Q_PROPERTY(QList<Snippet> snippets READ snippets WRITE setSnippets NOTIFY snippetsChanged)
    Q_PROPERTY(QString scratchpad READ scratchpad WRITE setScratchpad NOTIFY scratchpadChanged)
    Q_PROPERTY(AppSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(
        std::optional<QString> statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isSetupPresented READ isSetupPresented WRITE setSetupPresented NOTIFY isSetupPresentedChanged)
    Q_PROPERTY(SetupStep setupStep READ setupStep WRITE setSetupStep NOTIFY setupStepChanged)
    Q_PROPERTY(bool microphoneGranted READ microphoneGranted NOTIFY microphoneGrantedChanged)
    Q_PROPERTY(bool speechGranted READ speechGranted NOTIFY speechGrantedChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(QString speechPermissionText READ speechPermissionText NOTIFY speechPermissionTextChanged)
    Q_PROPERTY(HoldToTalkState holdState READ holdState NOTIFY holdStateChanged)
    Q_PROPERTY(TranscriptDisplay transcriptDisplay READ transcriptDisplay NOTIFY transcriptDisplayChanged)

    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool isHoldingToTalk READ isHoldingToTalk NOTIFY changed)
    Q_PROPERTY(QString displayedTranscript READ displayedTranscript NOTIFY changed)
    Q_PROPERTY(bool hasCompletedTranscript READ hasCompletedTranscript NOTIFY changed)
    Q_PROPERTY(double audioLevel READ audioLevel NOTIFY changed)
    Q_PROPERTY(std::optional<QString> recoveryAudioPath READ recoveryAudioPath NOTIFY changed)
    Q_PROPERTY(int totalWords READ totalWords NOTIFY changed)
    Q_PROPERTY(double totalDuration READ totalDuration NOTIFY changed)

public:
    // Makes the library's repository; may throw (a TovalyError) when the
    // library's location cannot be found. main passes LocalRepository::applicationDefault.
    using RepositoryFactory = std::function<LocalRepository()>;

    // Does all start-up work: the first values (the walkthrough is shown
    // unless the first-launch flag in `firstLaunchSettings` is set), the
    // transcriber, hot-key controller and indicator, the library load (a
    // failure disables saving for the rest of the run and is shown as the
    // error), the front application, the watches on application activation
    // and on the transcriber, the autosave, the hot key (a failure becomes
    // the status), the quit hook and a first permission refresh. Never throws.
    // Each dictation's audio gets a folder of its own in `recoveryRoot`.
    // Once the library has loaded (and saving is on), the recordings that
    // earlier runs left there are transcribed in the background and their
    // texts added to the history (see RecordingRecovery).
    // `platform`'s pieces and `firstLaunchSettings` outlive the store.
    AppStore(const Platform& platform, const RepositoryFactory& makeRepository, QSettings& firstLaunchSettings,
        const QString& recoveryRoot = AudioRecording::defaultRecoveryRoot(), QObject* parent = nullptr);
    ~AppStore() override;

    // Published properties.
    const QList<TranscriptRecord>& history() const { return m_history; }
    const QList<VocabularyEntry>& vocabulary() const { return m_vocabulary; }
    const QList<Snippet>& snippets() const { return m_snippets; }
    void setSnippets(QList<Snippet> snippets);
    const QString& scratchpad() const { return m_scratchpad; }
    void setScratchpad(QString scratchpad);
    const AppSettings& settings() const { return m_settings; }
    void setSettings(AppSettings settings);
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    void setStatusMessage(std::optional<QString> message);
    // Whether the status reports something that failed (the hot key could not
    // be registered) rather than something done; the banner shows it as such.
    bool isStatusFailure() const { return m_statusIsFailure; }
    // Whether Ctrl+Alt+Space works: false when it could not be registered,
    // and dictations start only from the windows and the tray menu.
    bool isHotkeyRegistered() const { return m_hotkey->isRegistered(); }
    // Whether speech recognition for the language of `identifier` (a stored
    // language identifier such as "fr-FR") is installed on this computer.
    bool isLanguageInstalled(const QString& identifier) const;
    // False when the library could not be loaded: nothing is saved this run.
    bool isSavingEnabled() const { return m_persistenceEnabled; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    bool isBusy() const { return m_isBusy; }
    bool isSetupPresented() const { return m_isSetupPresented; }
    void setSetupPresented(bool presented);
    SetupStep setupStep() const { return m_setupStep; }
    void setSetupStep(SetupStep step);
    bool microphoneGranted() const { return m_microphoneGranted; }
    bool speechGranted() const { return m_speechGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    const QString& speechPermissionText() const { return m_speechPermissionText; }
    const HoldToTalkState& holdState() const { return m_holdState; }
    const TranscriptDisplay& transcriptDisplay() const { return m_transcriptDisplay; }

    // Derived values, computed on every read.
    // The transcriber records, or a hot-key recording runs whose capture
    // stopped by itself while the keys are still held.
    bool isRecording() const;
    bool isHoldingToTalk() const { return m_holdState.isHeld(); }
    QString displayedTranscript() const;
    bool hasCompletedTranscript() const { return m_transcriptDisplay.hasFinalText(); }
    double audioLevel() const;
    // A kept recording, as a file path: that of the last dictation that
    // could not be confirmed complete (or was stopped by quitting), else the
    // newest one whose text is not on disk yet, else the newest one left by
    // an earlier run whose text could not be recovered.
    std::optional<QString> recoveryAudioPath() const;
    int totalWords() const;
    double totalDuration() const;

    // Dictation.
    // The record button, the menu command and the tray menu: starts a button
    // dictation, or finishes the running recording. Ignored while busy.
    void toggleRecording();
    // Ends the running recording and deletes its audio. Ignored while busy.
    void cancelRecording();
    // Gets speech recognition in the dictation language ready in the
    // background (the main window calls it once it shows), so that the first
    // dictation is as quick as the next ones.
    void prepareDictation();
    // At quit: stops everything (a recording, or a final pass still running,
    // keeps its audio, which the next start turns into text; the text of a
    // final pass that has ended but not reached the history yet goes into
    // it), hides the indicator, lets the hot key go and saves the library.
    // The audio of a dictation whose text is then still not on disk stays.
    // Safe to call any number of times.
    void shutdown();
    // Shows the indicator with made-up levels for a few seconds. Ignored while
    // busy or recording; a second call starts it over.
    void previewRecordingIndicator();
    // Shows the kept recording in the file manager, if there is one.
    void revealRecoveryAudio();

    // Library.
    // Writes the library now (nothing while saving is disabled) and answers
    // whether it is on disk. A failure is shown as the error; a later success
    // clears it. A success also lets go of the recordings of the dictations
    // whose texts were waiting for it.
    bool save();
    void copyTranscript(const QString& text);
    void deleteTranscript(const TranscriptRecord& record);
    void clearHistory();
    // Stores the entry (replacing the one with its id, else appended), or
    // answers why not, for the editor to show.
    std::optional<QString> saveVocabulary(const VocabularyEntry& entry);
    void deleteVocabulary(const VocabularyEntry& entry);
    void deleteSnippet(const Snippet& snippet);
    // Asks for a file and writes the history into it as plain text.
    QCoro::Task<void> exportHistory();

    // Permissions and the walkthrough.
    void refreshPermissions();
    // Asks for the permission the first time; later, while it is missing,
    // opens its privacy settings. Refreshes the permission states at the end.
    QCoro::Task<void> requestMicrophoneAccess();
    QCoro::Task<void> requestSpeechAccess();
    void requestAccessibility();
    // Opens the walkthrough at `step`. Ignored while busy or recording.
    void showSetupGuide(SetupStep step = SetupStep::welcome);
    // Stores the first-launch flag and closes the walkthrough.
    void finishSetup();

    // The history as the exported file holds it: each record's date and time
    // in the user's locale and time zone, a line feed and its text, the
    // records joined by an empty line, "---" and an empty line.
    static QString historyExportText(const QList<TranscriptRecord>& history);
    // A record's date and time as the export writes it (and the pages show it).
    static QString recordDateText(const QDateTime& createdAt);

signals:
    void historyChanged();
    void vocabularyChanged();
    void snippetsChanged();
    void scratchpadChanged();
    void settingsChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void isBusyChanged();
    void isSetupPresentedChanged();
    void setupStepChanged();
    void microphoneGrantedChanged();
    void speechGrantedChanged();
    void accessibilityGrantedChanged();
    void speechPermissionTextChanged();
    void holdStateChanged();
    void transcriptDisplayChanged();

    // After any of the signals above, and after every change of the speech
    // transcriber (its level and live text among them).
    void changed();
    // The walkthrough was opened (or moved to another step); the tray menu
    // brings the main window back so that it is seen.
    void setupRequested();

private:
    // Microphone or speech: asks for the permission the first time, later
    // opens its privacy settings while it is missing.
    QCoro::Task<void> requestAccess(SystemIntegration::PrivacyPane pane);
    void loadLibrary(const RepositoryFactory& makeRepository);
    void watchApplications();
    void relayTranscriber();
    void scheduleAutosave();
    void registerHotkey();
    void transcriberRecordingChanged();
    void captureEnded();

    void beginHoldToTalk();
    void endHoldToTalk();
    void startRecording(bool holdToTalk);
    QCoro::Task<void> runStartTask(bool holdToTalk, CancellationToken cancelled);
    QCoro::Task<void> finishRecording();
    void finishInBackground();
    // Cleans the final text and keeps it (keepText()).
    void keepFinalText(const QString& raw, double wallDuration);
    // Shows the cleaned final text and, unless it is empty, puts its record
    // at the front of the history. The recording that the transcriber hands
    // over goes at once when its transcription was complete and there is no
    // text to keep; else it is kept until a save has the text on disk.
    void keepText(const QString& text, double wallDuration);
    QCoro::Task<void> recoverInterruptedDictations(QStringList folders);
    // Says how far the recovery of a long recording has got, in the place of
    // no other status (a dictation's, or one dismissed, is left alone).
    void showRecoveryProgress(double done, double duration);
    // Takes the recovery's progress off the banner, if it is still there.
    void endRecoveryProgress();
    // Names where the newest recording whose text is not saved is kept.
    QString unsavedRecordingNote() const;
    // Notes in the library the folders of the audio kept for the `deleted`
    // records, so that no later start takes them for texts that were lost,
    // whatever the folders' own notes say.
    void rememberDeletedRecordings(const QList<QUuid>& deleted);
    // Says where the kept audio of deleted records stays.
    void sayWhereDeletedAudioStays(const QList<QUuid>& deleted);
    void presentSetup(SetupStep step);

    // What the banner says when a dictation clears its error: nothing, or the
    // warning that saving is disabled, which stays until the next run.
    void clearErrorMessage();
    // Sets the status to a failure that is not the outcome of an operation.
    void setFailureStatus(const QString& message);
    void setHistory(QList<TranscriptRecord> history);
    void setVocabulary(QList<VocabularyEntry> vocabulary);
    void setBusy(bool busy);
    void setHoldState(HoldToTalkState state);
    void setTranscriptDisplay(TranscriptDisplay display);
    template <typename T> void assign(T& field, T value, void (AppStore::*signal)());

    Platform m_platform;
    QSettings& m_firstLaunchSettings;

    // Published.
    QList<TranscriptRecord> m_history;
    QList<VocabularyEntry> m_vocabulary;
    QList<Snippet> m_snippets;
    QString m_scratchpad;
    AppSettings m_settings;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_errorMessage;
    bool m_statusIsFailure = false;
    // The error says that the chosen language's recognition is not installed.
    bool m_errorIsMissingLanguage = false;
    bool m_isBusy = false;
    bool m_isSetupPresented = true;
    SetupStep m_setupStep = SetupStep::welcome;
    bool m_microphoneGranted = false;
    bool m_speechGranted = false;
    bool m_accessibilityGranted = false;
    QString m_speechPermissionText;
    HoldToTalkState m_holdState;
    TranscriptDisplay m_transcriptDisplay;

    // Private.
    std::unique_ptr<SpeechTranscriber> m_transcriber;
    std::unique_ptr<HotkeyController> m_hotkey;
    std::unique_ptr<RecordingOverlay> m_overlay;
    std::optional<CancellationSource> m_overlayPreview;
    std::optional<LocalRepository> m_repository;
    std::optional<QDateTime> m_startedAt;
    std::optional<RunningApplication> m_lastExternalApp;
    std::optional<SystemIntegration::PasteDestination> m_recordingTarget;
    bool m_recordingShouldPaste = false;
    // Cancels the pending start task; kept until the task ends itself.
    std::optional<CancellationSource> m_recordingStart;
    // The finish under way. Shutdown cancels it: a finish that then resumes
    // records nothing and pastes nothing.
    struct Finishing {
        CancellationSource shutDown;
        double wallDuration = 0;
        // Until the final text reaches the finish.
        bool awaitingText = true;
    };
    std::optional<Finishing> m_finishing;
    // The recordings of the dictations whose texts are in the history but
    // not on disk yet, oldest first: named when a save fails and released by
    // the save that succeeds. One that is never released stays on disk, and
    // the next start recovers its text.
    std::vector<std::unique_ptr<KeptRecording>> m_unsavedRecordings;
    // The recovery of earlier runs' recordings while it runs, and the
    // recordings it could not turn into text.
    std::optional<CancellationSource> m_recovery;
    QStringList m_unrecoverableRecordings;
    // Which of the unsaved recordings the recovery made: their removal that
    // fails is said in its own words.
    QSet<QString> m_recoveredRecordings;
    // The audio kept for the incomplete texts in the history, by record: a
    // deletion of such a record says where its audio stays.
    QHash<QUuid, QString> m_keptAudio;
    // The recovery folders whose records were deleted while their audio
    // stayed, saved with the library (AppSnapshot::deletedRecordingFolders);
    // a folder that is gone is forgotten at the next start.
    QList<QUuid> m_deletedRecordingFolders;
    // The recovery's message while a dictation is under way, for its end.
    std::optional<QString> m_pendingRecoveryNotice;
    // The recovery's progress as the status shows it, while it does.
    std::optional<QString> m_recoveryProgress;
    bool m_persistenceEnabled = true;
    std::optional<QString> m_loadFailureMessage;
    std::unique_ptr<ClockTimer> m_autosaveTimer;
    bool m_lastTranscriberRecording = false;

public:
    // What the walkthrough reaches of the desktop, through the store.
    // A timer on the platform's clock.
    std::unique_ptr<ClockTimer> createTimer() const;
    // Whether the desktop has a settings page for the permission of `step`.
    bool hasPrivacySettings(SetupStep step) const;
    // Opens the desktop's settings page for the permission of `step`. False on
    // the welcome and practice steps, and when the desktop has no such page.
    bool openPrivacySettings(SetupStep step) const;
    // Shows this program's file in the file manager.
    void revealApplication() const;
    // Why automatic paste is not possible on this desktop, as the end of a
    // sentence ("this X server has no XTEST extension, …"); empty when it is.
    QString pasteUnavailableReason() const;
};
