#pragma once

#include "core/TovalyError.h"

// An audio file could not be created, opened, read or written; the
// description says why (and names the file where that helps).
class AudioFileError : public TovalyError {
public:
    using TovalyError::TovalyError;
};
