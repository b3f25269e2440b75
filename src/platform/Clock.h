#pragma once

#include "core/CancellationToken.h"

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

// A timer made by a Clock. It fires timeout() on the thread that owns it (the
// main thread) once the interval has passed on that clock, once or repeatedly.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    // (Re)starts the timer; a running timer starts over.
    virtual void start(std::chrono::milliseconds interval, bool repeating = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// The source of time for everything above the platform layer: the wall-clock
// date of new records, and every timer and sleep. The app uses SystemClock;
// tests drive a manual clock so that nothing waits on real time.
class Clock {
public:
    virtual ~Clock() = default;

    // The current date and time, UTC.
    virtual QDateTime now() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Sleeps on this clock. Answers true when the time has passed, false as
    // soon as the token is cancelled (at once if it already is).
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token = {});
};

// The real clock: QDateTime and precise QTimers on the main loop.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};
