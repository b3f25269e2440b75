#pragma once

#include "platform/AuthorizationStatus.h"

#include <qcoro/qcorotask.h>

// Whether Tovaly may use speech recognition. Main thread only.
class SpeechAuthorization {
public:
    virtual ~SpeechAuthorization() = default;

    virtual AuthorizationStatus status() const = 0;
    // Asks for authorisation (the system may prompt the user) and answers the
    // status then. Never answers before the caller has suspended; resumes the
    // caller on the main thread.
    virtual QCoro::Task<AuthorizationStatus> requestAuthorization() = 0;
};
