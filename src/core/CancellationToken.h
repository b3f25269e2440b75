#pragma once

#include <QObject>
#include <atomic>
#include <memory>

// Explicit cancellation for asynchronous work. A CancellationSource is held by
// whoever may cancel; the work keeps a CancellationToken. The flag is safe to
// read from any thread; the cancelled() signal is emitted on the thread that
// cancels (the main thread in this app) so coroutines can await it.
class CancellationNotifier : public QObject {
    Q_OBJECT
signals:
    void cancelled();
};

class CancellationToken {
public:
    // A token that is never cancelled.
    CancellationToken() = default;

    bool isCancelled() const { return m_state && m_state->cancelled.load(std::memory_order_acquire); }
    // Emits cancelled() once, when the source cancels. Null for a token that can never be cancelled.
    CancellationNotifier* notifier() const { return m_state ? m_state->notifier.get() : nullptr; }

    bool operator==(const CancellationToken& other) const { return m_state == other.m_state; }

private:
    friend class CancellationSource;
    struct State {
        std::atomic<bool> cancelled { false };
        std::unique_ptr<CancellationNotifier> notifier = std::make_unique<CancellationNotifier>();
    };
    explicit CancellationToken(std::shared_ptr<State> state) : m_state(std::move(state)) { }
    std::shared_ptr<State> m_state;
};

class CancellationSource {
public:
    CancellationSource() : m_state(std::make_shared<CancellationToken::State>()) { }

    CancellationToken token() const { return CancellationToken(m_state); }
    bool isCancelled() const { return m_state->cancelled.load(std::memory_order_acquire); }

    // Cancels once; later calls do nothing.
    void cancel()
    {
        if (!m_state->cancelled.exchange(true, std::memory_order_acq_rel))
            emit m_state->notifier->cancelled();
    }

private:
    std::shared_ptr<CancellationToken::State> m_state;
};
