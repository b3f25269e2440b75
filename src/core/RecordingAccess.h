#pragma once

#include "SetupStep.h"

#include <optional>

// Which walkthrough page must be shown before a dictation can record.
namespace RecordingAccess {

// The microphone page when the microphone is not granted, else the speech
// page when speech recognition is not granted, else nothing. Accessibility
// is not asked for: recording does not need it.
std::optional<SetupStep> requiredSetup(bool microphone, bool speech);

} // namespace RecordingAccess
