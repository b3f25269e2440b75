#include "X11Fixture.h"
#include "platform/desktop/linux/DBusFileRevealer.h"
#include "platform/desktop/linux/QtClipboard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

// Stands in for the desktop's file manager on the private session bus.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shownItems;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shownItems = uris; }
};

// Receives the URLs the desktop would open.
class UrlOpener final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

using X11DesktopServicesTest = X11Fixture;

TEST_F(X11DesktopServicesTest, TheClipboardTextIsServedToOtherApplications)
{
    QtClipboard clipboard;
    const QString text = QStringLiteral("Dictated — “quoted” ✓");
    clipboard.setText("first");
    clipboard.setText(text);
    QProcess xclip;
    xclip.start("xclip", { "-o", "-selection", "clipboard" });
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), text);
}

TEST_F(X11DesktopServicesTest, AFileIsShownByTheFileManagerElseItsFolderIsOpened)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString path = "/tmp/Tovaly test/Recovery/a b/recording.caf";

    FakeFileManager fileManager;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    UrlOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");

    DBusFileRevealer revealer;
    revealer.revealFile(path);
    EXPECT_TRUE(waitUntil([&] { return !fileManager.shownItems.isEmpty(); }));
    EXPECT_EQ(fileManager.shownItems, QStringList { QUrl::fromLocalFile(path).toString() });

    // No file manager on the bus: the folder opens instead.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
    revealer.revealFile(path);
    EXPECT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened, QList<QUrl> { QUrl::fromLocalFile("/tmp/Tovaly test/Recovery/a b") });
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(fileManager.shownItems.size(), 1);
}

} // namespace

#include "X11DesktopServicesTest.moc"
