#pragma once

#include "platform/speech/linux/PocketSphinxDecoderPool.h"
#include "platform/speech/linux/PocketSphinxRuntime.h"

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>

// Work ahead on a recording while it is being written: a worker follows the
// growing file, cuts it into windows as the whole-file pass does (a cut
// depends only on the samples before it, see
// PocketSphinxSpeechAnalyzer::windowCuts()) and decodes each window once its
// end is known, so that the pass over the finished file has only the rest
// left. Each decoded window is kept with a hash of its samples: the pass
// reuses a window only when its place and its very samples are the same.
// Holds one decoder of the pool while it follows the file. Thread-safe.
class PocketSphinxLookahead {
public:
    struct Window {
        qint64 start = 0; // in 16 kHz samples
        qint64 length = 0;
        QByteArray hash; // of the samples, see hash()
        QList<PocketSphinxDecoder::Stretch> stretches;
    };

    // Starts following the audio file at `path` on a worker of `runtime`.
    static std::shared_ptr<PocketSphinxLookahead> start(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, const QString& path);

    const QString& path() const { return m_path; }
    // Stops following the file without waiting: the worker ends after the
    // window it is decoding.
    void stop();
    // Stops following the file, waits until the worker has ended (its
    // decoder is back in the pool) and answers the windows decoded, in order.
    // For worker threads: it may wait as long as one window takes to decode.
    QList<Window> finish();
    // How many windows have been decoded so far.
    int windowsDecoded() const;
    // Whether the worker still runs.
    bool isRunning() const;

    // The hash a window's samples are compared by.
    static QByteArray hash(std::span<const int16_t> samples);

private:
    PocketSphinxLookahead(
        std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders, QString path);
    void run();
    bool shouldStop() const;

    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    const QString m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_running = true;
    QList<Window> m_windows;
};
