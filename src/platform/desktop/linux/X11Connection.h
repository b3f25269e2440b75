#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

// A connection of our own to the X server that Qt runs on, for the desktop
// backends. Each backend that listens for events holds its own, read on the
// main thread as its socket becomes readable. When Qt does not run on X11
// (Wayland, offscreen) there is no connection: the backends then report that
// they cannot work.
class X11Connection : public QObject {
    Q_OBJECT
public:
    explicit X11Connection(QObject* parent = nullptr);
    ~X11Connection() override;

    // True in a Wayland session: Qt runs on Wayland itself, or on XWayland,
    // whose X11 reaches only the other XWayland windows.
    bool isWaylandSession() const { return m_wayland; }

    bool isOpen() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }
    unsigned long rootWindow() const;
    unsigned long atom(const char* name) const;

    // Runs the requests, waits until the server has handled them and answers
    // the code of the first X error they caused (0 when none), instead of
    // letting Xlib end the process.
    int trapErrors(const std::function<void()>& requests);

    // One 32-bit value of a window's property (a CARDINAL or WINDOW), if the
    // window exists and has it.
    std::optional<unsigned long> cardinalProperty(unsigned long window, const char* property, unsigned long type);
    // Whether the window exists now.
    bool windowExists(unsigned long window);
    // The window's WM_CLASS (instance name, class name), if it has one.
    std::optional<std::pair<QByteArray, QByteArray>> windowClass(unsigned long window);
    // The window's parent, if it exists and is not the root window.
    std::optional<unsigned long> parentWindow(unsigned long window);

    // Hands every event of this connection to the handler, on the main thread.
    void setEventHandler(std::function<void(_XEvent&)> handler);
    // Hands the events that have come so far to the handler now.
    void dispatchPendingEvents();

private:
    void dispatchLater();

    _XDisplay* m_display = nullptr;
    bool m_wayland = false;
    std::function<void(_XEvent&)> m_eventHandler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
