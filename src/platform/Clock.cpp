/*
 * Implements the real clock's timers with precise QTimers and, for any Clock, a sleep. The clock's
 * timer and the token's cancellation both report to a waiter that passes on only the first of
 * them, and the coroutine resumes with that answer.
 */
#include "platform/Clock.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

class SystemClockTimer final : public ClockTimer {
public:
    SystemClockTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval, bool repeating) override
    {
        m_timer.setSingleShot(!repeating);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Fires finished(bool) once: true when the timer runs out, false on cancel.
class SleepWaiter final : public QObject {
    Q_OBJECT
public:
    void finish(bool completed)
    {
        // The timer and a cancel can both arrive; only the first settles the sleep, so the
        // suspended coroutine resumes once.
        if (m_done)
            return;
        m_done = true;
        emit finished(completed);
    }
signals:
    void finished(bool completed);

private:
    bool m_done = false;
};

} // namespace

QCoro::Task<bool> Clock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    auto timer = createTimer();
    SleepWaiter waiter;
    // The waiter is each connection's context, so both connections end when the coroutine's frame
    // destroys it.
    QObject::connect(timer.get(), &ClockTimer::timeout, &waiter, [&waiter] { waiter.finish(true); });
    if (auto* notifier = token.notifier())
        QObject::connect(notifier, &CancellationNotifier::cancelled, &waiter, [&waiter] { waiter.finish(false); });
    timer->start(duration);
    const bool completed = co_await qCoro(&waiter, &SleepWaiter::finished);
    co_return completed;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer()
{
    return std::make_unique<SystemClockTimer>();
}

#include "Clock.moc"
