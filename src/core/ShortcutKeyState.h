#pragma once

// Filters the hot key's raw pressed and released events so that only real
// changes get through: repeats of a held key and a release without a press
// are dropped.
struct ShortcutKeyState {
    bool isDown = false;

    // Stores the new key-down flag and answers true when it differs from the
    // stored one; answers false and changes nothing otherwise.
    bool transition(bool to);

    friend bool operator==(const ShortcutKeyState&, const ShortcutKeyState&) = default;
};
