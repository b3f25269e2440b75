#pragma once

#include "platform/desktop/DesktopNotifications.h"

#include <QObject>

// Notifications through the desktop's notification server
// (org.freedesktop.Notifications.Notify on the session bus), as Tovaly, with
// its icon and desktop entry. Nothing waits for the answer, which only
// names the notification for the next one to replace.
class DBusNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    using QObject::QObject;

    void notify(const QString& summary, const QString& body) override;
    // The server's id of the last notification shown; 0 before the first answer.
    uint lastShown() const { return m_lastId; }

private:
    uint m_lastId = 0;
};
