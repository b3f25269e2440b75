#include "ManualClock.h"
#include "platform/audio/linux/LinuxMicrophoneAuthorization.h"
#include "platform/speech/linux/LinuxSpeechAuthorization.h"

#include <gtest/gtest.h>

namespace {

template <typename T> QCoro::Task<void> store(QCoro::Task<T> task, std::optional<T>& out)
{
    out = co_await std::move(task);
}

} // namespace

// Linux does not gate either permission, but callers still get their answer
// asynchronously, as the denied and prompting paths need.
TEST(LinuxAuthorizationTest, BothAreAuthorisedAndRequestsAnswerOnALaterEventLoopPass)
{
    LinuxMicrophoneAuthorization microphone;
    LinuxSpeechAuthorization speech;
    EXPECT_EQ(microphone.status(), AuthorizationStatus::authorized);
    EXPECT_EQ(speech.status(), AuthorizationStatus::authorized);
    std::optional<bool> granted;
    std::optional<AuthorizationStatus> status;
    auto first = store(microphone.requestAccess(), granted);
    auto second = store(speech.requestAuthorization(), status);
    EXPECT_FALSE(granted);
    EXPECT_FALSE(status);
    ManualClock::settle();
    EXPECT_EQ(granted, true);
    EXPECT_EQ(status, AuthorizationStatus::authorized);
}
