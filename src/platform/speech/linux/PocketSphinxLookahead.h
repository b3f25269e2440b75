#pragma once

#include "platform/speech/linux/PocketSphinxDecoderPool.h"
#include "platform/speech/linux/PocketSphinxRuntime.h"

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

// Work ahead on a recording while it is being written: a worker follows the
// growing file, cuts it into windows as the whole-file pass does (a cut
// depends only on the samples before it, see
// PocketSphinxSpeechAnalyzer::windowCuts()) and decodes each window once its
// end is known, so that the pass over the finished file has only the rest
// left. The window still open at the end is decoded too once what it decodes
// can no longer grow: when it ends in more digital silence than a window
// keeps (see PocketSphinxSpeechAnalyzer::decodedPart()), as the end of a
// recording from a source that goes digitally silent does. Each decoded
// window is kept with a hash of the part decoded: the pass reuses a window
// only when that part's place and its very samples are the same. Holds one
// decoder of the pool while it follows the file. Thread-safe.
class PocketSphinxLookahead {
public:
    // A decoded window: its decoded part.
    struct Window {
        qint64 start = 0; // in 16 kHz samples
        qint64 length = 0;
        QByteArray hash; // of the samples, see hash()
        QList<PocketSphinxDecoder::Stretch> stretches;

        // The part of a window starting `start` samples into the recording
        // that the window's decoding decodes (see
        // PocketSphinxSpeechAnalyzer::decodedPart()), not decoded yet.
        static Window partOf(std::span<const int16_t> window, qint64 start);
        // Whether the two decode to the same: the same samples in the same place.
        bool decodesLike(const Window& other) const
        {
            return start == other.start && length == other.length && hash == other.hash;
        }
    };

    // Starts following the audio file at `path` on a worker of `runtime`.
    static std::shared_ptr<PocketSphinxLookahead> start(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, const QString& path);

    const QString& path() const { return m_path; }
    // Stops following the file without waiting: the worker ends after the
    // window it is decoding.
    void stop();
    // Stops following the file, waits until the worker has ended (its
    // decoder is back in the pool) and answers the windows decoded, in order,
    // the open one last if it was decoded. For worker threads: it may wait as
    // long as one window takes to decode.
    QList<Window> finish();
    // How many windows have been decoded so far, the open one left out.
    int windowsDecoded() const;
    // Whether the window open at the end of the file so far has been decoded.
    bool openWindowDecoded() const;
    // Whether the worker still runs.
    bool isRunning() const;

    // The hash a window's samples are compared by.
    static QByteArray hash(std::span<const int16_t> samples);

private:
    PocketSphinxLookahead(
        std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders, QString path);
    void run();
    bool shouldStop() const;
    enum class Decoding { known, decoded, failed };
    // Decodes a window that starts `start` samples into the file, unless it is
    // the open window decoded before, and keeps it as a closed window or as
    // the open one (in place of any earlier).
    Decoding decodeWindow(
        std::unique_ptr<PocketSphinxDecoder>& decoder, std::span<const int16_t> window, qint64 start, bool open);

    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    const QString m_path;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_running = true;
    QList<Window> m_windows;
    std::optional<Window> m_open; // of the window open at the end, while it is the same
};
