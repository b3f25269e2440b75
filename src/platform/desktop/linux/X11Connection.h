#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

// A connection of our own to the X server, for the desktop backends. Each
// backend that listens for events holds its own, read on the main thread as
// its socket becomes readable. In a Wayland session (or without DISPLAY)
// there is no connection: the backends then report that they cannot work.
class X11Connection : public QObject {
    Q_OBJECT
public:
    explicit X11Connection(QObject* parent = nullptr);
    ~X11Connection() override;

    // True in a Wayland session, where X11 reaches only XWayland windows.
    static bool isWaylandSession();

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

    // Hands every event of this connection to the handler, on the main thread.
    void setEventHandler(std::function<void(_XEvent&)> handler);

private:
    void dispatchPendingEvents();
    void dispatchLater();

    _XDisplay* m_display = nullptr;
    std::function<void(_XEvent&)> m_eventHandler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
