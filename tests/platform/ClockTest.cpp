/*
 * Tests a clock that moves only when the test advances it. A coroutine's sleep resumes either when
 * advance reaches its deadline or when its token is cancelled, and it records 1 or 0 in a
 * caller-owned int that stays -1 while the sleep is pending. Timers fire in deadline order as time
 * advances, and restarting a timer resets its deadline.
 */
#include "ManualClock.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> sleepAndRecord(Clock& clock, std::chrono::milliseconds d, CancellationToken token, int& result)
{
    const bool completed = co_await clock.sleep(d, token);
    result = completed ? 1 : 0;
}

} // namespace

TEST(ManualClockTest, SleepEndsOnlyWhenTheClockReachesItsDeadline)
{
    ManualClock clock;
    int result = -1;
    auto task = sleepAndRecord(clock, 300ms, {}, result);
    // 299 ms leaves the 300 ms deadline one millisecond away, so the sleep must still be pending.
    clock.advance(299ms);
    EXPECT_EQ(result, -1);
    clock.advance(1ms);
    EXPECT_EQ(result, 1);
    // A finished sleep leaves no timer behind on the clock.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(ManualClockTest, CancellingEndsASleepAtOnceAndAnAlreadyCancelledTokenDoesNotSleep)
{
    ManualClock clock;
    CancellationSource source;
    int result = -1;
    auto task = sleepAndRecord(clock, 30s, source.token(), result);
    source.cancel();
    ManualClock::settle(); // awaiting coroutines resume through the event loop
    EXPECT_EQ(result, 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);

    int again = -1;
    // The token is already cancelled, so the sleep reports 0 at once, with no settle or advance.
    auto task2 = sleepAndRecord(clock, 1ms, source.token(), again);
    EXPECT_EQ(again, 0);
}

TEST(ManualClockTest, TimersFireInDeadlineOrderAndRepeatingTimersRepeat)
{
    ManualClock clock;
    QStringList fired;
    auto late = clock.createTimer();
    auto early = clock.createTimer();
    auto every = clock.createTimer();
    QObject::connect(late.get(), &ClockTimer::timeout, [&] { fired << QStringLiteral("late@%1").arg(clock.elapsedMs()); });
    QObject::connect(early.get(), &ClockTimer::timeout, [&] { fired << QStringLiteral("early@%1").arg(clock.elapsedMs()); });
    QObject::connect(every.get(), &ClockTimer::timeout, [&] { fired << QStringLiteral("every@%1").arg(clock.elapsedMs()); });
    late.get()->start(250ms);
    early.get()->start(100ms);
    // With true the timer repeats every 120 ms, firing at 120, 240 and so on up to 960 within the
    // second, interleaved with the single timers by deadline.
    every.get()->start(120ms, true);
    clock.advance(1s);
    EXPECT_EQ(fired.join(' '),
        "early@100 every@120 every@240 late@250 every@360 every@480 every@600 every@720 every@840 every@960");
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6), Qt::UTC));
}

TEST(ManualClockTest, RestartingATimerMovesItsDeadline)
{
    ManualClock clock;
    int fired = 0;
    auto timer = clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, [&] { ++fired; });
    timer->start(250ms);
    clock.advance(200ms);
    // Restarting at 200 ms moves the deadline to 450 ms, so nothing fires by 400 ms and the last
    // 50 ms reaches it.
    timer->start(250ms);
    clock.advance(200ms);
    EXPECT_EQ(fired, 0);
    clock.advance(50ms);
    EXPECT_EQ(fired, 1);
}
