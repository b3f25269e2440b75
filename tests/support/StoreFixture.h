#pragma once

#include "FakeDesktop.h"
#include "FileFedAudioEngine.h"
#include "HeldAuthorization.h"
#include "ScriptedSavePanel.h"
#include "ScriptedSpeechRecognition.h"
#include "ScriptedWholeFileTranscription.h"
#include "StoppableFolderFiles.h"
#include "TestAudioFiles.h"
#include "app/AppStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A store over the doubles, with its library, first-launch flag and
// recordings in a temporary folder.
//
// The desktop: this application is process 1000; another application
// (process 42, window 4200) is in front with its text field (window 4201)
// focused, and Accessibility is granted. Both permissions are granted and
// their requests answer at once. The microphone plays ten seconds of audio.
// The final pass transcribes the recording in pieces; each piece's
// recognition answers `pieceText` (or fails with `pieceError`, after the
// words of `pieceText`).
class StoreFixture : public ::testing::Test {
public:
    StoreFixture();
    ~StoreFixture() override;

    void makeStore();
    AppStore& store() { return *m_store; }
    void destroyStore() { m_store.reset(); }

    QString libraryPath() const;
    QString recoveryRoot() const;
    void writeLibrary(const QByteArray& content) const;
    QByteArray readLibrary() const;
    bool libraryExists() const;
    void removeLibrary() const;

    // Runs queued work and lets background jobs report back until `done`
    // holds; answers whether it does.
    bool runUntil(const std::function<bool()>& done);
    // As runUntil, moving the clock on in small steps while the store is busy
    // (the paste waits), until it is idle.
    bool runUntilIdle();
    // Runs until the final pass has asked for the recording's text.
    bool runUntilTheFinalPassRuns();

    // The hot key goes down and the recording starts (answers whether it runs).
    bool pressHotkey();
    void releaseHotkey();
    // The record button; the start or the finish runs to its end.
    void clickRecord();
    // Delivers `blocks` blocks of the microphone's audio.
    void capture(int blocks = 8);
    // The live recognition shows these words.
    void showLiveText(const QString& text);
    // Press, capture, release with the pieces answering `text`.
    void dictateWithHotkey(const QString& text);
    void dictateWithButton(const QString& text);

    std::shared_ptr<ScriptedSpeechTask> liveTask() const;
    static QList<SpeechTranscription::Word> words(const QString& text);

    QTemporaryDir m_temp;
    FakeDesktop desktop;
    FileFedAudioEngine engine;
    TestAudioFiles audioFiles;
    HeldMicrophoneAuthorization microphone;
    HeldSpeechAuthorization speech;
    ScriptedSpeechRecognition recognition;
    ScriptedWholeFileTranscription wholeFile;
    ScriptedSavePanel savePanel;
    StoppableFolderFiles folderFiles;
    std::unique_ptr<QSettings> firstLaunch;
    Platform platform;

    QString pieceText;
    std::optional<QString> pieceError;
    // Pieces answer only when the test pushes their result.
    bool holdPieces = false;

    static const RunningApplication otherApp;
    static const AccessibilityElement otherField;

private:
    std::unique_ptr<AppStore> m_store;
};

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
