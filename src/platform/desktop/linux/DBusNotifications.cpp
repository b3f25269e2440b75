/*
 * Each notification is a fresh Notify call that passes the id of the previous one, so the server
 * replaces it instead of adding another; the id in the answer is kept for the next call.
 */
#include "platform/desktop/linux/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

void DBusNotifications::notify(const QString& summary, const QString& body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // The urgency hint must be sent as a byte, and 1 is normal urgency; desktop-entry names the
    // application's desktop file.
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QStringLiteral("tovaly") },
        { QStringLiteral("urgency"), QVariant::fromValue(uchar(1)) } };
    // In order: application name, id to replace (0 for a new one), icon, summary, body, no
    // actions, hints, and -1 for the server's own expiry time.
    call << QStringLiteral("Tovaly") << m_lastId << QStringLiteral("tovaly") << summary << body << QStringList()
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // An error or malformed answer leaves the old id, so the next notification still replaces
        // the last one that was known.
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isValid())
            m_lastId = reply.value();
        watcher->deleteLater();
    });
}
