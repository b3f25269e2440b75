#pragma once

#include "platform/speech/SpeechTranscription.h"

// One delivery of a recognition task: the best transcription so far, and
// whether it is the last one of the task.
struct SpeechRecognitionResult {
    SpeechTranscription bestTranscription;
    bool isFinal = false;

    bool operator==(const SpeechRecognitionResult&) const = default;
};
