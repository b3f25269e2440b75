/*
 * Builds the main window around the content view and keeps it in step with the store: the
 * dictation command follows each store change, and the setup sheet opens when the store asks.
 * Sizing goes through fitToScreen, which passes the current screen's free area to fitInto. The
 * sheet is tried on the store's signal, after each show and after each expose, and
 * showSetupSheet's guards keep it to one sheet.
 */
#include "shell/MainWindow.h"

#include "app/AppStore.h"
#include "shell/SetupSheet.h"
#include "views/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

MainWindow::MainWindow(AppStore& store, SetupContent setupContent, QWidget* parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_setupContent(std::move(setupContent))
    , m_content(new ContentView(store, this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Tovaly"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(m_content);
    buildMenus();
    fitToScreen(true);

    connect(&m_store, &AppStore::changed, this, &MainWindow::showDictationCommand);
    connect(&m_store, &AppStore::isSetupPresentedChanged, this, &MainWindow::showSetupSheet);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_store.shutdown(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_store.refreshPermissions();
    });
    showDictationCommand();
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Where a new-item command would be.
    m_dictation = file->addAction(tr("Start Dictation"));
    m_dictation->setObjectName(QStringLiteral("dictationCommand"));
    connect(m_dictation, &QAction::triggered, this, [this] { m_store.toggleRecording(); });
    file->addSeparator();
    QAction* close = file->addAction(tr("Close Window"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* quit = file->addAction(tr("Quit Tovaly"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Quitting reaches the store's shutdown through aboutToQuit.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::showDictationCommand()
{
    m_dictation->setText(m_store.isRecording() ? tr("Finish Dictation") : tr("Start Dictation"));
    m_dictation->setEnabled(!m_store.isBusy());
}

void MainWindow::fitToScreen(bool opening)
{
    if (const QScreen* shownOn = screen())
        fitInto(shownOn->availableGeometry(), opening);
}

void MainWindow::fitInto(const QRect& area, bool opening)
{
    // Once the window is framed the window manager's frame is known.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = assumedFrame;
    // With a 1366x768 area and no frame known yet, room is 1358x732. With a native menu bar, the
    // smallest size is 950x650, and the opening size 1120x760 is cut to 1120x732; expandedTo keeps
    // room at least 1x1 when the frame is larger than the area.
    const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    // The sizes are the content's: the menu bar, when it is drawn in the
    // window, comes on top of them.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    const QSize smallest = QSize(minimumWidth, minimumHeight + menuHeight).boundedTo(room);
    // The content's minimum excludes the menu bar's height, so the window's minimum, which
    // includes it, is the one bounded by room.
    m_content->setMinimumSize(smallest.shrunkBy(QMargins(0, menuHeight, 0, 0)));
    setMinimumSize(smallest);
    // On later fits the window is only shrunk, and only when it overflows room; maximized and
    // full-screen windows are left to the window manager.
    if (opening)
        resize(QSize(defaultWidth, defaultHeight + menuHeight).boundedTo(room));
    else if (!isMaximized() && !isFullScreen() && (width() > room.width() || height() > room.height()))
        resize(size().boundedTo(room));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only shows made by the application refit the window, and the screenChanged connection is
    // made once, guarded by m_watchesScreen, however often the window is shown.
    if (!event->spontaneous()) {
        fitToScreen(false);
        if (!m_watchesScreen)
            connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitToScreen(false); });
        m_watchesScreen = true;
    }
    // The sheet opens over the window once the window is on screen, where
    // the window manager has put it.
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
    QTimer::singleShot(0, this, &MainWindow::showSetupSheet);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        QTimer::singleShot(0, this, &MainWindow::showSetupSheet);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showSetupSheet()
{
    // Nothing is opened unless the store asks, no sheet is open (the QPointer clears when the
    // sheet is deleted), a factory exists and the window is visible and exposed.
    if (!m_store.isSetupPresented() || m_sheet || !m_setupContent || !isVisible() || !windowHandle()->isExposed())
        return;
    auto* sheet = new SetupSheet(m_store, this);
    QWidget* content = m_setupContent(m_store, sheet);
    // The factory may return null; the unused sheet is then deleted.
    if (!content) {
        delete sheet;
        return;
    }
    sheet->setContent(content);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}
