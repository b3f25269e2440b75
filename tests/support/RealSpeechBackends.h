#pragma once

#include "engine/PocketSphinxSpeech.h"
#include "platform/Platform.h"
#include "platform/audio/linux/LinuxMicrophoneAuthorization.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/linux/LinuxSpeechAuthorization.h"

// The real speech backends (PocketSphinx, libsndfile, the Linux permission
// answers) for the tests and benchmarks that run the speech services on them.
// Header only: it is used by targets that link the Linux backends.
struct RealSpeechBackends {
    SndfileAudioFiles files;
    LinuxMicrophoneAuthorization microphone;
    LinuxSpeechAuthorization speechAuthorization;
    PocketSphinxSpeech speech { files };

    // The platform of a transcriber on `engine`, with the whole-file pass
    // when `wholeFile`.
    Platform platform(Clock& clock, AudioEngine& engine, bool wholeFile)
    {
        Platform platform;
        platform.clock = &clock;
        platform.audioEngine = &engine;
        platform.audioFiles = &files;
        platform.microphoneAuthorization = &microphone;
        platform.speechAuthorization = &speechAuthorization;
        platform.speechRecognition = &speech;
        platform.wholeFileTranscription = wholeFile ? &speech : nullptr;
        return platform;
    }
};
