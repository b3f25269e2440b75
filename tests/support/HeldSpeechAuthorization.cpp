/*
 * Carries the status through HeldAnswer as its integer value and casts it back when a request
 * resumes. release() sets the current status before resuming the waiters, and the automatic answer
 * goes through release(), so it updates the status too.
 */
#include "HeldSpeechAuthorization.h"

QCoro::Task<AuthorizationStatus> HeldSpeechAuthorization::requestAuthorization()
{
    const int status = co_await m_answer.wait();
    co_return static_cast<AuthorizationStatus>(status);
}

void HeldSpeechAuthorization::release(AuthorizationStatus status, bool updateStatus)
{
    if (updateStatus)
        m_status = status;
    m_answer.release(static_cast<int>(status));
}

void HeldSpeechAuthorization::setAutomaticAnswer(std::optional<AuthorizationStatus> status)
{
    m_answer.setAutomaticAnswer(status ? std::optional<int>(static_cast<int>(*status)) : std::nullopt,
        [this](int value) { release(static_cast<AuthorizationStatus>(value)); });
}
