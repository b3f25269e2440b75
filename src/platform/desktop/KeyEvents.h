#pragma once

// The key that makes a window paste: Ctrl+V (the clipboard) in most windows,
// Shift+Insert (the primary selection) in terminal emulators, where Ctrl+V
// reaches the program inside as a control character.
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
