#pragma once

#include "core/TovalyError.h"

// The audio input could not be started; the description says why.
class AudioEngineError : public TovalyError {
public:
    using TovalyError::TovalyError;
};
