#include "shell/TovalyApp.h"

#include "app/AppStore.h"
#include "views/AppBrandIcon.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

// `symbol` in `glyph` on a rounded tile of `tile`, at the sizes a panel asks
// for: it reads on a light panel and on a dark one alike.
QIcon tileIcon(const QString& symbol, const QColor& glyph, const QColor& tile)
{
    QIcon icon;
    for (const int side : { 16, 22, 24, 32, 48, 64 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(0, 0, side, side);
        painter.fillPath(TovShape::continuousRoundedRect(bounds, side * 0.24), tile);
        TovIcons::paint(&painter, symbol, bounds.adjusted(side * 0.16, side * 0.16, -side * 0.16, -side * 0.16), glyph);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TovalyApp::TovalyApp(AppStore& store, Options options, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_options(std::move(options))
    , m_menu(new QMenu)
    , m_tray(new QSystemTrayIcon(this))
{
    if (!m_options.isTrayAvailable)
        m_options.isTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!m_options.terminate)
        m_options.terminate = &TovalyApp::terminateApplication;

    buildMenu();
    m_tray->setContextMenu(m_menu);
    m_tray->setToolTip(tr("Tovaly"));
    // A click on the icon opens the same menu, as a right click does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    connect(&m_store, &AppStore::changed, this, &TovalyApp::showState);
    connect(&m_store, &AppStore::setupRequested, this, &TovalyApp::openWindow);
    showState();
}

TovalyApp::~TovalyApp()
{
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window;
    }
    delete m_menu;
}

void TovalyApp::buildMenu()
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_open = m_menu->addAction(tr("Open Tovaly"));
    m_open->setObjectName(QStringLiteral("openTovaly"));
    connect(m_open, &QAction::triggered, this, &TovalyApp::openWindow);
    m_menu->addSeparator();

    m_dictation = m_menu->addAction(tr("Start Dictation"));
    m_dictation->setObjectName(QStringLiteral("toggleDictation"));
    connect(m_dictation, &QAction::triggered, this, [this] { m_store.toggleRecording(); });
    m_cancel = m_menu->addAction(tr("Cancel Dictation"));
    m_cancel->setObjectName(QStringLiteral("cancelDictation"));
    connect(m_cancel, &QAction::triggered, this, [this] { m_store.cancelRecording(); });
    // A line of text, not a command.
    m_hint = m_menu->addAction(tr("Hold Ctrl+Alt+Space · release to paste"));
    m_hint->setObjectName(QStringLiteral("shortcutHint"));
    m_hint->setEnabled(false);
    m_menu->addSeparator();

    m_quit = m_menu->addAction(tr("Quit Tovaly"));
    m_quit->setObjectName(QStringLiteral("quitTovaly"));
    connect(m_quit, &QAction::triggered, this, &TovalyApp::quit);
}

void TovalyApp::start()
{
    if (m_options.isTrayAvailable())
        m_tray->show();
    openWindow();
    // Once the window is up, the speech model loads in the background, so
    // that the first dictation does not wait for it.
    QMetaObject::invokeMethod(&m_store, &AppStore::prepareDictation, Qt::QueuedConnection);
}

void TovalyApp::openWindow()
{
    if (!m_window) {
        m_window = new MainWindow(m_store, m_options.setupContent);
        // Once the window is wholly gone: while it is being destroyed it still
        // hears the store.
        connect(m_window, &QObject::destroyed, this, &TovalyApp::windowClosed, Qt::QueuedConnection);
    }
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TovalyApp::terminateApplication()
{
    QCoreApplication::exit(0);
}

void TovalyApp::quit()
{
    m_store.shutdown();
    m_options.terminate();
}

// Closing the window leaves the application running in the tray. Where the
// desktop has no tray, nothing could bring the window back or quit, so the
// application quits with its window.
void TovalyApp::windowClosed()
{
    if (!m_options.isTrayAvailable())
        quit();
}

void TovalyApp::showState()
{
    const bool recording = m_store.isRecording();
    m_dictation->setText(recording ? tr("Finish Dictation") : tr("Start Dictation"));
    m_dictation->setEnabled(!m_store.isBusy());
    m_cancel->setVisible(recording);

    const QString iconName = recording ? QStringLiteral("waveform.circle.fill") : QStringLiteral("waveform");
    if (iconName != m_trayIconName) {
        m_trayIconName = iconName;
        m_tray->setIcon(recording ? recordingTrayIcon() : idleTrayIcon());
    }
}

// The icon theme's icon of the application where it has one; else the
// application's own tile, the glyph in white on the accent.
QIcon TovalyApp::idleTrayIcon()
{
    if (QIcon::hasThemeIcon(applicationIconName))
        return QIcon::fromTheme(applicationIconName);
    const QIcon brand = AppBrandIcon::applicationIcon();
    return brand.isNull() ? tileIcon(QStringLiteral("waveform"), Qt::white, TovPalette::accent()) : brand;
}

// While recording: the filled circle in white on the accent tile, so that the
// icon changes at a glance and keeps the ground of its own.
QIcon TovalyApp::recordingTrayIcon()
{
    return tileIcon(QStringLiteral("waveform.circle.fill"), Qt::white, TovPalette::accent());
}
