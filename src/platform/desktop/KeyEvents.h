#pragma once

#include "platform/desktop/AccessibilityElement.h"
#include "platform/desktop/RunningApplication.h"

#include <QtGlobal>
#include <chrono>

// The key that makes a window paste: Ctrl+V (the clipboard) in most windows,
// Shift+Insert (the primary selection, or the clipboard) in terminal
// emulators, GNU Emacs, gvim and plain X clients, which take Ctrl+V for
// something else.
enum class PasteShortcut { controlV, shiftInsert };

// Where paste keys must go: the element must hold the keyboard focus, inside
// the window through which the application is in front, and no window of
// that application's program may have opened since the mark (a window that
// has just opened takes the keys, or is about to).
struct KeyTarget {
    RunningApplication app;
    AccessibilityElement element;
    quint64 windowsSince = 0;
};

// What became of paste keys.
enum class KeyDelivery {
    posted,
    // At the last instant before the keys, the element no longer held the
    // focus or its window was no longer the active one: nothing was sent.
    focusMoved,
    // A window of the target's program had opened: nothing was sent.
    windowOpened,
    // The key strokes could not be made.
    failed,
};

// Synthetic key strokes posted to the desktop, as if typed, and the windows
// that open meanwhile.
class KeyEvents {
public:
    virtual ~KeyEvents() = default;

    // A mark of the windows that have opened on the desktop so far.
    virtual quint64 windowMark() = 0;
    // Whether a window of the application's program that is still there has
    // opened (been made or shown) since the mark.
    virtual bool windowOpenedSince(const RunningApplication& application, quint64 mark) = 0;
    // How long a program may take to act on keys it was sent: a window that
    // it opens within this time after them may have taken them.
    virtual std::chrono::milliseconds settleTime() const = 0;

    // Looks at the target once more at the last instant, with nothing else
    // able to change the desktop in between, and only then posts the
    // shortcut's keys down and up. Modifier keys still held (Shift, say) are
    // let go of for the shortcut and pressed again after it, so that what
    // the user holds is held again once the keys are sent.
    virtual KeyDelivery postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target) = 0;
};
