/*
 * Picks the first missing permission's page, checking the microphone before speech recognition.
 */
#include "RecordingAccess.h"

std::optional<SetupStep> RecordingAccess::requiredSetup(bool microphone, bool speech)
{
    if (!microphone)
        return SetupStep::microphone;
    if (!speech)
        return SetupStep::speech;
    return std::nullopt;
}
