/*
 * Asks the gvim that owns an X11 window to evaluate an expression and waits up to the timeout for
 * the result. The server name comes from the VimRegistry property on the root window; the request
 * is appended to the target window's Comm property and names a hidden reply window and a serial.
 * The reply window's Comm property is then read and deleted until an answer carrying that serial
 * arrives, an answer reports failure, or time runs out; the reply window is destroyed in every
 * case.
 */
#include "platform/desktop/linux/VimRemote.h"

#include "platform/desktop/linux/X11Connection.h"

#include <QElapsedTimer>
#include <QList>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

// A property of 8-bit items, read whole; with remove, deleted as it is read.
std::optional<QByteArray> readProperty(
    X11Connection& connection, unsigned long window, unsigned long property, bool remove)
{
    // The length asked for is counted in 32-bit units, so up to 4 MiB are read.
    Display* display = connection.display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    int status = Success;
    // A nonzero X error (a window that is gone, say) yields no value.
    const int error = connection.trapErrors([&] {
        status = XGetWindowProperty(display, window, property, 0, 1 << 20, remove ? True : False, XA_STRING, &type,
            &format, &count, &remaining, &data);
    });
    std::optional<QByteArray> value;
    // A missing property comes back with no type and no data, and any type other than 8-bit STRING
    // is refused; both give no value.
    if (error == 0 && status == Success && data && type == XA_STRING && format == 8)
        value = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
    if (data)
        XFree(data);
    return value;
}

// The name under which the gvim of the window serves, from the registry on
// the root window: entries "<window in hex> <name>", each ended by a NUL.
std::optional<QByteArray> serverName(X11Connection& connection, unsigned long window)
{
    // Without a registry no gvim server is known at all.
    const auto registry = readProperty(connection, connection.rootWindow(), connection.atom("VimRegistry"), false);
    if (!registry)
        return std::nullopt;
    for (const QByteArray& entry : registry->split('\0')) {
        const qsizetype space = entry.indexOf(' ');
        bool ok = false;
        // For example the entry "3a00004 GVIM" read for window 0x3a00004 gives "GVIM"; an entry
        // with no name before the space or a bad hex number is skipped.
        if (space > 0 && entry.left(space).toULong(&ok, 16) == window && ok)
            return entry.mid(space + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> VimRemote::evaluate(
    X11Connection& connection, unsigned long window, const QByteArray& expression, std::chrono::milliseconds timeout)
{
    if (!connection.isOpen())
        return std::nullopt;
    const std::optional<QByteArray> name = serverName(connection, window);
    if (!name)
        return std::nullopt;
    Display* display = connection.display();
    const Atom comm = connection.atom("Comm");
    // A window of our own, never shown, for the answer to be put on.
    const Window reply = XCreateSimpleWindow(display, connection.rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    // Without this mask no PropertyNotify arrives for the reply window.
    XSelectInput(display, reply, PropertyChangeMask);
    // The serial grows with each call, so an answer to an earlier request that timed out is not
    // taken for this one.
    static int lastSerial = 0;
    const QByteArray serial = QByteArray::number(++lastSerial);
    QByteArray request;
    // The request is a NUL, the command "c", then fields each ended by a NUL: server name,
    // encoding, expression, and reply window in hex with the serial.
    request += '\0';
    request += "c";
    request += '\0';
    request += "-n " + *name + '\0';
    request += "-E utf-8";
    request += '\0';
    request += "-s " + expression + '\0';
    request += "-r " + QByteArray::number(qulonglong(reply), 16) + ' ' + serial + '\0';
    // Appending keeps requests from other clients already waiting in the property.
    const int sent = connection.trapErrors([&] {
        XChangeProperty(display, window, comm, XA_STRING, 8, PropModeAppend,
            reinterpret_cast<const unsigned char*>(request.constData()), int(request.size()));
    });

    std::optional<QByteArray> answer;
    QElapsedTimer clock;
    clock.start();
    // Stops when sending failed, an answer was found, time ran out, or a failure answer broke out.
    while (sent == 0 && !answer && clock.elapsed() < timeout.count()) {
        // The answer: "\0r\0-E <encoding>\0-s <serial>\0-r <result>\0", with
        // "-c <code>" when the expression failed.
        if (const auto received = readProperty(connection, reply, comm, true); received && !received->isEmpty()) {
            const QList<QByteArray> fields = received->split('\0');
            bool ours = false, failed = false;
            QByteArray result;
            for (const QByteArray& field : fields) {
                // An answer with another serial is dropped, since the read already deleted it, and
                // waiting goes on.
                if (field.startsWith("-s "))
                    ours = field.mid(3) == serial;
                else if (field.startsWith("-r "))
                    result = field.mid(3);
                else if (field.startsWith("-c "))
                    failed = field.mid(3) != "0";
            }
            // A failure ends the wait with no answer.
            if (ours) {
                if (failed)
                    break;
                answer = result;
            }
            // Reads again at once, as another answer may already be appended.
            continue;
        }
        // Until the property changes (or a little while, to look again).
        XEvent event;
        // Pending events are only drained; the property is what gets read.
        while (XCheckWindowEvent(display, reply, PropertyChangeMask, &event)) { }
        pollfd descriptor { ConnectionNumber(display), POLLIN, 0 };
        // Waits at most 20 ms; with a 200 ms timeout and 190 ms gone it waits 10 ms.
        const qint64 left = timeout.count() - clock.elapsed();
        if (left > 0)
            poll(&descriptor, 1, int(qMin<qint64>(left, 20)));
    }
    // Errors are trapped so a display that has lost the window reports nothing.
    connection.trapErrors([&] { XDestroyWindow(display, reply); });
    return answer;
}
