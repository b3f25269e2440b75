#pragma once

class AudioEngine;
class AudioFiles;
class Clock;
class MicrophoneAuthorization;
class SpeechAuthorization;
class SpeechRecognition;
class WholeFileTranscription;

// Every platform piece the store and the services use, made once in main (the
// Linux backends) or by a test (the doubles). Nothing reaches a backend in any
// other way. The pointers are owned by whoever made the Platform and outlive
// every user of it.
struct Platform {
    Clock* clock = nullptr;

    // Speech and audio.
    AudioEngine* audioEngine = nullptr;
    AudioFiles* audioFiles = nullptr;
    MicrophoneAuthorization* microphoneAuthorization = nullptr;
    SpeechAuthorization* speechAuthorization = nullptr;
    SpeechRecognition* speechRecognition = nullptr;
    WholeFileTranscription* wholeFileTranscription = nullptr;

    // Desktop.
};
