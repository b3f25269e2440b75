#pragma once

#include "platform/AuthorizationStatus.h"

#include <qcoro/qcorotask.h>

// Whether Tovaly may record the microphone. Main thread only.
class MicrophoneAuthorization {
public:
    virtual ~MicrophoneAuthorization() = default;

    virtual AuthorizationStatus status() const = 0;
    // Asks for access (the system may prompt the user) and answers whether it
    // was granted. Never answers before the caller has suspended; resumes the
    // caller on the main thread.
    virtual QCoro::Task<bool> requestAccess() = 0;
};
