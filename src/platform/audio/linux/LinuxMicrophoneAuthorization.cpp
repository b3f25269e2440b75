#include "platform/audio/linux/LinuxMicrophoneAuthorization.h"

#include <qcoro/qcorotimer.h>

QCoro::Task<bool> LinuxMicrophoneAuthorization::requestAccess()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // answered on the next event-loop pass
    co_return status() == AuthorizationStatus::authorized;
}
