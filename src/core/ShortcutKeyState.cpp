/*
 * Reports only real changes of the hot key's pressed state.
 */
#include "ShortcutKeyState.h"

bool ShortcutKeyState::transition(bool to)
{
    if (to == isDown)
        return false;
    isDown = to;
    return true;
}
