#pragma once

// The key that makes a window paste: Ctrl+V (the clipboard) in most windows,
// Shift+Insert (the primary selection, or the clipboard) in terminal
// emulators, GNU Emacs, gvim and plain X clients, which take Ctrl+V for
// something else.
enum class PasteShortcut { controlV, shiftInsert };

// Synthetic key strokes posted to the desktop, as if typed.
class KeyEvents {
public:
    virtual ~KeyEvents() = default;

    // Releases any modifier key still held, then posts the shortcut's keys
    // down and up to whatever has the keyboard focus. False when the strokes
    // could not be made.
    virtual bool postPasteShortcut(PasteShortcut shortcut) = 0;
};
