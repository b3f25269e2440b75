/*
 * A four-phase state machine in which press, recordingStarted and release each act only from the
 * phases they expect and report what they changed, so late or repeated key events do no harm.
 */
#include "HoldToTalkState.h"

bool HoldToTalkState::press()
{
    if (phase != Phase::idle)
        return false;
    phase = Phase::preparing;
    return true;
}

bool HoldToTalkState::recordingStarted()
{
    if (phase != Phase::preparing)
        return false;
    phase = Phase::recording;
    return true;
}

// A second release finds idle or finishing and answers none.
HoldToTalkState::ReleaseAction HoldToTalkState::release()
{
    switch (phase) {
    case Phase::preparing:
        phase = Phase::idle;
        return ReleaseAction::cancelPreparation;
    case Phase::recording:
        phase = Phase::finishing;
        return ReleaseAction::finish;
    case Phase::idle:
    case Phase::finishing:
        break;
    }
    return ReleaseAction::none;
}
