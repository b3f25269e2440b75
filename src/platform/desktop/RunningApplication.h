#pragma once

#include <QtGlobal>

// One application on the desktop, as the workspace saw it: its process and the
// top-level window through which it was in front. The process start time
// (clock ticks since boot, 0 when unknown) tells a live process from a later
// one that was given the same process id. A window that names no process has
// process id 0 and stands for itself.
struct RunningApplication {
    qint64 processIdentifier = 0;
    qint64 processStartTime = 0;
    quint64 window = 0;

    // The same process (not necessarily the same window); for windows that
    // name no process, the same window.
    bool isSameProcess(const RunningApplication& other) const
    {
        if (processIdentifier == 0 || other.processIdentifier == 0)
            return processIdentifier == other.processIdentifier && window == other.window;
        return processIdentifier == other.processIdentifier && processStartTime == other.processStartTime;
    }
    bool operator==(const RunningApplication&) const = default;
};
