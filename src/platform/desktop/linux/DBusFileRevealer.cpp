/*
 * Sends ShowItems with the file's absolute URL and, on any error answer from the bus, falls back
 * to opening the folder that holds the file.
 */
#include "platform/desktop/linux/DBusFileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void DBusFileRevealer::revealFile(const QString& path)
{
    const QFileInfo file(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; only this file is listed and the startup id
    // is left empty.
    call << QStringList { QUrl::fromLocalFile(file.absoluteFilePath()).toString() } << QString();
    // The watcher is a child of this revealer, so it is freed with the revealer even if no answer
    // ever comes; otherwise the handler frees it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, folder] {
        // An error answer includes the case where no program owns the file manager's bus name.
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}
