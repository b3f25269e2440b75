#pragma once

#include <optional>

// The pages of the first-launch walkthrough, in order, by their numbers.
enum class SetupStep {
    welcome = 0,
    microphone = 1,
    speech = 2,
    // Needed only to paste.
    accessibility = 3,
    practice = 4,
};

// The step with that number, or nothing outside 0 to 4.
constexpr std::optional<SetupStep> setupStepFromRawValue(int rawValue)
{
    if (rawValue < static_cast<int>(SetupStep::welcome) || rawValue > static_cast<int>(SetupStep::practice))
        return std::nullopt;
    return static_cast<SetupStep>(rawValue);
}

constexpr int rawValue(SetupStep step)
{
    return static_cast<int>(step);
}
