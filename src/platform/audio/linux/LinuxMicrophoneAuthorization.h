#pragma once

#include "platform/audio/MicrophoneAuthorization.h"

// Linux does not gate the microphone per application: always authorised. A
// request still answers asynchronously, on the next pass of the event loop.
class LinuxMicrophoneAuthorization final : public MicrophoneAuthorization {
public:
    AuthorizationStatus status() const override { return AuthorizationStatus::authorized; }
    QCoro::Task<bool> requestAccess() override;
};
