#pragma once

#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/linux/X11Connection.h"

#include <deque>

// Key strokes through the XTEST extension, as if typed on the keyboard. It
// listens on the root window for top-level windows being made, shown or
// taken in by the window manager, to tell which program a window that
// opened belongs to: the X client that made it (its resource ids), the
// process it names, or the window it is a dialog of.
class XTestKeyEvents final : public KeyEvents {
public:
    XTestKeyEvents();

    quint64 windowMark() override;
    bool windowOpenedSince(const RunningApplication& application, quint64 mark) override;
    std::chrono::milliseconds settleTime() const override;
    KeyDelivery postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target) override;
    // Pings the window's program (_NET_WM_PING) where the window says it
    // answers pings, and waits a short while for its answer: answers whether
    // it came.
    bool pingAndWait(unsigned long window);

private:
    void handleEvent(union _XEvent& event);
    bool isOfProgram(unsigned long window, const RunningApplication& application);
    bool isShownWindow(unsigned long window);
    bool mayTakeKeys(unsigned long window);
    // Whether the window lists the protocol in its WM_PROTOCOLS.
    bool hasProtocol(unsigned long window, unsigned long protocol);
    bool holdsFocus(const AccessibilityElement& element);
    bool isActive(const RunningApplication& application);
    bool sendKeys(PasteShortcut shortcut);

    struct OpenedWindow {
        quint64 mark;
        unsigned long window;
    };
    X11Connection m_connection;
    bool m_hasXTest = false;
    quint64 m_mark = 0;
    unsigned long m_pingStamp = 0;
    unsigned long m_pongFrom = 0;
    std::deque<OpenedWindow> m_opened;
};
