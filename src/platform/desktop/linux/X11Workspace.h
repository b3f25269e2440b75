#pragma once

#include "platform/desktop/Workspace.h"
#include "platform/desktop/linux/X11Connection.h"

// The running applications as the window manager sees them (EWMH): the active
// window (_NET_ACTIVE_WINDOW) and its process (_NET_WM_PID), with the process
// start time from /proc so that a reused process id is not taken for the
// application that had it. A window that names no process (or one that
// cannot be looked at here) stands for itself, with process id 0; it has
// ended when the window is gone.
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    explicit X11Workspace(QObject* parent = nullptr);

    std::optional<RunningApplication> frontmostApplication() const override;
    qint64 ownProcessIdentifier() const override;
    bool isTerminated(const RunningApplication& application) const override;
    // Windows that name no process are one program's when one is transient
    // for the other (up the WM_TRANSIENT_FOR chain) or both have the same
    // WM_CLIENT_LEADER.
    bool isSameProgram(const RunningApplication& first, const RunningApplication& second) const override;
    bool activate(const RunningApplication& application) override;

    // The start time of a process in clock ticks since boot (field 22 of
    // /proc/<pid>/stat); none when there is no such process.
    static std::optional<qint64> processStartTime(qint64 processIdentifier);

private:
    std::optional<RunningApplication> applicationOf(unsigned long window) const;
    // Whether `window` is `owner` or a transient of it, up to a few levels.
    bool isTransientOf(unsigned long window, unsigned long owner) const;
    void handleEvent(_XEvent& event);

    // Reading properties goes through the error trap, which is not const.
    mutable X11Connection m_connection;
    std::optional<RunningApplication> m_active;
};
