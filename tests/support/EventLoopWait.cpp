#include "EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

bool EventLoopWait::until(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!condition()) {
        if (!deadline.isActive())
            return false;
        // Wait for events, at most 10 ms at a time, then look again.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
