#pragma once

#include "ManualClock.h"
#include "core/TovalyError.h"

#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

// What a coroutine under test ended with, for tests that start it and look
// at it while it is suspended.
template <typename T> struct AsyncOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // The failure's description ("" when it did not fail).
    std::string errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const TovalyError& failure) {
            return failure.description().toStdString();
        } catch (const std::exception& failure) {
            return failure.what();
        }
    }
    // The failure when it is an E.
    template <typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& failure) {
            return failure;
        } catch (...) {
            return std::nullopt;
        }
    }
};

struct Done { };

template <typename T> QCoro::Task<void> observe(QCoro::Task<T> task, std::shared_ptr<AsyncOutcome<T>> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<void> observe(QCoro::Task<void> task, std::shared_ptr<AsyncOutcome<Done>> outcome)
{
    try {
        co_await task;
        outcome->value = Done {};
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts `task` and answers its outcome, filled in once it ends.
template <typename T> auto launch(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, Done, T>;
    auto outcome = std::make_shared<AsyncOutcome<Value>>();
    observe(std::move(task), outcome);
    return outcome;
}

// Delivers queued calls, and lets background jobs (the chunk cuts) finish,
// until `done` holds or nothing is left to do. Never sleeps: it waits only
// for jobs already running.
inline bool driveUntil(const std::function<bool()>& done, int rounds = 200)
{
    for (int round = 0; round < rounds; ++round) {
        ManualClock::settle();
        if (done())
            return true;
        QThreadPool::globalInstance()->waitForDone();
    }
    return done();
}
