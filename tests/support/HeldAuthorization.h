#pragma once

#include "HeldAnswer.h"
#include "platform/AuthorizationStatus.h"
#include "platform/audio/MicrophoneAuthorization.h"
#include "platform/speech/SpeechAuthorization.h"

#include <optional>

// An authorisation for tests. status() answers what the test set (authorized
// at first); a request waits until release() (or answers by itself after
// setAutomaticAnswer()). `Answer` is what a request answers: whether access
// was granted, or the status.
template <typename Answer>
class HeldAuthorization {
public:
    void setStatus(AuthorizationStatus status) { m_status = status; }
    // Answers every waiting request. The answer also becomes the current
    // status unless `updateStatus` is false.
    void release(Answer answer, bool updateStatus = true)
    {
        if (updateStatus)
            m_status = statusAfter(answer);
        m_answer.release(static_cast<int>(answer));
    }
    void setAutomaticAnswer(std::optional<Answer> answer)
    {
        m_answer.setAutomaticAnswer(answer ? std::optional<int>(static_cast<int>(*answer)) : std::nullopt,
            [this](int value) { release(static_cast<Answer>(value)); });
    }

    int pendingRequests() const { return m_answer.waiting(); }
    int requestCount() const { return m_answer.requests(); }

protected:
    QCoro::Task<Answer> heldRequest()
    {
        const int value = co_await m_answer.wait();
        co_return static_cast<Answer>(value);
    }

    AuthorizationStatus m_status = AuthorizationStatus::authorized;

private:
    static AuthorizationStatus statusAfter(bool granted)
    {
        return granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    }
    static AuthorizationStatus statusAfter(AuthorizationStatus status) { return status; }

    HeldAnswer m_answer;
};

class HeldMicrophoneAuthorization final : public MicrophoneAuthorization, public HeldAuthorization<bool> {
public:
    AuthorizationStatus status() const override { return m_status; }
    QCoro::Task<bool> requestAccess() override { return heldRequest(); }
};

class HeldSpeechAuthorization final : public SpeechAuthorization, public HeldAuthorization<AuthorizationStatus> {
public:
    AuthorizationStatus status() const override { return m_status; }
    QCoro::Task<AuthorizationStatus> requestAuthorization() override { return heldRequest(); }
};
