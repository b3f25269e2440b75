/*
 * Keeps simulated time as a millisecond count past a fixed start, and timers register in the
 * clock's list with absolute deadlines on that count. advance() repeatedly takes the earliest
 * active timer that is due by the target, moves the count to its deadline, rearms or stops it,
 * emits timeout and settles the event queue. When no timer is left due, the count jumps to the
 * target. A timer removes itself from the list when destroyed, and the clock's destructor detaches
 * the timers left, so either may go first.
 */
#include "ManualClock.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <algorithm>

class ManualClock::Timer final : public ClockTimer {
public:
    explicit Timer(ManualClock* clock) : m_clock(clock) { clock->m_timers.append(this); }
    ~Timer() override
    {
        if (m_clock)
            m_clock->m_timers.removeAll(this);
    }
    void start(std::chrono::milliseconds interval, bool repeating) override
    {
        // Negative intervals become zero, so a zero single-shot fires on the next advance, even
        // advance(0).
        m_interval = std::max<qint64>(0, interval.count());
        m_repeating = repeating;
        m_deadline = (m_clock ? m_clock->m_elapsed : 0) + m_interval;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_deadline = 0;
    bool m_repeating = false;
    bool m_active = false;
};

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) { }

ManualClock::~ManualClock()
{
    for (Timer* timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_elapsed);
}

std::unique_ptr<ClockTimer> ManualClock::createTimer()
{
    return std::make_unique<Timer>(this);
}

void ManualClock::settle()
{
    // Queued calls can queue further calls; deliver until none are left.
    for (int round = 0; round < 100; ++round) {
        // processEvents() returning false means nothing was handled, which ends the loop early;
        // the cap of 100 rounds bounds a chain that keeps requeuing.
        QCoreApplication::sendPostedEvents();
        if (!QCoreApplication::eventDispatcher() || !QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
            break;
    }
    QCoreApplication::sendPostedEvents();
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_elapsed + std::max<qint64>(0, by.count());
    settle();
    for (;;) {
        Timer* next = nullptr;
        for (Timer* timer : std::as_const(m_timers)) {
            if (timer->m_active && timer->m_deadline <= target && (!next || timer->m_deadline < next->m_deadline))
                next = timer;
        }
        if (!next)
            break;
        m_elapsed = std::max(m_elapsed, next->m_deadline);
        if (next->m_repeating)
            next->m_deadline += std::max<qint64>(1, next->m_interval);
        else
            next->m_active = false;
        // Emitted after the timer is rearmed or stopped, so a slot that restarts or stops it is
        // not undone.
        emit next->timeout();
        settle();
    }
    // Time reaches the target even when no timer fell due.
    m_elapsed = target;
    settle();
}

int ManualClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](Timer* t) { return t->m_active; }));
}
