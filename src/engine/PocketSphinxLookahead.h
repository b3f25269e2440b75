#pragma once

#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxRuntime.h"
#include "engine/PocketSphinxWindowFeed.h"
#include "platform/speech/SpeechAnalyzerResult.h"

#include <QByteArray>
#include <QList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

// Work ahead on a recording while it is being written: a worker follows the
// growing file, cuts it into windows as the whole-file pass does (a cut
// depends only on the samples before it, see
// PocketSphinxWindows::windowCuts()) and decodes each window as its
// samples arrive (PocketSphinxWindowFeed), up to where a later cut may still
// fall; when a cut ends the window, only what was not given yet and the
// decoder's finishing are left. A window that may be searched again
// (PocketSphinxWindows::searchedAgain()) is decoded once more, by a decoder
// that searches twice, on a worker of its own. Each decoded window is kept with a hash of the part
// decoded: the pass reuses a window only when that part's place and its very
// samples are the same, and it starts from the same voice heard earlier in
// the recording (each window's decoding starts from the voice of the windows
// before it, see PocketSphinxWindowFeed::followedBy()).
// Handed over once the recording is complete, the worker reads the rest of
// the file and decodes the last windows, the last one ended by the end of the
// file, while the pass reads the file for itself. Holds one decoder of the
// pool while it follows the file.
// What it has heard so far (heard()) is the live text of the recording: the
// words of the windows decoded and the open window's best hypothesis.
// Thread-safe.
class PocketSphinxLookahead : public std::enable_shared_from_this<PocketSphinxLookahead> {
public:
    // A decoded window: its decoded part.
    struct Window {
        qint64 start = 0; // in 16 kHz samples
        qint64 length = 0;
        QByteArray hash; // of the samples, see hash()
        QList<PocketSphinxDecoder::Stretch> stretches;
        bool searchedAgain = false; // see PocketSphinxLookahead::waitForSecondSearch()
        // The voice heard in the recording before the window, which its
        // decoding started from, and the window's own
        // (PocketSphinxWindowFeed::voiceOf()), but for the recording's last.
        PocketSphinxDecoder::CepstralMean earlier = {};
        std::optional<PocketSphinxDecoder::CepstralMean> voice = {};
        // Where the whole window starts, and where it holds speech
        // (PocketSphinxSpeechAnalyzer::voiceIn()), when that was measured:
        // for the windows decoded before the hand-over.
        qint64 windowStart = 0;
        std::optional<QList<SpeechAnalyzerVoice>> voicedParts = {};

        // The part of a window starting `start` samples into the recording
        // that the window's decoding decodes (see
        // PocketSphinxWindows::decodedPart()), not decoded yet.
        static Window partOf(std::span<const int16_t> window, qint64 start);
        // Whether the two decode to the same: the same samples in the same place.
        bool decodesLike(const Window& other) const
        {
            return start == other.start && length == other.length && hash == other.hash;
        }
        // Whether the two are the same window: they decode to the same, and
        // the window starts in the same place, so that its voice is the same
        // too (what lies outside the decoded part is digital silence).
        bool sameWindowAs(const Window& other) const { return windowStart == other.windowStart && decodesLike(other); }
    };

    // The words heard in the recording so far, with their times in it
    // (seconds from its start), and how far the work has got.
    struct Heard {
        QList<SpeechTranscription::Word> words;
        // Changes whenever the words do, or the work ends.
        std::uint64_t revision = 0;
        qint64 samplesRead = 0; // see samplesRead()
        bool running = false; // see isRunning()
    };

    // Starts following the audio file at `path` on a worker of `runtime`.
    static std::shared_ptr<PocketSphinxLookahead> start(std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, const QString& path);

    ~PocketSphinxLookahead();

