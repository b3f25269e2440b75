#pragma once

#include "platform/speech/SpeechAuthorization.h"

// Linux does not gate speech recognition per application, and recognition
// never leaves this computer: always authorised. A request still answers
// asynchronously, on the next pass of the event loop.
class LinuxSpeechAuthorization final : public SpeechAuthorization {
public:
    AuthorizationStatus status() const override { return AuthorizationStatus::authorized; }
    QCoro::Task<AuthorizationStatus> requestAuthorization() override;
};
