#pragma once

#include "HeldAnswer.h"
#include "platform/audio/MicrophoneAuthorization.h"

// Microphone authorisation for tests. status() answers what the test set
// (authorized at first); requestAccess() waits until release() (or answers
// by itself after setAutomaticAnswer()).
class HeldMicrophoneAuthorization final : public MicrophoneAuthorization {
public:
    AuthorizationStatus status() const override { return m_status; }
    QCoro::Task<bool> requestAccess() override;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Answers every waiting request. The status becomes authorized or denied
    // unless `updateStatus` is false.
    void release(bool granted, bool updateStatus = true);
    void setAutomaticAnswer(std::optional<bool> granted);

    int pendingRequests() const { return m_answer.waiting(); }
    int requestCount() const { return m_answer.requests(); }

private:
    AuthorizationStatus m_status = AuthorizationStatus::authorized;
    HeldAnswer m_answer;
};
