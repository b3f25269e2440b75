/*
 * Runs under X11Fixture and checks three desktop services against outside programs. QtClipboard's
 * text must be readable by xclip. DBusFileRevealer must call ShowItems on an
 * org.freedesktop.FileManager1 service, or open the file's folder through QDesktopServices when
 * none is on the bus. DBusNotifications must send Notify and pass the id it got back as the
 * replaces argument of its next call. Fake objects exported on the session bus record what those
 * services receive, and waitUntil polls for the asynchronous results.
 */
#include "X11Fixture.h"
#include "platform/desktop/linux/DBusFileRevealer.h"
#include "platform/desktop/linux/DBusNotifications.h"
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
    // Overwritten by each call, so its size cannot grow past one; the last test line relies on
    // this to show that the second reveal never reached it.
    QStringList shownItems;
public slots:
    // The second string argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shownItems = uris; }
};

// Stands in for the desktop's notification server on the private session bus.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The Notify arguments the test checks; the icon and actions are dropped.
    struct Call {
        QString app;
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;
public slots:
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap& hints, int timeout)
    {
        calls.append({ app, replaces, summary, body, hints, timeout });
        // Ids run from 71, so the first notification is 71 and the test waits for lastShown() to
        // report it.
        return 70 + uint(calls.size());
    }
};

// Receives the URLs the desktop would open.
class UrlOpener final : public QObject {
    Q_OBJECT
public:
    // Installed as the handler for "file" URLs, so opening a folder is recorded rather than
    // launching anything.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

using X11DesktopServicesTest = X11Fixture;

TEST_F(X11DesktopServicesTest, TheClipboardTextIsServedToOtherApplications)
{
    QtClipboard clipboard;
    // Non-ASCII characters check that the text survives the selection as UTF-8.
    const QString text = QStringLiteral("Dictated — “quoted” ✓");
    // Setting a first value and then replacing it checks that only the latest text is served.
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
    // Spaces in the path check that the revealer passes a percent-encoded file URI built by
    // QUrl::fromLocalFile.
    const QString path = "/tmp/Tovaly test/Recovery/a b/recording.caf";

    FakeFileManager fileManager;
    // ExportAllSlots makes ShowItems callable over the bus.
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
    // With both the service and the object gone, the next reveal must fall back to opening the
    // parent folder.
    bus.unregisterObject("/org/freedesktop/FileManager1");
    revealer.revealFile(path);
    EXPECT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened, QList<QUrl> { QUrl::fromLocalFile("/tmp/Tovaly test/Recovery/a b") });
    // Removes the handler so file URLs are not routed to this local object after the test.
    QDesktopServices::unsetUrlHandler("file");
    // Still one entry, so the fallback did not also call the file manager.
    EXPECT_EQ(fileManager.shownItems.size(), 1);
}

TEST_F(X11DesktopServicesTest, ANotificationGoesToTheDesktopsServerAndTakesThePlaceOfTheLastOne)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    FakeNotificationServer server;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

    DBusNotifications notifications;
    notifications.notify("Dictation copied, not pasted", "Saved and copied. Paste with Ctrl+V.");
    ASSERT_TRUE(waitUntil([&] { return server.calls.size() == 1; }));
    const FakeNotificationServer::Call& first = server.calls.first();
    EXPECT_EQ(first.app, "Tovaly");
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, "Dictation copied, not pasted");
    EXPECT_EQ(first.body, "Saved and copied. Paste with Ctrl+V.");
    // The desktop-entry hint carries the application's lowercase id.
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "tovaly");
    // A timeout of -1 leaves the display time to the server.
    EXPECT_EQ(first.timeout, -1);
    // Once the server's answer has come, the next one replaces it.
    ASSERT_TRUE(waitUntil([&] { return notifications.lastShown() == 71u; }));
    // This call comes after the reply has been stored, so it must name 71 as the notification to
    // replace.
    notifications.notify("Dictation copied, not pasted", "again");
    ASSERT_TRUE(waitUntil([&] { return server.calls.size() == 2; }));
    EXPECT_EQ(server.calls.last().replaces, 71u);

    // After this, the last notify has no server to reach and must neither throw nor crash.
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
    // No server: nothing happens, nothing breaks.
    notifications.notify("Dictation copied, not pasted", "nobody listens");
}

} // namespace

#include "X11DesktopServicesTest.moc"
