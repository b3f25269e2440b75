#pragma once

#include <functional>

// Waiting for something outside the process (a window manager, another
// program): runs the event loop until a condition holds, at most until a
// deadline. What the tests drive themselves goes through ManualClock instead.
class EventLoopWait {
public:
    EventLoopWait() = delete;

    // Runs the event loop until `condition` holds; false after `timeoutMs`.
    static bool until(const std::function<bool()>& condition, int timeoutMs = 10000);
};
