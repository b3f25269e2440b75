#pragma once

// Follows the hold-to-talk gesture through a dictation. Every operation is
// allowed in every phase and answers what it did.
class HoldToTalkState {
public:
    enum class Phase {
        idle, // no hold-to-talk dictation
        preparing, // the key is held; the microphone and recognition are being started
        recording, // the key is held and the recording runs
        finishing, // the key was released after recording; the final transcription runs
    };

    enum class ReleaseAction {
        none, // nothing to do
        cancelPreparation, // released before the recording ran: cancel the start
        finish, // released while recording: finish the dictation
    };

    HoldToTalkState() = default;
    explicit HoldToTalkState(Phase phase)
        : phase(phase)
    {
    }

    // idle -> preparing, answering true; anything else is left alone.
    bool press();
    // preparing -> recording, answering true; false means the key was released
    // in the meantime (or there was no hold).
    bool recordingStarted();
    // preparing -> idle (cancelPreparation); recording -> finishing (finish);
    // idle and finishing stay (none).
    ReleaseAction release();
    // Back to idle from any phase.
    void reset() { phase = Phase::idle; }

    // True while the key is held: preparing or recording.
    bool isHeld() const { return phase == Phase::preparing || phase == Phase::recording; }

    friend bool operator==(const HoldToTalkState&, const HoldToTalkState&) = default;

    Phase phase = Phase::idle;
};
