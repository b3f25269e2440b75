#pragma once

#include <QThreadPool>
#include <atomic>

class AudioFiles;

// What the recognition workers share with the service that started them:
// the threads they run on, the audio files they read, and the flag that
// tells them to stop because the service is going away. The service
// outlives every worker (it waits for them), so the pointers stay valid for
// them.
struct PocketSphinxRuntime {
    QThreadPool* threads = nullptr;
    AudioFiles* audioFiles = nullptr;
    std::atomic<bool> stopping { false };
};
