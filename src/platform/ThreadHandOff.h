#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Work handed to another thread through Qt: a thread pool, or a call queued
// to the main thread. Qt publishes the work under its own locks, taken
// inside Qt; a ThreadSanitizer build does not see them unless Qt itself was
// built with it, and every hand-off would read as a race with the thread
// that started the work. These state the order Qt guarantees (start() before
// the work, the work before waitForDone() returns, a queued call after its
// posting and before Qt frees it) so that ThreadSanitizer sees it; in other builds they add nothing.
namespace ThreadHandOff {

// The point through which pool work is handed over. A fixed address: the
// thread that receives work must not read anything the other thread wrote
// (not even a pointer kept with the work) before it has received.
inline char poolStarts;

// What was done before published(point) happens before what is done after
// a later received(point).
inline void published([[maybe_unused]] const void* point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(point));
#endif
}

inline void received([[maybe_unused]] const void* point)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(point));
#endif
}

// QThreadPool::start(). The runnable is ours, so that nothing of it is read
// on the pool's thread before the work is received there.
template <typename Work>
void start(QThreadPool& pool, Work work)
{
    class Runnable final : public QRunnable {
    public:
        Runnable(QThreadPool& pool, Work work)
            : m_pool(pool)
            , m_work(std::move(work))
        {
        }
        void run() override
        {
            received(&poolStarts);
            m_work();
            published(&m_pool);
        }

    private:
        QThreadPool& m_pool;
        Work m_work;
    };
    auto* runnable = new Runnable(pool, std::move(work));
    published(&poolStarts);
    pool.start(runnable);
}

// QtConcurrent::run(): `work`'s result (or what it threw), as a future,
// from `pool`. The result is published before the future finishes.
template <typename Work>
auto run(QThreadPool& pool, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    start(pool, [&pool, promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        published(&pool);
        promise->finish();
    });
    return future;
}

// QThreadPool::waitForDone(): afterwards the pool's work is seen to be over;
// so is a future's of run() once it has finished (call it then).
inline void waitForDone(QThreadPool& pool)
{
    pool.waitForDone();
    received(&pool);
}

inline void finished(QThreadPool& pool)
{
    received(&pool);
}

// A call queued to another thread, as Qt keeps it. The hand-over is marked
// on each copy's own address, which the receiving thread has without reading
// anything the posting thread wrote. QMetaObject::invokeMethod copies and
// moves the call into its queued call after we have handed it over: each
// copy publishes itself once whole, so the one Qt queues is published before
// the queue has it, and is received before it is made. Qt destroys the
// queued copy on whichever thread lets it go last: the posting thread, after
// the call was made, or the receiving thread, after it was made or when it
// is dropped unmade because `context` went first. So the call publishes
// what it did, and the copy is received again before it is destroyed.
template <typename Call>
class QueuedCall {
public:
    explicit QueuedCall(Call call)
        : m_call(std::move(call))
    {
        published(this);
    }
    QueuedCall(const QueuedCall& other)
        : m_call(other.m_call)
    {
        published(this);
    }
    QueuedCall(QueuedCall&& other)
        : m_call(std::move(other.m_call))
    {
        published(this);
    }
    QueuedCall& operator=(const QueuedCall&) = delete;
    ~QueuedCall() { received(this); }

    void operator()()
    {
        received(this);
        m_call();
        published(this);
    }

private:
    Call m_call;
};

// Calls `call` on `context`'s thread, queued (QMetaObject::invokeMethod with
// Qt::QueuedConnection); not at all if `context` is gone by then.
template <typename Call>
void post(QObject* context, Call call)
{
    QMetaObject::invokeMethod(context, QueuedCall<Call>(std::move(call)), Qt::QueuedConnection);
}

} // namespace ThreadHandOff
