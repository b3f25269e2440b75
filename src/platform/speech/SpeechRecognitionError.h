#pragma once

#include "core/TovalyError.h"

// Recognition could not run or broke off; the description says why.
class SpeechRecognitionError : public TovalyError {
public:
    using TovalyError::TovalyError;
};
