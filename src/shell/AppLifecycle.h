#pragma once

class QApplication;

// What the application does for itself at launch: it shows its own icon for
// the running application, draws its scroll bars in its own colours and keeps
// running when its last window closes, so that the tray menu and the hot key
// stay.
class AppLifecycle {
public:
    // Sets the application's icon from the compiled-in artwork (when the
    // artwork cannot be read, the icon stays as it was), installs the
    // application's style and stops the application from quitting with its
    // last window.
    void applicationStarted(QApplication& application);
    // Closing the main window never quits.
    static bool quitOnLastWindowClosed() { return false; }
};
