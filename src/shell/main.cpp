// Tovaly: push-to-talk dictation for the Linux desktop.
#include "app/AppStore.h"
#include "core/LocalRepository.h"
#include "engine/PocketSphinxSpeech.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Platform.h"
#include "platform/audio/linux/LinuxMicrophoneAuthorization.h"
#include "platform/audio/linux/PulseAudioEngine.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/desktop/linux/LinuxDesktop.h"
#include "platform/files/linux/FileDialogSavePanel.h"
#include "platform/speech/linux/LinuxSpeechAuthorization.h"
#include "shell/AppLifecycle.h"
#include "shell/CommandLine.h"
#include "shell/SingleInstance.h"
#include "shell/StoreLog.h"
#include "shell/TerminationSignals.h"
#include "shell/TovalyApp.h"
#include "views/IndicatorWindow.h"
#include "views/OnboardingView.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <memory>

namespace {

// The folder of the library file, or nothing when it cannot be found (the
// store then reports that).
QString libraryFolder()
{
    try {
        return QFileInfo(LocalRepository::applicationDefault().filePath()).absolutePath();
    } catch (const TovalyError& error) {
        qCWarning(tovalyApp).noquote() << error.description();
        return {};
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tovaly"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovaly"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVALY_VERSION));
    // --help and --version need no display.
    if (const std::optional<int> status = CommandLine::answerWithoutDisplay(argc, argv))
        return *status;

    // The shortcut and the paste are X11's: in a Wayland session Tovaly runs
    // on XWayland where there is one, else on Wayland itself, and says what
    // it cannot do there. An explicit choice of platform is kept, and the
    // programs Tovaly starts (settings pages) get the environment it was given.
    const bool choosePlatform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (choosePlatform)
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QApplication application(argc, argv);
    if (choosePlatform)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setDesktopFileName(QStringLiteral("tovaly"));
    CommandLine::check(application);
    qCInfo(tovalyApp) << "Tovaly" << QCoreApplication::applicationVersion() << "on the Qt platform"
                      << QGuiApplication::platformName();

    // One copy per user: a later launch shows the running copy's window.
    std::unique_ptr<SingleInstance> instance;
    if (const QString folder = libraryFolder(); !folder.isEmpty()) {
        instance = std::make_unique<SingleInstance>(folder);
        switch (instance->claim()) {
        case SingleInstance::Claim::primary:
            break;
        case SingleInstance::Claim::handedOver:
            return 0;
        case SingleInstance::Claim::notAnswered:
            std::fprintf(stderr, "Tovaly is already running but did not answer: its window could not be shown.\n");
            return 1;
        case SingleInstance::Claim::libraryInUse:
            std::fprintf(
                stderr, "Tovaly is already running with the library in %s.\n", folder.toLocal8Bit().constData());
            return 0;
        }
    }

    // A logout or Ctrl+C quits the normal way, so the store's shutdown runs.
    TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &TerminationSignals::terminationRequested, &application, &TovalyApp::terminateApplication);
    AppLifecycle lifecycle;
    lifecycle.applicationStarted(application);

    // The real platform pieces, made once and kept for the whole run.
    SystemClock clock;
    PulseAudioEngine audioEngine;
    SndfileAudioFiles audioFiles;
    LinuxMicrophoneAuthorization microphoneAuthorization;
    LinuxSpeechAuthorization speechAuthorization;
    PocketSphinxSpeech speech(audioFiles);
    LinuxDesktop desktop([] { return std::make_unique<IndicatorWindow>(); });
    FileDialogSavePanel savePanel;

    Platform platform;
    platform.clock = &clock;
    platform.audioEngine = &audioEngine;
    platform.audioFiles = &audioFiles;
    platform.microphoneAuthorization = &microphoneAuthorization;
    platform.speechAuthorization = &speechAuthorization;
    platform.speechRecognition = &speech;
    platform.wholeFileTranscription = &speech;
    platform.savePanel = &savePanel;
    desktop.install(platform);

    QSettings firstLaunch(QStringLiteral("Tovaly"), QStringLiteral("Tovaly"));
    AppStore store(platform, &LocalRepository::applicationDefault, firstLaunch);
    StoreLog storeLog(store);

    TovalyApp::Options options;
    options.setupContent
        = [](AppStore& store, QWidget* parent) { return new OnboardingView(store, parent); };
    TovalyApp app(store, options);
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::activationRequested, &app, &TovalyApp::openWindow);
    app.start();
    return application.exec();
}
