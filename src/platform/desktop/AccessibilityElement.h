#pragma once

#include <QtGlobal>

// The element of an application that has the keyboard focus. On X11 this is
// the window that holds the input focus, with the process it belongs to.
struct AccessibilityElement {
    qint64 processIdentifier = 0;
    quint64 window = 0;

    bool operator==(const AccessibilityElement&) const = default;
};
