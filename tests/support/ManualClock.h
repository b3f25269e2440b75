#pragma once

#include "platform/Clock.h"

#include <QList>
#include <QPointer>

// A clock that moves only when the test says so. advance() fires every timer
// that falls due, in order of its deadline, and delivers the queued calls and
// coroutine resumptions that each firing causes before the next one.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    std::unique_ptr<ClockTimer> createTimer() override;

    // Moves the clock forward, firing timers on the way.
    void advance(std::chrono::milliseconds by);
    // Delivers pending queued calls without moving the clock.
    static void settle();
    // Milliseconds since the clock was made.
    qint64 elapsedMs() const { return m_elapsed; }
    // How many timers are running now.
    int activeTimerCount() const;

private:
    class Timer;
    friend class Timer;
    QDateTime m_start;
    qint64 m_elapsed = 0;
    QList<Timer*> m_timers;
};
