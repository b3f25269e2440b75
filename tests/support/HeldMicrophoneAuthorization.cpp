/*
 * Carries booleans through HeldAnswer as 1 and 0, and requestAccess() reads any nonzero value as
 * granted. release() updates the status before the waiters resume, and the automatic answer goes
 * through release() as well.
 */
#include "HeldMicrophoneAuthorization.h"

QCoro::Task<bool> HeldMicrophoneAuthorization::requestAccess()
{
    const int granted = co_await m_answer.wait();
    co_return granted != 0;
}

void HeldMicrophoneAuthorization::release(bool granted, bool updateStatus)
{
    if (updateStatus)
        m_status = granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    m_answer.release(granted ? 1 : 0);
}

void HeldMicrophoneAuthorization::setAutomaticAnswer(std::optional<bool> granted)
{
    m_answer.setAutomaticAnswer(
        granted ? std::optional<int>(*granted ? 1 : 0) : std::nullopt, [this](int value) { release(value != 0); });
}
