#pragma once

#include <QThreadPool>
#include <atomic>

// What the recognition workers share with the service that started them:
// the threads they run on and the flag that tells them to stop because the
// service is going away. The service outlives every worker (it waits for
// them), so the pool pointer stays valid for them.
struct PocketSphinxRuntime {
    QThreadPool* threads = nullptr;
    std::atomic<bool> stopping { false };
};
