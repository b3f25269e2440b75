#pragma once

#include <QString>

// Messages that the desktop shows where the user is looking (its
// notification bubbles), for what they must know while Tovaly's own
// window is behind theirs.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // Shows a notification with a one-line summary and a body. A later one
    // takes the place of the earlier one if that is still shown. Nothing is
    // reported: a desktop without the service shows nothing.
    virtual void notify(const QString& summary, const QString& body) = 0;
};
