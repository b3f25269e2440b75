// Tovaly: push-to-talk dictation for the Linux desktop.
#include "app/AppStore.h"
#include "app/shell/AppLifecycle.h"
#include "app/shell/TerminationSignals.h"
#include "app/shell/TovalyApp.h"
#include "core/LocalRepository.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/audio/linux/LinuxMicrophoneAuthorization.h"
#include "platform/audio/linux/PulseAudioEngine.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/desktop/linux/LinuxDesktop.h"
#include "platform/files/linux/FileDialogSavePanel.h"
#include "platform/speech/linux/LinuxSpeechAuthorization.h"
#include "platform/speech/linux/PocketSphinxSpeech.h"
#include "views/IndicatorWindow.h"
#include "views/OnboardingView.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovaly"));
    QApplication::setApplicationName(QStringLiteral("Tovaly"));
    QApplication::setDesktopFileName(QStringLiteral("tovaly"));
    // A logout or Ctrl+C quits the normal way, so the store's shutdown runs.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &application,
        &TovalyApp::terminateApplication);
    AppLifecycle lifecycle;
    lifecycle.applicationDidFinishLaunching(application);

    // The real platform pieces, made once and kept for the whole run.
    SystemClock clock;
    PulseAudioEngine audioEngine;
    SndfileAudioFiles audioFiles;
    LinuxMicrophoneAuthorization microphoneAuthorization;
    LinuxSpeechAuthorization speechAuthorization;
    PocketSphinxSpeech speech;
    // The desktop gets a factory rather than a window, so each call makes a fresh indicator
    // window.
    LinuxDesktop desktop([] { return std::make_unique<IndicatorWindow>(); });
    FileDialogSavePanel savePanel;

    Platform platform;
    platform.clock = &clock;
    platform.audioEngine = &audioEngine;
    platform.audioFiles = &audioFiles;
    platform.microphoneAuthorization = &microphoneAuthorization;
    platform.speechAuthorization = &speechAuthorization;
    platform.speechRecognition = &speech;
    // The one speech engine serves both the live recognition during a dictation and the
    // transcription of whole recorded files.
    platform.wholeFileTranscription = &speech;
    platform.savePanel = &savePanel;
    // The store copies the platform when it is made, so the desktop must fill in its pieces here,
    // before the store is constructed, or the store's copy would lack them.
    desktop.install(platform);

    QSettings firstLaunch(QStringLiteral("Tovaly"), QStringLiteral("Tovaly"));
    // The store is declared after the platform pieces, so it is destroyed before them and they
    // outlive it, as its constructor requires; that constructor does all start-up work and never
    // throws.
    AppStore store(platform, &LocalRepository::applicationDefault, firstLaunch);

    TovalyApp::Options options;
    // Capturing the platform by reference holds because it lives until main returns; the
    // walkthrough page is made only when the sheet asks for it.
    options.setupContent
        = [&platform](AppStore& store, QWidget* parent) { return new OnboardingView(store, platform, parent); };
    TovalyApp app(store, options);
    app.start();
    // When the event loop ends, the locals go in reverse order: the app first, then the store,
    // then the platform pieces.
    return application.exec();
}
