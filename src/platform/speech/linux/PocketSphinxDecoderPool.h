#pragma once

#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QList>
#include <memory>
#include <mutex>

// Decoders of one model, kept for reuse: loading a model takes a third of a
// second and about 90 MB, so a finished task hands its decoder back and the
// next task takes it. At most `maxIdle` idle decoders are kept. Thread-safe.
class PocketSphinxDecoderPool {
public:
    explicit PocketSphinxDecoderPool(PocketSphinxModel model, int maxIdle = 1);

    const PocketSphinxModel& model() const { return m_model; }

    // An idle decoder, or a new one; null when the model cannot be loaded.
    std::unique_ptr<PocketSphinxDecoder> acquire();
    // Hands a decoder back (its utterance, if any, is ended).
    void release(std::unique_ptr<PocketSphinxDecoder> decoder);
    // Makes one idle decoder ready unless one is (call it off the main thread).
    void prepare();
    int idleCount() const;

private:
    PocketSphinxModel m_model;
    int m_maxIdle;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<PocketSphinxDecoder>> m_idle;
};
