#include "platform/speech/linux/LinuxSpeechAuthorization.h"

#include <qcoro/qcorotimer.h>

QCoro::Task<AuthorizationStatus> LinuxSpeechAuthorization::requestAuthorization()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // answered on the next event-loop pass
    co_return status();
}
