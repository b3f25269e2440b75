#pragma once

#include "shell/SetupSheet.h"

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <functional>

class AppStore;
class ContentView;
class QAction;

// The main window "Tovaly": the content view, the File menu with the command
// that starts or finishes a dictation, and the setup sheet shown over it
// while the store asks for the walkthrough. It is deleted when closed; the
// application keeps running and can open a new one, which starts on Home.
// While it exists it also calls the store's shutdown() when the application
// is about to quit and refreshPermissions() whenever the application becomes
// active.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Makes the walkthrough shown in the setup sheet, with the sheet as its
    // parent. Without one, no sheet is shown.
    using SetupContent = std::function<QWidget*(AppStore& store, QWidget* parent)>;

    MainWindow(AppStore& store, SetupContent setupContent, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_content; }
    // File ▸ Start Dictation / Finish Dictation.
    QAction* dictationAction() const { return m_dictation; }
    // The setup sheet while it is shown, else null.
    SetupSheet* setupSheet() const { return m_sheet; }

    // The content's size when the window opens, and its smallest.
    static constexpr int defaultWidth = 1120;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumWidth = 950;
    static constexpr int minimumHeight = 650;
    // The room the window manager's frame takes around the window until it
    // tells: a title bar and thin borders.
    static constexpr QMargins assumedFrame { 4, 32, 4, 4 };

    // Fits the window's smallest and opening sizes into `area`, the room a
    // screen leaves for windows (without its panels), less the frame: on a
    // small or scaled screen the whole window, title bar included, stays
    // on it, and the pages scroll instead. `opening` also resizes the window.
    void fitInto(const QRect& area, bool opening);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void showDictationCommand();
    void showSetupSheet();
    void fitToScreen(bool opening);

    AppStore& m_store;
    SetupContent m_setupContent;
    ContentView* m_content;
    QAction* m_dictation = nullptr;
    QPointer<SetupSheet> m_sheet;
    bool m_watchesScreen = false;
};