    const QString& path() const { return m_path; }
    // The pool its decoder comes from.
    const std::shared_ptr<PocketSphinxDecoderPool>& decoders() const { return m_decoders; }
    // Stops following the file without waiting: the worker ends after the
    // piece it is decoding, and its decoder goes back to the pool.
    void stop();
    // Tells the worker that the file is complete, for the pass over it,
    // without waiting: after the piece it is decoding, the worker reads the
    // rest of the file and decodes the windows left, the last one ended by
    // the end of the file. Should it fail to read the file, the pass decodes
    // what is left.
    void handOver();
    // Hands the work over (unless stop() came first), waits until the
    // worker has ended and answers the windows decoded, in order. For worker
    // threads: it may wait as long as the last windows take to decode.
    QList<Window> finish();
    // Tells the work the length of the finished recording, in samples: the
    // second searches of windows that are not searched again stop.
    void recordingEnded(qint64 length);
    // After finish(): the stretches of the `window`th window decoded as a
    // decoder that searches twice gives them, once it has, when the window
    // was searched again; none when it was not, was stopped, or the decoder
    // failed. For worker threads: it may wait as long as the decoding takes.
    std::optional<QList<PocketSphinxDecoder::Stretch>> waitForSecondSearch(qsizetype window) const;
    // Whether waitForSecondSearch(window) answers without waiting.
    bool secondSearchEnded(qsizetype window) const;

    // How many windows have been decoded so far, the open one left out.
    int windowsDecoded() const;
    // The windows decoded so far, in order, the open one left out.
    QList<Window> decodedWindows() const;
    // Whether the window open at the end of the file so far has been given
    // to its decoder up to the last sample heard: only its finishing is left.
    bool openWindowDecoded() const;
    // How many samples (16 kHz) of the file the worker has read.
    qint64 samplesRead() const;
    // Whether the worker still runs.
    bool isRunning() const;
    // What has been heard, the words that start `fromSeconds` or later only:
    // once its revision differs from `seen`, or the work has ended, or else
    // after `timeout`.
    Heard heard(double fromSeconds, std::uint64_t seen, std::chrono::milliseconds timeout) const;

    // The hash a window's samples are compared by.
    static QByteArray hash(std::span<const int16_t> samples);

private:
    PocketSphinxLookahead(
        std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxDecoderPool> decoders, QString path);
    void run();
    bool shouldStop() const;
    // Whether the work was stopped other than to hand it over.
    bool stoppedForGood() const;
    // Decodes the window that starts `start` samples into the file, whose end
    // is known now, and keeps it; what the open window's decoding did so far
    // is used when it is this window. False when the decoder failed. The
    // `last` of the recording is not heard for windows after it.
    bool decodeClosedWindow(std::span<const int16_t> window, qint64 start, bool last = false);
    // Decodes what is settled of the open window starting `start` samples
    // into the file. False when the decoder failed.
    bool advanceOpenWindow(std::span<const int16_t> window, qint64 start);
    // Has the `index`th window decoded, `window` starting `start` samples
    // into the recording, decoded again by a decoder that searches twice,
    // on another worker.
    void startSecondSearch(qsizetype index, std::span<const int16_t> window, qint64 start,
        const PocketSphinxDecoder::CepstralMean& earlier);
    // Sets what the open window has been heard to say so far.
    void hearOpenWindow(QList<SpeechTranscription::Word> words);

    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    const QString m_path;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_handingOver = false;
    bool m_running = true;
    QList<Window> m_windows;
    struct SecondSearch {
        bool ended = false;
        std::optional<QList<PocketSphinxDecoder::Stretch>> stretches;
    };
    std::vector<SecondSearch> m_secondSearches; // of m_windows
    std::optional<qint64> m_recordingLength; // once the recording has ended
    bool m_openWindowDecoded = false;
    qint64 m_samplesRead = 0;
    QList<SpeechTranscription::Word> m_wordsHeard; // of the windows decoded
    QList<SpeechTranscription::Word> m_openWords; // the open window's hypothesis
    std::uint64_t m_heardRevision = 0;
    // The worker's while it runs.
    PocketSphinxDecoderPool::Lease m_decoder;
    std::optional<PocketSphinxWindowFeed> m_open; // the open window, decoded as it arrives
    PocketSphinxDecoder::CepstralMean m_earlier; // the voice of the windows decoded
};
