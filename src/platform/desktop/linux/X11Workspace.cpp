#include "platform/desktop/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

X11Workspace::X11Workspace(QObject* parent)
    : Workspace(parent)
{
    if (!m_connection.isOpen())
        return;
    m_active = frontmostApplication();
    XSelectInput(m_connection.display(), m_connection.rootWindow(), PropertyChangeMask);
    XFlush(m_connection.display());
    m_connection.setEventHandler([this](XEvent& event) { handleEvent(event); });
}

std::optional<qint64> X11Workspace::processStartTime(qint64 processIdentifier)
{
    if (processIdentifier <= 0)
        return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(processIdentifier));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name (field 2) is in parentheses and may hold spaces and
    // parentheses itself: count the fields after the last ')'.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    constexpr int startTimeIndex = 22 - 3; // fields[0] is field 3
    if (fields.size() <= startTimeIndex)
        return std::nullopt;
    bool ok = false;
    const qint64 startTime = fields.at(startTimeIndex).toLongLong(&ok);
    return ok ? std::optional<qint64>(startTime) : std::nullopt;
}

std::optional<RunningApplication> X11Workspace::applicationOf(unsigned long window) const
{
    if (window == 0)
        return std::nullopt;
    // Plain X clients (xedit, Tk, ...) do not name their process, and the
    // process of one in another process namespace cannot be looked at: such
    // a window is known by itself.
    const auto pid = m_connection.cardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
    const auto startTime = pid && *pid != 0 ? processStartTime(qint64(*pid)) : std::nullopt;
    if (!startTime)
        return RunningApplication { 0, 0, window };
    return RunningApplication { qint64(*pid), *startTime, window };
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    const auto active = m_connection.cardinalProperty(m_connection.rootWindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == 0)
        return std::nullopt;
    return applicationOf(*active);
}

qint64 X11Workspace::ownProcessIdentifier() const
{
    return QCoreApplication::applicationPid();
}

bool X11Workspace::isTerminated(const RunningApplication& application) const
{
    if (application.processIdentifier == 0)
        return applicationOf(application.window) != application || !m_connection.windowExists(application.window);
    return processStartTime(application.processIdentifier) != application.processStartTime;
}

bool X11Workspace::isTransientOf(unsigned long window, unsigned long owner) const
{
    for (int depth = 0; window != 0 && depth < 8; ++depth) {
        if (window == owner)
            return true;
        window = m_connection.cardinalProperty(window, "WM_TRANSIENT_FOR", XA_WINDOW).value_or(0);
    }
    return false;
}

bool X11Workspace::isSameProgram(const RunningApplication& first, const RunningApplication& second) const
{
    if (first.isSameProcess(second))
        return true;
    if (first.processIdentifier != 0 || second.processIdentifier != 0 || !m_connection.isOpen())
        return false;
    if (isTransientOf(first.window, second.window) || isTransientOf(second.window, first.window))
        return true;
    const auto leader = m_connection.cardinalProperty(first.window, "WM_CLIENT_LEADER", XA_WINDOW);
    return leader && *leader != 0
        && m_connection.cardinalProperty(second.window, "WM_CLIENT_LEADER", XA_WINDOW) == leader;
}

bool X11Workspace::activate(const RunningApplication& application)
{
    if (!m_connection.isOpen() || isTerminated(application))
        return false;
    // The window must still be there and still be this process's: window ids are reused too.
    if (application.processIdentifier != 0) {
        const auto owner = m_connection.cardinalProperty(application.window, "_NET_WM_PID", XA_CARDINAL);
        if (!owner || qint64(*owner) != application.processIdentifier)
            return false;
    }

    Display* display = m_connection.display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = application.window;
    event.xclient.message_type = m_connection.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager: the user asked for it
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    return m_connection.trapErrors([&] {
        XSendEvent(
            display, m_connection.rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }) == 0;
}

void X11Workspace::handleEvent(XEvent& event)
{
    if (event.type != PropertyNotify || event.xproperty.window != m_connection.rootWindow()
        || event.xproperty.atom != m_connection.atom("_NET_ACTIVE_WINDOW"))
        return;
    const auto active = m_connection.cardinalProperty(m_connection.rootWindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // Compared as applications, not as window ids: the id of a window that
    // is gone is given out again, to another process's window as well.
    std::optional<RunningApplication> application = applicationOf(active.value_or(0));
    if (application == m_active)
        return;
    m_active = application;
    if (application)
        emit applicationActivated(*application);
}
