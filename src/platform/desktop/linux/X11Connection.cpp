#include "platform/desktop/linux/X11Connection.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xlib has one error handler per process. While requests run in a trap, this
// handler records the errors of the trapped connections and passes any other
// connection's errors to the handler that was there before.
struct ErrorTrap {
    Display* display;
    int error = 0;
    ErrorTrap* outer;
    XErrorHandler previousHandler;
};
ErrorTrap* innermostTrap = nullptr;

int recordError(Display* display, XErrorEvent* event)
{
    for (ErrorTrap* trap = innermostTrap; trap; trap = trap->outer) {
        if (trap->display == display) {
            if (trap->error == 0)
                trap->error = event->error_code;
            return 0;
        }
    }
    ErrorTrap* outermost = innermostTrap;
    while (outermost && outermost->outer)
        outermost = outermost->outer;
    if (outermost && outermost->previousHandler)
        return outermost->previousHandler(display, event);
    return 0;
}

} // namespace

X11Connection::X11Connection(QObject* parent)
    : QObject(parent)
{
    // Decided by the platform Qt runs on, not by the environment.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("wayland") || platform.startsWith(QLatin1String("wayland-"))) {
        m_wayland = true;
        return;
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    m_display = XOpenDisplay(DisplayString(x11->display()));
    if (!m_display)
        return;
    // XWayland announces itself with an extension of its name.
    int opcode = 0, eventBase = 0, errorBase = 0;
    m_wayland = XQueryExtension(m_display, "XWAYLAND", &opcode, &eventBase, &errorBase);
}

X11Connection::~X11Connection()
{
    m_notifier.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long X11Connection::rootWindow() const
{
    return m_display ? DefaultRootWindow(m_display) : 0;
}

unsigned long X11Connection::atom(const char* name) const
{
    return m_display ? XInternAtom(m_display, name, False) : 0;
}

int X11Connection::trapErrors(const std::function<void()>& requests)
{
    if (!m_display)
        return BadImplementation;
    XSync(m_display, False);
    ErrorTrap trap { m_display, 0, innermostTrap, nullptr };
    trap.previousHandler = XSetErrorHandler(recordError);
    innermostTrap = &trap;
    requests();
    XSync(m_display, False);
    innermostTrap = trap.outer;
    XSetErrorHandler(trap.previousHandler);
    dispatchLater();
    return trap.error;
}

std::optional<unsigned long> X11Connection::cardinalProperty(
    unsigned long window, const char* property, unsigned long type)
{
    if (!m_display || window == 0)
        return std::nullopt;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = Success;
    const int error = trapErrors([&] {
        status = XGetWindowProperty(m_display, window, atom(property), 0, 1, False, type, &actualType, &actualFormat,
            &count, &remaining, &data);
    });
    std::optional<unsigned long> value;
    if (error == 0 && status == Success && data && actualType == type && actualFormat == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data); // Xlib hands 32-bit items as longs
    if (data)
        XFree(data);
    return value;
}

bool X11Connection::windowExists(unsigned long window)
{
    if (!m_display || window == 0)
        return false;
    XWindowAttributes attributes;
    Status status = 0;
    const int error = trapErrors([&] { status = XGetWindowAttributes(m_display, window, &attributes); });
    return error == 0 && status != 0;
}

std::optional<std::pair<QByteArray, QByteArray>> X11Connection::windowClass(unsigned long window)
{
    if (!m_display || window == 0)
        return std::nullopt;
    XClassHint hint { nullptr, nullptr };
    Status status = 0;
    const int error = trapErrors([&] { status = XGetClassHint(m_display, window, &hint); });
    std::optional<std::pair<QByteArray, QByteArray>> names;
    if (error == 0 && status != 0)
        names = std::pair { QByteArray(hint.res_name ? hint.res_name : ""), QByteArray(hint.res_class ? hint.res_class : "") };
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return names;
}

std::optional<unsigned long> X11Connection::parentWindow(unsigned long window)
{
    if (!m_display || window == 0)
        return std::nullopt;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Status status = 0;
    const int error = trapErrors([&] { status = XQueryTree(m_display, window, &root, &parent, &children, &count); });
    if (children)
        XFree(children);
    if (error != 0 || status == 0 || parent == 0 || parent == root)
        return std::nullopt;
    return parent;
}

void X11Connection::setEventHandler(std::function<void(_XEvent&)> handler)
{
    m_eventHandler = std::move(handler);
    if (!m_display || m_notifier)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Connection::dispatchPendingEvents);
    dispatchLater();
}

void X11Connection::dispatchPendingEvents()
{
    if (!m_display)
        return;
    // XPending reads what the socket holds; events that an earlier request
    // already read into the queue are delivered here too.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_eventHandler)
            m_eventHandler(event);
    }
}

void X11Connection::dispatchLater()
{
    // A round trip may have queued events without leaving anything on the
    // socket for the notifier to see.
    if (m_eventHandler && m_display && XEventsQueued(m_display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11Connection::dispatchPendingEvents, Qt::QueuedConnection);
}
