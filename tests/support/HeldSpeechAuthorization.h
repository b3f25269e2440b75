#pragma once

#include "HeldAnswer.h"
#include "platform/speech/SpeechAuthorization.h"

// Speech authorisation for tests. status() answers what the test set
// (authorized at first); requestAuthorization() waits until release() (or
// answers by itself after setAutomaticAnswer()).
class HeldSpeechAuthorization final : public SpeechAuthorization {
public:
    AuthorizationStatus status() const override { return m_status; }
    QCoro::Task<AuthorizationStatus> requestAuthorization() override;

    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Answers every waiting request with `status`, which also becomes the
    // current status unless `updateStatus` is false.
    void release(AuthorizationStatus status, bool updateStatus = true);
    void setAutomaticAnswer(std::optional<AuthorizationStatus> status);

    int pendingRequests() const { return m_answer.waiting(); }
    int requestCount() const { return m_answer.requests(); }

private:
    AuthorizationStatus m_status = AuthorizationStatus::authorized;
    HeldAnswer m_answer;
};
