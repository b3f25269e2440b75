#pragma once

// Synthetic key strokes posted to the desktop, as if typed.
class KeyEvents {
public:
    virtual ~KeyEvents() = default;

    // Releases any modifier key still held, then posts Ctrl+V down and up to
    // whatever has the keyboard focus. False when the strokes could not be made.
    virtual bool postPasteShortcut() = 0;
};
