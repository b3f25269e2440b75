#pragma once

#include "shell/MainWindow.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class AppStore;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The application's windows and tray: the one main window (made anew when it
// was closed) and the tray icon with its menu, which stays for the whole run.
// The tray menu opens the window, starts, finishes and cancels dictations and
// quits; the window also comes to the front whenever the store asks for the
// setup walkthrough. The menu and its actions exist even where the desktop
// has no tray to show them in.
class TovalyApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The walkthrough shown in the main window's setup sheet.
        MainWindow::SetupContent setupContent;
        // Whether the desktop shows tray icons; by default asks Qt.
        std::function<bool()> isTrayAvailable;
        // Ends the application; by default terminateApplication().
        std::function<void()> terminate;
    };

    TovalyApp(AppStore& store, Options options = {}, QObject* parent = nullptr);
    ~TovalyApp() override;

    // Shows the tray icon (where there is a tray) and opens the main window;
    // then has the store get dictation ready.
    void start();
    // Opens the main window anew when it was closed, else brings it to the
    // front, and activates it.
    void openWindow();
    // The tray's Quit: the store's shutdown, then the application ends.
    void quit();
    // Ends the main loop at once. Unlike QCoreApplication::quit(), it does not
    // first ask the windows to close, which the setup sheet would refuse.
    static void terminateApplication();

    MainWindow* mainWindow() const { return m_window; }

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_menu; }
    QAction* openAction() const { return m_open; }
    QAction* dictationAction() const { return m_dictation; }
    QAction* cancelAction() const { return m_cancel; }
    QAction* shortcutHintAction() const { return m_hint; }
    QAction* quitAction() const { return m_quit; }
    // The symbol of the tray icon: "waveform.circle.fill" while recording, else "waveform".
    QString trayIconName() const { return m_trayIconName; }
    // The tray's icons, each on a ground of its own so that it shows on light
    // and dark panels alike.
    static QIcon idleTrayIcon();
    static QIcon recordingTrayIcon();
    // The name of the application's icon in icon themes.
    static constexpr const char* applicationIconName = "tovaly";

private:
    void buildMenu();
    void showState();
    void windowClosed();

    AppStore& m_store;
    Options m_options;
    QPointer<MainWindow> m_window;
    QMenu* m_menu;
    QSystemTrayIcon* m_tray;
    QAction* m_open = nullptr;
    QAction* m_dictation = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_hint = nullptr;
    QAction* m_quit = nullptr;
    QString m_trayIconName;
};
